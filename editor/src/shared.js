// What both editor pages share: the channel to the program, the guards that
// keep a page where it is, and the program's find.
import { findInText } from './find-text.js';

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

// A find of the program's. Plain text is found at once, on the page's
// thread. A regular expression may backtrack without end ("(a+)+$" over a
// long run of "a" that ends otherwise), which would hold the page's thread
// and with it every call of the program: it runs in a worker, which the page
// ends once the find has taken limitMs, and the find is then told as too
// costly. The program asks for the outcome of a find under way with
// findOutcome; the page wakes it once there is one.
//
// request: the subject, the find text, the options of findInText and the
// selection (from, to) it goes on from. place(hit) selects the hit and gives
// its text; unchanged() tells, for an outcome that comes later, whether the
// document is still the one searched (else nothing is selected).
//
// Without a limit the find runs here whatever it is, and gives the hit's
// text or null. With one it gives an outcome: {hit: text or null},
// {tooCostly: true}, or {searching: id} for a find under way.
let findWorker = null;
let findWorkerFailed = false;
let lastSearchId = 0;
// The find under way, or done and not yet asked for: {id, request, place,
// unchanged, timer, outcome}; outcome is {hit} or {tooCostly} once done.
let search = null;

function endFindWorker() {
  if (findWorker) findWorker.terminate();
  findWorker = null;
}

function settleSearch(outcome) {
  if (!search || search.outcome) return;
  clearTimeout(search.timer);
  search.outcome = outcome;
  wakeProgram();
}

function searchHere(request) {
  return findInText(request.subject, request.text, request.options, request.from, request.to);
}

function startFindWorker() {
  if (!findWorker && !findWorkerFailed) {
    try {
      findWorker = new Worker('find-worker.js');
      findWorker.onmessage = (event) => {
        if (search && event.data.id === search.id) settleSearch({ hit: event.data.hit });
      };
      // A worker that cannot load (its file missing): the find runs here.
      findWorker.onerror = (event) => {
        event.preventDefault();
        endFindWorker();
        findWorkerFailed = true;
        if (search && !search.outcome) settleSearch({ hit: searchHere(search.request) });
      };
    } catch (e) {
      findWorkerFailed = true;
    }
  }
  return findWorker;
}

// What a page's find asks for: the text or pattern in the subject, from
// the selection [from, to) on in the direction the options give.
export function findRequest(subject, from, to, text, backwards, matchCase, wholeWord, regex) {
  return {
    subject,
    text: String(text ?? ''),
    options: { backwards: !!backwards, matchCase: !!matchCase, wholeWord: !!wholeWord, regex: !!regex },
    from,
    to,
  };
}

export function boundedFind(request, limitMs, place, unchanged) {
  const bounded = typeof limitMs === 'number' && limitMs > 0;
  if (!bounded || !request.options.regex) {
    const hit = searchHere(request);
    const text = hit ? place(hit) : null;
    return bounded ? { hit: text } : text;
  }
  // A find still under way is no longer wanted; its worker may be stuck.
  if (search && !search.outcome) {
    clearTimeout(search.timer);
    endFindWorker();
  }
  const id = ++lastSearchId;
  search = { id, request, place, unchanged, timer: 0, outcome: null };
  const worker = startFindWorker();
  if (!worker) {
    search = null;
    const hit = searchHere(request);
    return { hit: hit ? place(hit) : null };
  }
  worker.postMessage({ id, ...request });
  search.timer = setTimeout(() => {
    if (!search || search.id !== id || search.outcome) return;
    endFindWorker();
    settleSearch({ tooCostly: true });
  }, limitMs);
  return { searching: id };
}

// The outcome of the find with the id: {searching: id} while it runs, then
// once {hit: text or null} (the hit selected) or {tooCostly: true}.
export function findOutcome(id) {
  if (!search || search.id !== id) return { hit: null };
  if (!search.outcome) return { searching: id };
  const { outcome, place, unchanged } = search;
  search = null;
  if (outcome.tooCostly) return { tooCostly: true };
  return { hit: outcome.hit && unchanged() ? place(outcome.hit) : null };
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
