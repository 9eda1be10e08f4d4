// What both editor pages share: the channel to the program, the guards that
// keep a page where it is, and text search over a plain string.

// The program's message interface (window.chrome.webview), injected before
// the page's own scripts run. Absent when a page is opened outside the program.
function webview() {
  return window.chrome && window.chrome.webview ? window.chrome.webview : null;
}

let nextRequestId = 1;
const pendingRequests = new Map();

// Counts the documents the program has put into the page: a reply to a
// request made for an earlier document is not inserted into a later one.
let documentNumber = 0;
export function documentReplaced() {
  documentNumber += 1;
}

// Asks the program for something (a local image, media or file). The reply
// comes back as a message with the same id; onReply receives its object.
export function requestFromProgram(action, extra, onReply) {
  const channel = webview();
  if (!channel) return false;
  const id = nextRequestId++;
  const request = Object.assign({ action }, extra || {}, { id: String(id) });
  const askedFor = documentNumber;
  pendingRequests.set(String(id), (reply) => {
    if (askedFor === documentNumber) onReply(reply);
  });
  // The program reads the message as a string that holds a JSON object.
  channel.postMessage(JSON.stringify(request));
  return true;
}

// Replies that carry no id of this page (or whose request was made by the
// other page) go to the page's handler for their action.
const actionHandlers = new Map();
export function onProgramMessage(action, handler) {
  actionHandlers.set(action, handler);
}

function parseMessage(data) {
  if (typeof data !== 'string') return data && typeof data === 'object' ? data : null;
  try {
    const value = JSON.parse(data);
    return value && typeof value === 'object' ? value : null;
  } catch (e) {
    return null;
  }
}

function listenToProgram() {
  const channel = webview();
  if (!channel) return;
  channel.addEventListener('message', (event) => {
    const message = parseMessage(event.data);
    if (!message) return;
    const id = message.id !== undefined ? String(message.id) : '';
    const waiting = pendingRequests.get(id);
    if (waiting) {
      pendingRequests.delete(id);
      waiting(message);
      return;
    }
    const handler = actionHandlers.get(message.action);
    if (handler) handler(message);
  });
}

// Opens an address outside the page: the program receives it as a request
// for a new window and opens it with the desktop's rules.
export function openOutside(href) {
  if (!href) return;
  let address;
  try {
    address = new URL(href, document.baseURI).href;
  } catch (e) {
    return;
  }
  if (/^javascript:/i.test(address)) return;
  window.open(address, '_blank');
}

// The page never navigates away from itself: links open outside (or are
// blocked inside editable text), forms do not submit, and files dropped
// outside an editor do not replace the page.
function guardNavigation() {
  document.addEventListener(
    'click',
    (event) => {
      const link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
      if (!link) return;
      const href = link.getAttribute('href') || '';
      if (href.startsWith('#')) return;
      event.preventDefault();
      // A click in editable text places the caret; Ctrl+click follows the link.
      const editable = link.isContentEditable;
      if (!editable || event.ctrlKey || event.metaKey) openOutside(link.href);
    },
    true
  );
  document.addEventListener('auxclick', (event) => {
    const link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    if (link) event.preventDefault();
  });
  document.addEventListener('submit', (event) => event.preventDefault(), true);
  const hasFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
  window.addEventListener('dragover', (event) => {
    if (hasFiles(event)) event.preventDefault();
  });
  window.addEventListener('drop', (event) => {
    if (hasFiles(event)) event.preventDefault();
  });
}

// Until the program has put a note in, the page shows no editor: an empty
// one would look ready for typing, and nothing typed there belongs to a note.
function awaitNote() {
  const style = document.createElement('style');
  style.textContent = 'html.awaiting-note body { visibility: hidden; }';
  document.head.appendChild(style);
  document.documentElement.classList.add('awaiting-note');
}

// A note went in: the editor shows.
export function noteArrived() {
  document.documentElement.classList.remove('awaiting-note');
}

// The program follows the user's input into the page with a mark (a key
// no keyboard here has) before it reads the page: the mark is counted, so
// that the program knows all input before it has arrived, and never reaches
// the editor.
function countInputMarks() {
  window.inputMarks = 0;
  const isMark = (event) => event.key === 'F24' || event.code === 'F24' || event.keyCode === 135;
  for (const type of ['keydown', 'keypress', 'keyup'])
    window.addEventListener(
      type,
      (event) => {
        if (!isMark(event)) return;
        event.preventDefault();
        event.stopImmediatePropagation();
        if (type !== 'keydown') return;
        window.inputMarks += 1;
        wakeProgram();
        if (markHandler) markHandler();
      },
      true
    );
}

// What a page does when an input mark is counted: the program's read follows.
let markHandler = null;
export function onInputMark(handler) {
  markHandler = handler;
}

// Tells the program, which may be polling for it, that an answer changed:
// a mark was counted, the editor is ready.
export function wakeProgram() {
  if (typeof window.wakeProgram === 'function') window.wakeProgram();
}

export function startPage() {
  countInputMarks();
  awaitNote();
  listenToProgram();
  guardNavigation();
}

// The pattern of a find: the text itself, or a regular expression. Null
// when the expression does not compile.
function findPattern(text, matchCase, wholeWord, regex) {
  let source = regex ? text : text.replace(/[.*+?^${}()|[\]\\\/-]/g, '\\$&');
  if (wholeWord) source = '(?<![\\p{L}\\p{N}_])(?:' + source + ')(?![\\p{L}\\p{N}_])';
  try {
    return new RegExp(source, 'gmu' + (matchCase ? '' : 'i'));
  } catch (e) {
    try {
      // An expression written without Unicode mode in mind (\-, lone braces).
      if (wholeWord) return null;
      return new RegExp(source, 'gm' + (matchCase ? '' : 'i'));
    } catch (e2) {
      return null;
    }
  }
}

// Finds the next hit in the text after `to` (forwards) or the last one that
// ends at or before `from` (backwards). Gives {from, to} or null; empty hits
// count as none.
export function findInText(subject, text, options, from, to) {
  if (typeof text !== 'string' || text.length === 0) return null;
  const pattern = findPattern(text, options.matchCase, options.wholeWord, options.regex);
  if (!pattern) return null;
  if (!options.backwards) {
    pattern.lastIndex = to;
    for (;;) {
      const match = pattern.exec(subject);
      if (!match) return null;
      if (match[0].length > 0) return { from: match.index, to: match.index + match[0].length };
      pattern.lastIndex = match.index + 1;
    }
  }
  let found = null;
  pattern.lastIndex = 0;
  for (;;) {
    const match = pattern.exec(subject);
    if (!match || match.index >= from) break;
    if (match[0].length === 0) {
      pattern.lastIndex = match.index + 1;
      continue;
    }
    const end = match.index + match[0].length;
    if (end <= from) found = { from: match.index, to: end };
    // Overlapping hits: the next try starts one character on.
    pattern.lastIndex = match.index + 1;
  }
  return found;
}

// A selection range from the program: {start, end} integers, clamped into
// the document; null when the argument is unusable.
export function clampRange(range, length) {
  if (!range || typeof range !== 'object') return null;
  const clamp = (value) => {
    const number = Math.trunc(Number(value));
    if (!Number.isFinite(number) || number < 0) return 0;
    return Math.min(number, length);
  };
  const start = clamp(range.start);
  const end = range.end === undefined ? start : clamp(range.end);
  return { start, end };
}

// The file name at the end of a relative path the program sent.
export function baseName(path) {
  const parts = String(path).split('/');
  const last = parts[parts.length - 1] || '';
  // The program's copies start with their time stamp (with "-" and a
  // number when the name was taken in that second) and "_".
  const stamped = /^\d+(?:-\d+)?_(.+)$/.exec(last);
  return stamped ? stamped[1] : last;
}

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}
