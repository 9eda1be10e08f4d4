// Renders the Markdown preview away from the page's thread, so that typing
// and the program's calls never wait for it: the page sends the note's text
// and gets the HTML of its parts back (sanitized by the page).
import { renderParts } from './md-render.js';

self.onmessage = (event) => {
  const { id, text } = event.data;
  let parts = null;
  try {
    parts = renderParts(text);
  } catch (e) {
    parts = null;
  }
  self.postMessage({ id, parts });
};
