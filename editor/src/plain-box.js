// The plain box in which the HTML page edits a document too long for the
// visual editor. A text area lays out and hands its whole text to the
// browser's input handling at every key, which takes seconds for megabytes;
// this source editor lays out only the lines in view, so that a key costs
// what the edit costs. It offers what the page uses of a text area: value,
// textLength, selectionStart and selectionEnd, setSelectionRange,
// setRangeText and focus.
import { EditorState, EditorSelection, Text, Compartment } from '@codemirror/state';
import { EditorView, keymap, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, isolateHistory } from '@codemirror/commands';

const editing = new Compartment();
const editingExtensions = (readOnly) => [EditorState.readOnly.of(readOnly), EditorView.editable.of(!readOnly)];

// The lines as the editor splits them (a text area takes line ends the same way).
const toDoc = (text) => Text.of(String(text).split(/\r\n?|\n/));

export class PlainBox {
  constructor(parent) {
    this.readOnlyNow = false;
    this.extensions = [
      history(),
      drawSelection(),
      keymap.of([...defaultKeymap, ...historyKeymap]),
      EditorView.contentAttributes.of({ spellcheck: 'false' }),
    ];
    this.view = new EditorView({ state: this.freshState(toDoc('')), parent });
  }

  freshState(doc) {
    return EditorState.create({ doc, extensions: [this.extensions, editing.of(editingExtensions(this.readOnlyNow))] });
  }

  // A new document with a history of its own (no undo back into the last
  // one), the caret at its start.
  setText(text) {
    // To the top while the old text is still laid out, which costs nothing.
    this.view.scrollDOM.scrollTop = 0;
    this.view.setState(this.freshState(toDoc(text)));
  }

  // The whole document replaced by one step of the history, which Ctrl+Z
  // takes back; the caret goes to the end.
  replaceAll(text) {
    const doc = this.view.state.toText(String(text));
    this.view.dispatch({
      changes: { from: 0, to: this.view.state.doc.length, insert: doc },
      selection: EditorSelection.cursor(doc.length),
      scrollIntoView: true,
      annotations: isolateHistory.of('full'),
    });
  }

  get value() {
    return this.view.state.doc.toString();
  }

  get textLength() {
    return this.view.state.doc.length;
  }

  get selectionStart() {
    return this.view.state.selection.main.from;
  }

  get selectionEnd() {
    return this.view.state.selection.main.to;
  }

  // Selects and scrolls the selection into view; the focus stays where it is.
  setSelectionRange(start, end) {
    this.view.dispatch({ selection: EditorSelection.single(start, end), scrollIntoView: true });
  }

  // Replaces start to end with text, as one step of the history; the caret
  // goes after it.
  setRangeText(text, start, end) {
    const insert = this.view.state.toText(String(text));
    this.view.dispatch({
      changes: { from: start, to: end, insert },
      selection: EditorSelection.cursor(start + insert.length),
      scrollIntoView: true,
    });
  }

  focus() {
    this.view.focus();
  }

  set readOnly(on) {
    this.readOnlyNow = !!on;
    this.view.dispatch({ effects: editing.reconfigure(editingExtensions(this.readOnlyNow)) });
  }
}
