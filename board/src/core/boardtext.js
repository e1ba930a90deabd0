// The board's saved JSON text, built from each strip's own text (made by a given writer, JSON by
// default), which is kept while the strip's content stays exactly as it was when the text was
// made. Any writer may change a strip in place at any time: the check compares the strip itself
// with a copy, so nobody has to mark anything.

// The content of a value as one flat list: leaf values and keys in the order JSON writes them,
// between markers. Equal lists mean equal content, keys in the same order.
const OBJ = Symbol('{');
const ARR = Symbol('[');
const END = Symbol('}');

function plainObject(v) {
  const p = Object.getPrototypeOf(v);
  return p === Object.prototype || p === null;
}

// Appends the flat form of `v` to `out`; false when `v` holds something else than plain data
// (a function, a Date, a Map...), whose strip is then written afresh on every save.
function flatten(v, out) {
  if (typeof v === 'function') return false;
  if (v === null || typeof v !== 'object') {
    out.push(v);
    return true;
  }
  if (Array.isArray(v)) {
    out.push(ARR, v.length);
    for (let i = 0; i < v.length; i++) if (!flatten(v[i], out)) return false;
  } else {
    if (!plainObject(v)) return false;
    out.push(OBJ);
    for (const k in v) {
      out.push(k);
      if (!flatten(v[k], out)) return false;
    }
  }
  out.push(END);
  return true;
}

// Where `v`'s flat form ends when it matches `flat` from `at`, or -1. Leaves are compared
// in the loops, as most values are; NaN matches NaN.
function match(v, flat, at) {
  if (Array.isArray(v)) {
    if (flat[at] !== ARR || flat[at + 1] !== v.length) return -1;
    at += 2;
    for (let i = 0; i < v.length; i++) {
      const c = v[i];
      if (c === null || typeof c !== 'object') {
        const f = flat[at++];
        if (c !== f && (c === c || f === f)) return -1;
      } else if ((at = match(c, flat, at)) < 0) return -1;
    }
  } else {
    if (flat[at] !== OBJ || Object.getPrototypeOf(v) !== Object.prototype) return -1;
    at += 1;
    for (const k in v) {
      if (flat[at++] !== k) return -1;
      const c = v[k];
      if (c === null || typeof c !== 'object') {
        const f = flat[at++];
        if (c !== f && (c === c || f === f)) return -1;
      } else if ((at = match(c, flat, at)) < 0) return -1;
    }
  }
  return flat[at] === END ? at + 1 : -1;
}

// Strip object -> { flat, text } as of the last time its text was made. A new record is made
// whenever the content changed, so a record also stands for one exact content of its strip.
let texts = new WeakMap();
// boardText() calls so far; the one whose checks a reader may take as they are (0: none).
let pass = 0;
let trusted = 0;
const json = s => JSON.stringify(s) ?? 'null';
// How a strip's text is made; the kept texts are those of this writer.
let writer = json;

function kept(s) {
  const had = texts.get(s);
  if (had && match(s, had.flat, 0) === had.flat.length) {
    had.pass = pass;
    return had;
  }
  const text = writer(s);
  const flat = [];
  if (!flatten(s, flat)) {
    texts.delete(s);
    return { flat: null, text };
  }
  const rec = { flat, text, pass };
  texts.set(s, rec);
  return rec;
}

function stripText(s) {
  if (s === null || typeof s !== 'object') return json(s);
  return kept(s).text;
}

// A token of the strip's content now: the same object while the content stays exactly the same,
// another one once anything in it changed; null for a strip that cannot be kept (not plain data).
// `trust`: a pass from takeTrust(), whose checks are taken as they are.
export function stripContent(s, trust = 0) {
  if (s === null || typeof s !== 'object') return null;
  const had = trust ? texts.get(s) : undefined;
  if (had && had.pass === trust) return had;
  const rec = kept(s);
  return rec.flat ? rec : null;
}

// Built by concatenation, not join: the pieces stay a rope until storage copies the text once.
function stripsText(strips) {
  let out = '[';
  for (let i = 0; i < strips.length; i++) out += (i ? ',' : '') + stripText(strips[i]);
  return out + ']';
}

// What the last boardText() checked may be taken as it is by the redraw that follows the save in
// the same task: offered by the save, taken once, and gone when the task ends.
export function trustLastCheck() {
  const offered = (trusted = pass);
  queueMicrotask(() => {
    if (trusted === offered) trusted = 0;
  });
}
export function takeTrust() {
  const t = trusted;
  trusted = 0;
  return t;
}

// JSON.stringify(board) with the strips of `strips` and `closed` written by `write` (exactly
// JSON.stringify(board) by default), their texts reused where nothing changed.
export function boardText(board, write = json) {
  pass += 1;
  if (write !== writer) {
    writer = write;
    texts = new WeakMap();
  }
  if (!Array.isArray(board?.strips) || !plainObject(board) || typeof board.toJSON === 'function') return JSON.stringify(board);
  let out = '';
  for (const k of Object.keys(board)) {
    const v = board[k];
    const text = (k === 'strips' || k === 'closed') && Array.isArray(v) ? stripsText(v) : JSON.stringify(v);
    if (text !== undefined) out += (out ? ',' : '{') + JSON.stringify(k) + ':' + text;
  }
  return (out || '{') + '}';
}

// Forgets every kept text (tests).
export function forgetTexts() {
  texts = new WeakMap();
}
