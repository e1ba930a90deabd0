// Small helpers used all over the board.

const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Text made safe to put into markup, attributes included.
export function esc(x) {
  return String(x ?? '').replace(/[&<>"']/g, c => ESC[c]);
}

export function up(x) {
  return String(x ?? '').toUpperCase();
}

// Up to 8 random base-36 characters, lowercase letters and digits.
export function uid() {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  let s = '';
  for (const b of bytes) s += (b % 36).toString(36);
  return s;
}

// UTC "HHMM" of now or of the given time.
export function hhmm(date) {
  const d = date === undefined ? new Date() : new Date(date);
  return String(d.getUTCHours()).padStart(2, '0') + String(d.getUTCMinutes()).padStart(2, '0');
}

// Sets a node's property only when it differs: writing even the same value makes the page
// work out its style or layout again.
export function setIf(node, key, value) {
  if (node[key] !== value) node[key] = value;
}

export function isRecord(x) {
  return x !== null && typeof x === 'object' && !Array.isArray(x);
}
