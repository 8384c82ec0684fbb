// FP syntax colouring for the editor: the text is cut into tokens, each put
// in a span as text (never as markup).
'use strict';
const FP_KEYWORDS = new Set(['DEF', 'AS', 'IF', 'THEN', 'ELSIF', 'ELSE', 'END', 'EACH', 'INSERT',
  'WHILE', 'DO', 'FILTER', 'FROM', 'IMPORT']);
const FP_TOKENS = /(\(\*[\s\S]*?(?:\*\)|$))|("(?:[^"\\\n]|\\.)*"?)|(#-?\d+|\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)|(\/?[A-Za-z%][\w%]*(?:\/[A-Za-z%+\-*<>=][\w%+\-*<>=]*)*|\/[A-Za-z][\w/]*)|([\[\]<>,;:|@^#])/g;

function fpTokens(text) {
  const out = [];
  let last = 0;
  for (const m of text.matchAll(FP_TOKENS)) {
    if (m.index > last) out.push(['', text.slice(last, m.index)]);
    let kind = m[1] ? 'comment' : m[2] ? 'string' : m[3] ? 'number' : m[5] ? 'punct' : 'name';
    if (kind === 'name' && FP_KEYWORDS.has(m[0])) kind = 'keyword';
    out.push([kind, m[0]]);
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push(['', text.slice(last)]);
  return out;
}

function fpHighlight(target, text) {
  target.replaceChildren();
  for (const [kind, piece] of fpTokens(text)) {
    if (!kind) {
      target.append(piece);
      continue;
    }
    const span = document.createElement('span');
    span.className = 'tok-' + kind;
    span.textContent = piece;
    target.append(span);
  }
  // A final line feed needs a character after it to take up its line.
  target.append('\n');
}
