// The Markdown preview's HTML, in parts: the note is parsed as one document
// and its HTML is cut between top-level blocks, so that the parts put
// together are the note's HTML. A part can be sanitized and put into the
// page on its own, and one that did not change need not be put in again.
import MarkdownIt from 'markdown-it';

const renderer = new MarkdownIt({ html: true, linkify: true, breaks: false });

// About this much of the note goes into a part.
const PART_SIZE = 5000;

const VOID_ELEMENTS = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr',
]);

// How many more elements the note's own markup opens than it closes.
function elementsLeftOpen(html) {
  let open = 0;
  const markup = html.replace(/<!--[\s\S]*?-->/g, '');
  for (const tag of markup.matchAll(/<(\/?)([a-zA-Z][\w-]*)[^>]*?(\/?)>/g)) {
    if (VOID_ELEMENTS.has(tag[2].toLowerCase()) || tag[3]) continue;
    open += tag[1] ? -1 : 1;
  }
  return open;
}

function markupIn(token) {
  if (token.type === 'html_block') return token.content;
  if (token.type !== 'inline' || !token.children) return '';
  let html = '';
  for (const child of token.children) if (child.type === 'html_inline') html += child.content;
  return html;
}

// The HTML of the note in parts. A cut never falls while an element that the
// note's markup opened is still open: the part would close it too early.
export function renderParts(source) {
  const env = {};
  const tokens = renderer.parse(source, env);
  const parts = [];
  let start = 0;
  let open = 0;
  let size = 0;
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    const markup = markupIn(token);
    if (markup) open = Math.max(0, open + elementsLeftOpen(markup));
    size += token.content.length;
    const betweenBlocks = token.level === 0 && token.nesting !== 1;
    if (betweenBlocks && open === 0 && size >= PART_SIZE) {
      parts.push(renderer.renderer.render(tokens.slice(start, i + 1), renderer.options, env));
      start = i + 1;
      size = 0;
    }
  }
  if (start < tokens.length) parts.push(renderer.renderer.render(tokens.slice(start), renderer.options, env));
  return parts;
}
