// Release numbers: dotted decimals compared part by part, and the brand version people see.

/* global __APP_VERSION__ */
export const APP_VERSION = typeof __APP_VERSION__ === 'string' ? __APP_VERSION__ : '0.0.0';

function parts(release) {
  const out = [];
  for (const piece of String(release ?? '').split('.')) {
    if (!/^\d+$/.test(piece)) break;
    out.push(Number(piece));
  }
  return out;
}

// Negative, zero or positive as a is older than, the same as or newer than b; a missing
// part counts as 0.
export function compareReleases(a, b) {
  const pa = parts(a), pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0, y = pb[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

// "2.5.3" -> "Tavrin 1.5.3", "2.0.0" -> "Tavrin 1.0".
export function brandVersion(release = APP_VERSION) {
  const p = parts(release);
  if (!p.length) return 'Tavrin';
  if (p[0] > 0) p[0] -= 1;
  if (p.length === 3 && p[2] === 0) p.pop();
  if (p.length === 1) p.push(0);
  return 'Tavrin ' + p.join('.');
}
