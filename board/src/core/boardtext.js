// The board's saved JSON text, built from each strip's own text, which is kept while the strip's
// content stays exactly as it was when the text was made. Any writer may change a strip in place
// at any time: the check compares the strip itself with a copy, so nobody has to mark anything.

// A value the copy cannot stand for (a function, a Date, a Map...): its strip is written afresh.
const ODD = Symbol('odd');

function plainObject(v) {
  const p = Object.getPrototypeOf(v);
  return p === Object.prototype || p === null;
}

// A deep copy of plain JSON-like data, or ODD.
function copyOf(v) {
  if (v === null || (typeof v !== 'object' && typeof v !== 'function')) return v;
  if (typeof v === 'function') return ODD;
  if (Array.isArray(v)) {
    const out = new Array(v.length);
    for (let i = 0; i < v.length; i++) {
      const c = copyOf(v[i]);
      if (c === ODD) return ODD;
      out[i] = c;
    }
    return out;
  }
  if (!plainObject(v)) return ODD;
  const out = {};
  for (const k of Object.keys(v)) {
    const c = copyOf(v[k]);
    if (c === ODD) return ODD;
    out[k] = c;
  }
  return out;
}

// True when `v` has exactly the content of `copy`: same values, same keys in the same order.
function same(v, copy) {
  if (v === null || typeof v !== 'object') return Object.is(v, copy);
  if (copy === null || typeof copy !== 'object') return false;
  if (Array.isArray(v)) {
    if (!Array.isArray(copy) || v.length !== copy.length) return false;
    for (let i = 0; i < v.length; i++) if (!same(v[i], copy[i])) return false;
    return true;
  }
  if (Array.isArray(copy) || !plainObject(v)) return false;
  const keys = Object.keys(v);
  const had = Object.keys(copy);
  if (keys.length !== had.length) return false;
  for (let i = 0; i < keys.length; i++) if (keys[i] !== had[i] || !same(v[keys[i]], copy[keys[i]])) return false;
  return true;
}

// Strip object -> { copy, text } as of the last time its text was made.
let texts = new WeakMap();

function stripText(s) {
  if (s === null || typeof s !== 'object') return JSON.stringify(s) ?? 'null';
  const had = texts.get(s);
  if (had && same(s, had.copy)) return had.text;
  const text = JSON.stringify(s) ?? 'null';
  const copy = copyOf(s);
  if (copy === ODD) texts.delete(s);
  else texts.set(s, { copy, text });
  return text;
}

function stripsText(strips) {
  const out = new Array(strips.length);
  for (let i = 0; i < strips.length; i++) out[i] = stripText(strips[i]);
  return '[' + out.join(',') + ']';
}

// Exactly JSON.stringify(board), with the strips' texts reused where nothing changed.
export function boardText(board) {
  if (!Array.isArray(board?.strips) || !plainObject(board) || typeof board.toJSON === 'function') return JSON.stringify(board);
  const parts = [];
  for (const k of Object.keys(board)) {
    const v = board[k];
    const text = k === 'strips' ? stripsText(v) : JSON.stringify(v);
    if (text !== undefined) parts.push(JSON.stringify(k) + ':' + text);
  }
  return '{' + parts.join(',') + '}';
}

// Forgets every kept text (tests).
export function forgetTexts() {
  texts = new WeakMap();
}
