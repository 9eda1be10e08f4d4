// The Markdown editor page: a source editor with a live preview beside it.
import { EditorState, EditorSelection, Text, Compartment } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { markdown } from '@codemirror/lang-markdown';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { isolateHistory } from '@codemirror/commands';
import DOMPurify from 'dompurify';
import { renderParts, LINE_ATTRIBUTE } from './md-render.js';
import './md.css';

import { startPage, wakeProgram, onInputMark, documentReplaced, noteArrived, requestFromProgram, openOutside, boundedFind, findRequest, findOutcome, clampRange, baseName } from './shared.js';

startPage();

const previewPane = document.getElementById('preview');
const modeButton = document.getElementById('mode');

// The text the program set last, and the editor's document right after it:
// as long as the document is unchanged, the program gets back exactly what
// it set (the editor keeps "\n" line ends only).
let setText = '';
let docAfterSet = null;

// Beyond this size the live preview is paused; the preview button of the
// program still shows the whole note.
const PREVIEW_LIMIT = 1000000;
const SANITIZE_OPTIONS = { ADD_ATTR: ['target'], FORBID_TAGS: ['style', 'form'] };

// The preview is rendered by a worker and put into the page in slices of a
// few milliseconds, so that a key or a call of the program waits for one
// slice at most. Without a worker it is rendered here, at once.
let worker = null;
let workerFailed = false;
let workerBusy = false;
let previewWanted = false; // a text for the preview waits until the worker is free
let previewId = 0; // the last text sent for rendering
let previewTimer = 0;

// Ends the worker with whatever it is rendering; the next preview starts a new one.
function dropWorker() {
  worker.terminate();
  worker = null;
  workerBusy = false;
}

function previewWorker() {
  if (!worker && !workerFailed) {
    try {
      worker = new Worker('md-preview-worker.js');
      worker.onmessage = (event) => {
        workerBusy = false;
        if (event.data.id === previewId && event.data.parts) showParts(event.data.parts);
        if (previewWanted) requestPreview();
      };
      // A worker that cannot load (its file missing) hands over to this page.
      worker.onerror = (event) => {
        event.preventDefault();
        dropWorker();
        workerFailed = true;
        requestPreview();
      };
    } catch (e) {
      workerFailed = true;
    }
  }
  return worker;
}

// The document as one string: the one set, while the document is unchanged.
// The editor's own string of a changed document is a chain of a piece per
// line, which the program's read has to join first (milliseconds in a note
// of megabytes, while the user waits for the switch); joined once while
// the user looks, it is ready for the read.
let joined = { doc: null, text: '' };

function documentText() {
  const doc = view.state.doc;
  if (doc === docAfterSet) return setText;
  if (joined.doc !== doc) joined = { doc, text: doc.toJSON().join('\n') };
  return joined.text;
}

// The program sends its input mark when the typing pauses, and a save that
// follows reads the document. A document the live preview takes is joined
// at the mark (the preview uses the same string); a longer one is joined by
// the read, not at every pause in the typing.
onInputMark(() => {
  if (view.state.doc.length <= PREVIEW_LIMIT) documentText();
});

function requestPreview() {
  previewTimer = 0;
  previewWanted = false;
  if (document.body.classList.contains('editor-only')) return;
  if (view.state.doc.length > PREVIEW_LIMIT) {
    showMessage('文档太长，实时预览已暂停。');
    return;
  }
  const channel = previewWorker();
  if (channel && workerBusy) {
    previewWanted = true;
    return;
  }
  previewId += 1;
  if (channel) {
    workerBusy = true;
    channel.postMessage({ id: previewId, text: documentText() });
  } else {
    showParts(renderParts(documentText()));
  }
}

function schedulePreview(delay) {
  if (previewTimer) clearTimeout(previewTimer);
  previewTimer = setTimeout(requestPreview, delay);
}

// What the preview shows: a part's HTML, its first line in the note and the
// element that holds it.
let shownParts = [];
let showing = 0; // counts the jobs that put parts in; a newer one ends an older one
let placing = false; // a job is still putting parts in
const SLICE_MS = 8;
const nextSlice = new MessageChannel();
let sliceStep = null;
nextSlice.port1.onmessage = () => {
  const step = sliceStep;
  sliceStep = null;
  if (step) step();
};

let shownMessage = ''; // instead of parts

function showMessage(text) {
  showing += 1;
  placing = false;
  shownParts = [];
  // Typing in a long note asks again and again: the same text stays.
  if (shownMessage === text) return;
  shownMessage = text;
  previewPane.textContent = text;
}

function clearPreview() {
  showing += 1;
  placing = false;
  shownParts = [];
  shownMessage = '';
  previewPane.replaceChildren();
}

// Puts the parts into the preview: the unchanged ones at both ends stay, the
// others are sanitized and replaced a few at a time. Markup in a note never
// runs script here: this page can message the program.
function showParts(parts) {
  if (shownMessage) clearPreview();
  const job = ++showing;
  const old = shownParts;
  let head = 0;
  while (head < old.length && head < parts.length && old[head].html === parts[head].html) head += 1;
  let tail = 0;
  while (tail < old.length - head && tail < parts.length - head && old[old.length - 1 - tail].html === parts[parts.length - 1 - tail].html)
    tail += 1;
  // A part that stays may have moved in the note.
  const before = old.slice(0, head).map((part, i) => ({ ...part, line: parts[i].line }));
  const after = old.slice(old.length - tail).map((part, i) => ({ ...part, line: parts[parts.length - tail + i].line }));
  const replaced = old.slice(head, old.length - tail);
  const coming = parts.slice(head, parts.length - tail);
  const anchor = after.length ? after[0].node : null;
  const placed = [];
  placing = true;
  const step = () => {
    if (job !== showing) return;
    const until = performance.now() + SLICE_MS;
    do {
      const i = placed.length;
      if (i >= coming.length) break;
      // A part put in another's place keeps its element, which the browser
      // knows to be in sight or not and how tall: the new content is laid
      // out once. A new element in sight (the part the user types in) is
      // laid out at the estimated height, found to be in sight and laid out
      // again with what it moved, up to twenty milliseconds in a note of
      // 100 KB, which a save then waits for.
      const reused = i < replaced.length;
      const node = reused ? replaced[i].node : document.createElement('div');
      node.innerHTML = DOMPurify.sanitize(coming[i].html, SANITIZE_OPTIONS);
      if (!reused) {
        node.className = 'preview-part';
        previewPane.insertBefore(node, anchor);
      }
      placed.push({ html: coming[i].html, line: coming[i].line, node });
    } while (performance.now() < until);
    if (placed.length >= coming.length) {
      for (const part of replaced.slice(placed.length)) part.node.remove();
      shownParts = before.concat(placed, after);
      placing = false;
      followCaretInPreview();
      return;
    }
    // What the preview holds now, for a job that may replace this one.
    shownParts = before.concat(placed, replaced.slice(placed.length), after);
    sliceStep = step;
    nextSlice.port2.postMessage(0);
  };
  step();
}

// After a jump of the caret (a find, a selection the program sets) the
// preview shows the caret's block too, once it shows the whole document: a
// jump far into a long note leaves the preview's own scroll far behind.
let followCaret = false;
let followFrame = 0;

function previewSettled() {
  return !previewTimer && !previewWanted && !workerBusy && !placing;
}

function followCaretInPreview() {
  if (!followCaret || followFrame) return;
  // In the next frame: the caller (the program's find) gets its answer before
  // the preview's layout.
  followFrame = requestAnimationFrame(() => {
    followFrame = 0;
    // A preview being rendered or put in calls again when it is done.
    if (!followCaret || !previewSettled() || document.body.classList.contains('editor-only')) return;
    followCaret = false;
    const at = previewBlockAt(view.state.doc.lineAt(view.state.selection.main.from).number - 1);
    if (!at) return;
    // A part off the screen is only a guess of its height (md.css), which
    // the scroll cannot go beyond: the caret's part is laid out in full.
    previewPane.querySelector('.preview-part.at-caret')?.classList.remove('at-caret');
    at.part.classList.add('at-caret');
    // A block out of sight comes to the middle, with the text around it.
    const pane = previewPane.getBoundingClientRect();
    const box = at.block.getBoundingClientRect();
    if (box.top < pane.top || box.bottom > pane.bottom)
      at.block.scrollIntoView({ block: box.height < pane.height ? 'center' : 'start' });
  });
}

// The part of the preview and its last block that starts at or before the
// line (0 for the first), or null when the preview has no parts.
function previewBlockAt(line) {
  if (!shownParts.length) return null;
  let part = shownParts[0];
  for (const shown of shownParts) {
    if (shown.line > line) break;
    part = shown;
  }
  // Blocks come in the order of their lines.
  const blocks = part.node.querySelectorAll('[' + LINE_ATTRIBUTE + ']');
  const wanted = line - part.line;
  let low = 0;
  let high = blocks.length; // blocks before low start at or before the line
  while (low < high) {
    const middle = (low + high) >> 1;
    if (Number(blocks[middle].getAttribute(LINE_ATTRIBUTE)) <= wanted) low = middle + 1;
    else high = middle;
  }
  return { part: part.node, block: low ? blocks[low - 1] : part.node };
}

function jumpedTo() {
  followCaret = true;
  followCaretInPreview();
}

// A click on a line number puts the caret at the start of that line, and the
// text takes the keys. Left to the browser, the click would give the focus to
// the scroller around the text, where a typed space pages down.
function lineNumberClicked(view, line, event) {
  if (event.button !== 0) return false;
  view.dispatch({ selection: EditorSelection.cursor(line.from) });
  view.focus();
  return true; // no default: the focus stays in the text
}

function editorExtensions() {
  return [
    lineNumbers({ domEventHandlers: { mousedown: lineNumberClicked } }),
    history(),
    drawSelection(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    EditorView.lineWrapping,
    markdown(),
    syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
    keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
    EditorView.updateListener.of((update) => {
      // Long documents render less often while typing.
      if (update.docChanged) schedulePreview(update.state.doc.length > 200000 ? 300 : 60);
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
  if (!editorOnly) schedulePreview(0);
}

function selectAndShow(from, to) {
  view.dispatch({ selection: EditorSelection.single(from, to), scrollIntoView: true });
  jumpedTo();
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
    const doc = view.state.doc;
    if (doc === docAfterSet || (docAfterSet && doc.eq(docAfterSet))) return setText;
    return documentText();
  },
  // range, when given, is the note's selection ({start, end}): the new state
  // starts with it and it is scrolled into view, so that the text is laid out
  // once and not again for a second update.
  setMarkdown(text, range) {
    documentReplaced();
    noteArrived();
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
    docAfterSet = view.state.doc;
    joined = { doc: null, text: '' };
    // The last note's preview goes at once, also one still being rendered;
    // this note's comes after the call returns, so that the program's wait
    // ends first.
    clearPreview();
    if (workerBusy) dropWorker();
    schedulePreview(0);
    // A note that opens at its selection shows it in the preview too.
    followCaret = false;
    if (clamped) jumpedTo();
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
  // text, or null when there is none; with a limit, a find with a regular
  // expression runs away from the page's thread (see boundedFind).
  find(text, backwards, matchCase, wholeWord, regex, limitMs) {
    const range = view.state.selection.main;
    const doc = view.state.doc;
    const request = findRequest(doc.toString(), range.from, range.to, text, backwards, matchCase, wholeWord, regex);
    const place = (hit) => {
      selectAndShow(hit.from, hit.to);
      return view.state.sliceDoc(hit.from, hit.to);
    };
    return boundedFind(request, limitMs, place, () => view.state.doc === doc);
  },
  findOutcome,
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

// The editor is ready: a program waiting for it need not wait for its next poll.
wakeProgram();
