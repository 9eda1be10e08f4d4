// The Markdown preview's HTML, in parts: the note is parsed as one document
// and its HTML is cut between top-level blocks, so that the parts put
// together are the note's HTML, its blocks marked with the lines they come
// from. A part can be sanitized and put into the page on its own, and one
// that did not change need not be put in again.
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

// The attribute that gives a block's first line in the note, counted from its
// part's first line: a part whose text only moved keeps the same HTML.
export const LINE_ATTRIBUTE = 'data-source-line';

// The part of tokens from start up to end, with its first line in the note
// (0 for the first), and its blocks marked with their lines.
function renderPart(tokens, start, end, lineBefore, env) {
  const slice = tokens.slice(start, end);
  const first = slice.find((token) => token.map);
  const line = first ? first.map[0] : lineBefore;
  for (const token of slice) {
    // The note's own markup is written out as it stands: no attribute goes into it.
    if (token.map && token.block && token.nesting !== -1 && token.type !== 'html_block' && token.type !== 'inline')
      token.attrSet(LINE_ATTRIBUTE, String(token.map[0] - line));
  }
  return { html: renderer.renderer.render(slice, renderer.options, env), line };
}

// The HTML of the note in parts ({ html, line }). A cut never falls while an
// element that the note's markup opened is still open: the part would close
// it too early.
export function renderParts(source) {
  const env = {};
  const tokens = renderer.parse(source, env);
  const parts = [];
  let start = 0;
  let open = 0;
  let size = 0;
  let line = 0;
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    const markup = markupIn(token);
    if (markup) open = Math.max(0, open + elementsLeftOpen(markup));
    size += token.content.length;
    const betweenBlocks = token.level === 0 && token.nesting !== 1;
    if (betweenBlocks && open === 0 && size >= PART_SIZE) {
      parts.push(renderPart(tokens, start, i + 1, line, env));
      line = parts[parts.length - 1].line;
      start = i + 1;
      size = 0;
    }
  }
  if (start < tokens.length) parts.push(renderPart(tokens, start, tokens.length, line, env));
  return parts;
}
