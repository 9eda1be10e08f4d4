// Runs an editor page's find with a regular expression away from the page's
// thread: a pattern that backtracks without end holds only this worker,
// which the page ends (see boundedFind in shared.js).
import { findInText } from './find-text.js';

self.onmessage = (event) => {
  const { id, subject, text, options, from, to } = event.data;
  let hit = null;
  try {
    hit = findInText(subject, text, options, from, to);
  } catch (e) {
    // An expression too deep for the engine's stack: nothing found.
    hit = null;
  }
  self.postMessage({ id, hit });
};
