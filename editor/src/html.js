// The HTML editor page: visual design and HTML source, switched in the page.
import * as JoditModule from 'jodit/es2021/jodit.js';
import 'jodit/es2021/jodit.css';
import './html-page.css';

import { startPage, wakeProgram, documentReplaced, noteArrived, requestFromProgram, onProgramMessage, boundedFind, findRequest, findOutcome, clampRange, baseName, escapeHtml } from './shared.js';
import { KEEP_MARKUP } from './jodit-keep-markup.js';
import { PlainBox } from './plain-box.js';

// The package is a universal module whose exports carry the editor class.
const Jodit = JoditModule.Jodit || (JoditModule.default && JoditModule.default.Jodit);

startPage();

// A relative path from the program as an attribute value: only the characters
// that would change the address's meaning are encoded.
function addressOf(path) {
  const encoded = String(path).replace(/[% #?]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
  return escapeHtml(encoded);
}

let editor = null;
// A note the program cannot save is shown read-only: nothing goes into it.
let readOnly = false;

// Local files are picked by the program, which copies them beside the pages.
function requestLocal(action, extra) {
  if (readOnly) return;
  const range = currentRange();
  requestFromProgram(action, extra, (reply) => insertReply(reply, range));
}

const localButtons = [
  { name: 'localImage', text: '本地图片', tooltip: '插入本地图片', exec: () => requestLocal('selectLocalImage') },
  { name: 'localVideo', text: '本地视频', tooltip: '插入本地视频', exec: () => requestLocal('selectLocalMedia', { mediaType: 'video' }) },
  { name: 'localAudio', text: '本地音频', tooltip: '插入本地音频', exec: () => requestLocal('selectLocalMedia', { mediaType: 'audio' }) },
  { name: 'localFile', text: '附件链接', tooltip: '插入本地文件链接', exec: () => requestLocal('selectLocalFileForLink') },
];

editor = Jodit.make('#editor', {
  language: 'zh_cn',
  height: '100%',
  minHeight: 120,
  toolbarAdaptive: false,
  // Everything the editor needs is in this page: no source editor, beautifier
  // or file browser is fetched from elsewhere.
  sourceEditor: 'area',
  beautifyHTML: false,
  useAceEditor: false,
  disablePlugins: ['speech-recognize', 'about', 'file', 'video', 'iframe', 'powered-by-jodit', 'ai-assistant'],
  showPoweredByJodit: false,
  showXPathInStatusbar: false,
  askBeforePasteHTML: false,
  askBeforePasteFromWord: false,
  uploader: { insertImageAsBase64URI: true },
  // The editor leaves a note's markup as it is until the user changes it, so
  // that opening a note never rewrites it. Markup in a note cannot run script
  // here anyway: the page's security policy allows no inline script, event
  // attribute, javascript: address, frame or plug-in.
  ...KEEP_MARKUP,
  extraButtons: localButtons,
});

// A document this long would keep the visual editor busy for many seconds;
// it is edited as source in a plain box instead.
const LARGE_DOCUMENT = 1000000;
const largeHost = document.getElementById('large');
const largeBox = new PlainBox(largeHost);
let large = false;

const mirror = () => (large ? largeBox : editor.container.querySelector('textarea.jodit-source__mirror'));
const inSource = () => large || editor.getMode() === Jodit.MODE_SOURCE;

function showLarge(on) {
  large = on;
  largeHost.hidden = !on;
  editor.container.style.display = on ? 'none' : '';
}
const root = () => editor.editor;

// The text the program set last and what the editor made of it. The editor
// tidies a document on its own (it wraps loose inline markup into paragraphs,
// for one); as long as the user has not changed the document, the program gets
// back exactly what it set, so that opening a note never rewrites it.
let setText = '';
let valueAfterSet = '';
let mirrorAfterSet = null;
let userActed = false; // the user did something in the page since the last set
let userEdited = false; // ... that certainly changed the document
// The text of the last replaceDocument and the document right after it,
// which the editor tidies as well ("" becomes an empty paragraph).
let replaced = null;

// No undo back into the note that was open before. Starting the history
// anew copies the whole document, so it waits for the first idle moment
// after the note went in, or for the user's first key or click (these
// listeners run before the editor's own).
let historyResetPending = false;
function resetHistory() {
  if (!historyResetPending) return;
  historyResetPending = false;
  if (editor.history && editor.history.clear) editor.history.clear();
}

for (const type of ['mousedown', 'pointerdown', 'keydown', 'touchstart'])
  document.addEventListener(
    type,
    () => {
      resetHistory();
      userActed = true;
    },
    true
  );
for (const type of ['input', 'paste', 'drop', 'cut'])
  document.addEventListener(
    type,
    () => {
      resetHistory();
      userActed = true;
      userEdited = true;
    },
    true
  );

function currentValue() {
  if (inSource()) {
    const area = mirror();
    if (area) return area.value;
  }
  return editor.value;
}

// Design-mode positions count the characters of the document's text nodes in
// document order, the same text the program gets when it strips the markup.
// The browser counts them: a range's text from the document's start to the
// point is exactly that, put together natively, about twice as fast as
// walking the text nodes from a script. An offset past a node's end counts as
// its end rather than making the range throw.
function offsetOf(node, offset) {
  const top = root();
  if (!top.contains(node)) return 0;
  const before = document.createRange();
  before.setStart(top, 0);
  before.setEnd(node, Math.min(offset, node.nodeType === Node.TEXT_NODE ? node.data.length : node.childNodes.length));
  return before.toString().length;
}

function pointAt(position, preferNext) {
  const walker = document.createTreeWalker(root(), NodeFilter.SHOW_TEXT);
  let passed = 0;
  let last = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const length = node.data.length;
    if (position < passed + length || (position === passed + length && !preferNext))
      return { node, offset: position - passed };
    passed += length;
    last = node;
  }
  if (last) return { node: last, offset: last.data.length };
  return { node: root(), offset: 0 };
}

// The design-mode selection last seen in the editor: a live range, turned
// into positions only when they are asked for (counting them at each change
// of the selection would walk the text before the caret at every key).
// lastDesignRange holds the positions given last, for when it is gone.
let lastDesignRange = { start: 0, end: 0 };
let lastSeenRange = null;

function designSelection() {
  const selection = window.getSelection();
  if (selection && selection.rangeCount > 0) {
    const range = selection.getRangeAt(0);
    if (root().contains(range.startContainer) && root().contains(range.endContainer)) return range;
  }
  return null;
}

function inEditor(range) {
  return !!range && root().contains(range.startContainer) && root().contains(range.endContainer);
}

// The selection in the editor, or the last one seen there.
function seenSelection() {
  const range = designSelection();
  if (range) return range;
  return inEditor(lastSeenRange) ? lastSeenRange : null;
}

function countRange(range) {
  const start = offsetOf(range.startContainer, range.startOffset);
  const end = range.collapsed ? start : offsetOf(range.endContainer, range.endOffset);
  return { start, end };
}

// The selection's positions, counted once the document and the selection
// have been still for a moment (when the page is idle), so that a save, which
// reads them, need not count the text before the caret while the user waits.
// The count holds while the selection's points are the same and the document
// has not changed since: any change of the text, anywhere, drops it.
const STILL_BEFORE_COUNT_MS = 300;
let stillCount = null;
let stillTimer = 0;
let stillIdle = 0;
const documentChanges = new MutationObserver(countWhenStill);
documentChanges.observe(root(), { subtree: true, childList: true, characterData: true });

function samePoints(range, count) {
  return (
    range.startContainer === count.startContainer &&
    range.startOffset === count.startOffset &&
    range.endContainer === count.endContainer &&
    range.endOffset === count.endOffset
  );
}

function countWhenStill() {
  stillCount = null;
  clearTimeout(stillTimer);
  cancelIdleCallback(stillIdle);
  stillTimer = setTimeout(() => {
    stillIdle = requestIdleCallback(() => {
      // Changes made before now are in the count.
      documentChanges.takeRecords();
      const range = inSource() ? null : seenSelection();
      if (!range) return;
      const { startContainer, startOffset, endContainer, endOffset } = range;
      stillCount = { ...countRange(range), startContainer, startOffset, endContainer, endOffset };
    });
  }, STILL_BEFORE_COUNT_MS);
}

function currentRange() {
  if (inSource()) {
    const area = mirror();
    return area ? { start: area.selectionStart, end: area.selectionEnd } : { start: 0, end: 0 };
  }
  const range = seenSelection();
  if (!range) return lastDesignRange;
  // A change not yet told to the observer (made in this task) drops the count.
  if (documentChanges.takeRecords().length > 0) countWhenStill();
  if (stillCount && samePoints(range, stillCount)) return { start: stillCount.start, end: stillCount.end };
  return countRange(range);
}

document.addEventListener('selectionchange', () => {
  if (!editor || inSource()) return;
  const range = designSelection();
  if (range) lastSeenRange = range.cloneRange();
  countWhenStill();
});

function designRange(start, end) {
  const from = pointAt(start, start < end);
  const to = start === end ? from : pointAt(end, false);
  const range = document.createRange();
  range.setStart(from.node, from.offset);
  range.setEnd(to.node, to.offset);
  return range;
}

function selectRange(start, end) {
  if (inSource()) {
    const area = mirror();
    if (!area) return;
    const length = area.textLength;
    // The focus stays where the user has it (the note tree, say).
    area.setSelectionRange(Math.min(start, length), Math.min(end, length));
    return;
  }
  const range = designRange(start, end);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  lastDesignRange = { start, end };
  lastSeenRange = null;
  const element = range.startContainer.nodeType === Node.ELEMENT_NODE ? range.startContainer : range.startContainer.parentElement;
  if (element && element.scrollIntoView) element.scrollIntoView({ block: 'nearest' });
}

// The text a find searches: the source, or the visible text in design mode.
function findSubject() {
  if (inSource()) return mirror() ? mirror().value : '';
  return root().textContent;
}

function documentLength() {
  if (inSource()) {
    const area = mirror();
    return area ? area.textLength : 0;
  }
  return root().textContent.length;
}

// The markup of a design-mode range.
function rangeHtml(range) {
  const holder = document.createElement('div');
  holder.appendChild(range.cloneContents());
  return holder.innerHTML;
}

function insertReply(reply, range) {
  if (!reply || !reply.path || readOnly) return;
  let html;
  const address = addressOf(reply.path);
  const name = escapeHtml(baseName(reply.path));
  if (reply.action === 'localImageSelected') html = '<img src="' + address + '" alt="' + name + '">';
  else if (reply.action === 'localMediaSelected')
    html =
      reply.mediaType === 'video'
        ? '<video controls src="' + address + '"></video>'
        : '<audio controls src="' + address + '"></audio>';
  else if (reply.action === 'localFileSelectedForLink') html = '<a href="' + address + '">' + name + '</a>';
  else return;
  if (inSource()) {
    const area = mirror();
    if (!area) return;
    const at = range || { start: area.selectionStart, end: area.selectionEnd };
    area.setRangeText(html, Math.min(at.start, area.textLength), Math.min(at.end, area.textLength), 'end');
    userEdited = true;
    // The visual editor takes its source view's text on input.
    if (!large) area.dispatchEvent(new Event('input', { bubbles: true }));
    return;
  }
  if (range) selectRange(range.start, range.end);
  resetHistory();
  editor.s.insertHTML(html);
  userEdited = true;
}

// Media the Markdown page asked for arrives here as well.
onProgramMessage('localMediaSelected', (reply) => insertReply(reply, null));

editor.events.on('afterSetMode', () => {
  if (inSource() && mirrorAfterSet === null && editor.value === valueAfterSet) {
    const area = mirror();
    if (area) mirrorAfterSet = area.value;
  }
});

window.HtmlEditor = {
  isReady() {
    return editor && root() ? 1 : 0;
  },
  getHTML() {
    // Read-only, the document is what was set, whatever the editor tidied;
    // untouched, it is too (and the editor need not write its markup out).
    if (readOnly || (!userActed && !userEdited)) return setText;
    const value = currentValue();
    if (replaced && value === replaced.value) return replaced.text;
    if (userEdited) return value;
    const unchanged = value === valueAfterSet || (inSource() && value === mirrorAfterSet);
    if (unchanged || !userActed) return setText;
    // A change through the toolbar or a dialog of the editor.
    return value;
  },
  // range, when given, is the note's selection ({start, end}): it is put
  // back and scrolled into view with the text, in one layout.
  setHTML(text, range) {
    documentReplaced();
    noteArrived();
    setText = typeof text === 'string' ? text : String(text ?? '');
    userActed = false;
    userEdited = false;
    replaced = null;
    lastDesignRange = { start: 0, end: 0 };
    lastSeenRange = null;
    if (setText.length > LARGE_DOCUMENT) {
      // The visual editor lets go of the last note, and the plain box takes this one.
      const joditMirror = editor.container.querySelector('textarea.jodit-source__mirror');
      if (joditMirror) joditMirror.value = '';
      editor.value = '';
      showLarge(true);
      largeBox.setText(setText);
      valueAfterSet = largeBox.value;
      mirrorAfterSet = valueAfterSet;
      window.HtmlEditor.setSelectionRange(range);
      return;
    }
    if (large) {
      showLarge(false);
      largeBox.setText('');
    }
    // Put in without a step in the undo history: the history is cleared below.
    editor.setEditorValue(setText);
    valueAfterSet = editor.value;
    // The source view takes the new document at once: a copy of it into the
    // design view that is still pending from typing in the last note then
    // carries this note, not that one.
    const area = mirror();
    if (area) area.value = valueAfterSet;
    mirrorAfterSet = inSource() && area ? area.value : null;
    historyResetPending = true;
    requestIdleCallback(resetHistory, { timeout: 500 });
    const clamped = range ? clampRange(range, documentLength()) : null;
    selectRange(clamped ? clamped.start : 0, clamped ? clamped.end : 0);
  },
  setReadOnly(on) {
    readOnly = !!on;
    editor.setReadOnly(readOnly);
    largeBox.readOnly = readOnly;
  },
  // The mode the user chose; a large document is shown as source whatever it is.
  getMode() {
    return editor.getMode() === Jodit.MODE_SOURCE ? 'source' : 'design';
  },
  setMode(mode) {
    if (mode === 'source') editor.setMode(Jodit.MODE_SOURCE);
    else if (mode === 'design') editor.setMode(Jodit.MODE_WYSIWYG);
  },
  getSelectedText(asHtml) {
    if (inSource()) {
      const area = mirror();
      return area ? area.value.slice(area.selectionStart, area.selectionEnd) : '';
    }
    const range = seenSelection() || designRange(lastDesignRange.start, lastDesignRange.end);
    return asHtml ? rangeHtml(range) : range.toString();
  },
  getTextAfterCursor(asHtml) {
    if (inSource()) {
      const area = mirror();
      return area ? area.value.slice(area.selectionStart) : '';
    }
    const selected = seenSelection() || designRange(lastDesignRange.start, lastDesignRange.end);
    const range = document.createRange();
    range.setStart(selected.startContainer, selected.startOffset);
    range.setEnd(root(), root().childNodes.length);
    return asHtml ? rangeHtml(range) : range.toString();
  },
  getSelectionRange() {
    const range = currentRange();
    return { start: range.start, end: range.end };
  },
  setSelectionRange(range) {
    const clamped = clampRange(range, documentLength());
    if (!clamped) return;
    selectRange(clamped.start, clamped.end);
  },
  // Selects the next hit from the selection in the direction and gives its
  // text, or null when there is none; design mode searches the visible text.
  // With a limit, a find with a regular expression runs away from the
  // page's thread (see boundedFind).
  find(text, backwards, matchCase, wholeWord, regex, limitMs) {
    const subject = findSubject();
    const range = currentRange();
    const request = findRequest(subject, range.start, range.end, text, backwards, matchCase, wholeWord, regex);
    const place = (hit) => {
      selectRange(hit.from, hit.to);
      return subject.slice(hit.from, hit.to);
    };
    return boundedFind(request, limitMs, place, () => findSubject() === subject);
  },
  findOutcome,
};

// The program's clear and paste buttons: the whole document replaced by an
// edit that the editor's undo (Ctrl+Z) takes back; setHTML, for a note that
// opens, starts the history anew. The caret goes to the end, and the editor
// takes the keys. Gives 1 once the document is replaced.
function replaceDocument(text) {
  if (readOnly) return 0;
  const value = typeof text === 'string' ? text : String(text ?? '');
  if (large || value.length > LARGE_DOCUMENT) {
    // The plain box holds a long document, or takes one: with the document
    // before as the step that undo goes back to.
    if (!large) {
      const before = window.HtmlEditor.getHTML();
      showLarge(true);
      largeBox.setText(before);
    }
    largeBox.replaceAll(value);
    largeBox.focus();
  } else {
    // A history still to be started anew for the note that opened starts
    // now, before the step below: else it would wipe that step out.
    resetHistory();
    // Changes not yet recorded make a step of their own before this one.
    editor.history.updateStack();
    // Recorded at once as one step.
    editor.value = value;
    if (inSource()) {
      const area = mirror();
      if (area) area.focus();
    } else {
      editor.s.focus();
    }
    selectRange(documentLength(), documentLength());
  }
  replaced = { text: value, value: currentValue() };
  // A change of the user's: getHTML gives the document as it stands, and
  // the note as it was set once undo brings that back.
  userActed = true;
  return 1;
}

window.HtmlEditor.replaceDocument = replaceDocument;

// The editor is ready: a program waiting for it need not wait for its next poll.
wakeProgram();
