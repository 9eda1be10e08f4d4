// The Markdown editor page: a source editor with a live preview beside it.
import { EditorState, EditorSelection, Text, Compartment } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { markdown } from '@codemirror/lang-markdown';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { isolateHistory } from '@codemirror/commands';
import MarkdownIt from 'markdown-it';
import DOMPurify from 'dompurify';
import './md.css';

import { startPage, documentReplaced, requestFromProgram, openOutside, findInText, clampRange, baseName } from './shared.js';

startPage();

const renderer = new MarkdownIt({ html: true, linkify: true, breaks: false });
const previewPane = document.getElementById('preview');
const modeButton = document.getElementById('mode');

// The text the program set last, and the editor's text right after it: as long
// as the document is unchanged, the program gets back exactly what it set
// (the editor keeps "\n" line ends only).
let setText = '';
let setTextInEditor = '';

// Beyond this size the live preview would hold up typing; the preview
// button of the program still shows the whole note.
const PREVIEW_LIMIT = 1000000;

let renderTimer = 0;
function renderPreview() {
  renderTimer = 0;
  if (document.body.classList.contains('editor-only')) return;
  if (view.state.doc.length > PREVIEW_LIMIT) {
    previewPane.textContent = '文档太长，实时预览已暂停。';
    return;
  }
  const html = renderer.render(view.state.doc.toString());
  // Markup in a note never runs script here: this page can message the program.
  previewPane.innerHTML = DOMPurify.sanitize(html, { ADD_ATTR: ['target'], FORBID_TAGS: ['style', 'form'] });
}
function schedulePreview() {
  if (renderTimer) clearTimeout(renderTimer);
  // Long documents render less often while typing.
  const delay = view.state.doc.length > 200000 ? 600 : 60;
  renderTimer = setTimeout(renderPreview, delay);
}

function editorExtensions() {
  return [
    lineNumbers(),
    history(),
    drawSelection(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    EditorView.lineWrapping,
    markdown(),
    syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
    keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) schedulePreview();
    }),
  ];
}

// One set for every state: a new state still starts with its own history.
const EXTENSIONS = editorExtensions();

// A note the program cannot save is shown read-only: nothing goes into it.
let readOnly = false;
const editing = new Compartment();
const editingExtensions = () => [EditorState.readOnly.of(readOnly), EditorView.editable.of(!readOnly)];
const stateExtensions = () => [EXTENSIONS, editing.of(editingExtensions())];

const view = new EditorView({
  state: EditorState.create({ doc: '', extensions: stateExtensions() }),
  parent: document.getElementById('source'),
});

function setMode(mode) {
  const editorOnly = mode === 'editor-only';
  document.body.classList.toggle('editor-only', editorOnly);
  modeButton.textContent = editorOnly ? '显示预览' : '隐藏预览';
  if (!editorOnly) renderPreview();
}

function selectAndShow(from, to) {
  view.dispatch({ selection: EditorSelection.single(from, to), scrollIntoView: true });
}

function insertAtSelection(text) {
  if (readOnly) return;
  const range = view.state.selection.main;
  view.dispatch({
    changes: { from: range.from, to: range.to, insert: text },
    selection: EditorSelection.cursor(range.from + text.length),
    scrollIntoView: true,
  });
  view.focus();
}

// A path from the program as a Markdown link target.
function linkTarget(path) {
  return String(path).replace(/[% #?()<>]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
}
function escapeLabel(text) {
  return String(text).replace(/[[\]\\]/g, '\\$&');
}

document.getElementById('image').addEventListener('click', () => {
  if (readOnly) return;
  requestFromProgram('selectLocalImage', {}, (reply) => {
    if (reply.action === 'localImageSelected' && reply.path)
      insertAtSelection('![' + escapeLabel(baseName(reply.path)) + '](' + linkTarget(reply.path) + ')');
  });
});
document.getElementById('file').addEventListener('click', () => {
  if (readOnly) return;
  requestFromProgram('selectLocalFileForLink', {}, (reply) => {
    if (reply.action === 'localFileSelectedForLink' && reply.path)
      insertAtSelection('[' + escapeLabel(baseName(reply.path)) + '](' + linkTarget(reply.path) + ')');
  });
});
modeButton.addEventListener('click', () => {
  setMode(document.body.classList.contains('editor-only') ? 'split' : 'editor-only');
});

// Links in the preview open outside the page.
previewPane.addEventListener('click', (event) => {
  const link = event.target.closest('a[href]');
  if (!link) return;
  event.preventDefault();
  const href = link.getAttribute('href');
  if (href.startsWith('#')) {
    const target = document.getElementById(decodeURIComponent(href.slice(1)));
    if (target) target.scrollIntoView();
    return;
  }
  openOutside(link.href);
});

window.MarkdownEditor = {
  isReady() {
    return 1;
  },
  getMarkdown() {
    if (readOnly) return setText;
    const text = view.state.doc.toString();
    return text === setTextInEditor ? setText : text;
  },
  // range, when given, is the note's selection ({start, end}): the new state
  // starts with it and it is scrolled into view, so that the text is laid out
  // once and not again for a second update.
  setMarkdown(text, range) {
    documentReplaced();
    setText = typeof text === 'string' ? text : String(text ?? '');
    // To the top while the old text is still laid out, which costs nothing;
    // after the new state it would lay the new text out an extra time.
    view.scrollDOM.scrollTop = 0;
    // The lines split as the editor splits them, to clamp the selection to.
    const doc = Text.of(setText.split(/\r\n?|\n/));
    const clamped = clampRange(range, doc.length);
    const selection = clamped ? EditorSelection.single(clamped.start, clamped.end) : undefined;
    // A fresh state, the selection in it: no undo back into another note.
    view.setState(EditorState.create({ doc, selection, extensions: stateExtensions() }));
    // The state's own selection, scrolled into view as a selection is.
    if (clamped) view.dispatch({ scrollIntoView: true });
    setTextInEditor = view.state.doc.toString();
    // After the call returns, so that the program's wait ends first.
    schedulePreview();
  },
  setReadOnly(on) {
    readOnly = !!on;
    view.dispatch({ effects: editing.reconfigure(editingExtensions()) });
  },
  getMode() {
    return document.body.classList.contains('editor-only') ? 'editor-only' : 'split';
  },
  setMode(mode) {
    if (mode === 'split' || mode === 'editor-only') setMode(mode);
  },
  getSelectedText() {
    const range = view.state.selection.main;
    return view.state.sliceDoc(range.from, range.to);
  },
  getTextAfterCursor() {
    // The caret of a selection is its start, as the program counts it.
    return view.state.sliceDoc(view.state.selection.main.from);
  },
  getSelectionRange() {
    const range = view.state.selection.main;
    return { start: range.from, end: range.to };
  },
  setSelectionRange(range) {
    const clamped = clampRange(range, view.state.doc.length);
    if (!clamped) return;
    selectAndShow(clamped.start, clamped.end);
  },
  // Selects the next hit from the selection in the direction and gives its
  // text, or null when there is none.
  find(text, backwards, matchCase, wholeWord, regex) {
    const range = view.state.selection.main;
    const hit = findInText(
      view.state.doc.toString(),
      String(text ?? ''),
      { backwards: !!backwards, matchCase: !!matchCase, wholeWord: !!wholeWord, regex: !!regex },
      range.from,
      range.to
    );
    if (!hit) return null;
    selectAndShow(hit.from, hit.to);
    return view.state.sliceDoc(hit.from, hit.to);
  },
};

// The program's clear and paste buttons: the whole document replaced by one
// step of the editor's history, which Ctrl+Z takes back (setMarkdown, for a
// note that opens, starts the history anew). The caret goes to the end, and
// the editor takes the keys. Gives 1 once the document is replaced.
function replaceDocument(text) {
  if (readOnly) return 0;
  const doc = view.state.toText(typeof text === 'string' ? text : String(text ?? ''));
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: doc },
    selection: EditorSelection.cursor(doc.length),
    scrollIntoView: true,
    annotations: isolateHistory.of('full'),
  });
  view.focus();
  return 1;
}
window.MarkdownEditor.replaceDocument = replaceDocument;

setMode('split');
