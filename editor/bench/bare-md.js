// CodeMirror alone, set up as the Markdown page sets it up (the same source
// pane, half the width, the same language and line decorations), without the
// preview and without the page's ties to the program: the reference of the
// benchmarks of the Markdown page.
import { EditorState, EditorSelection, Text } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { markdown } from '@codemirror/lang-markdown';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import '../src/md.css';
import './bare-md-page.css';

const extensions = [
  lineNumbers(),
  history(),
  drawSelection(),
  highlightActiveLine(),
  EditorView.lineWrapping,
  markdown(),
  syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
  keymap.of([...defaultKeymap, ...historyKeymap]),
];

const view = new EditorView({
  state: EditorState.create({ doc: '', extensions }),
  parent: document.getElementById('source'),
});

window.bare = {
  // The document with the caret at `at`, scrolled into view.
  set(text, at) {
    const doc = Text.of(text.split(/\r\n?|\n/));
    const selection = EditorSelection.cursor(Math.min(at, doc.length));
    view.setState(EditorState.create({ doc, selection, extensions }));
    view.dispatch({ scrollIntoView: true });
  },
  // The selection ("from,to"), a line feed and the document.
  get() {
    const range = view.state.selection.main;
    return range.from + ',' + range.to + '\n' + view.state.doc.toString();
  },
};
