// Text search over a plain string, shared by the editor pages and the
// worker that runs their finds with a regular expression.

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
