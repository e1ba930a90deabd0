// Squawk codes: the codes in use anywhere and a free one from the station's range.
import { hooks } from '../core/hooks.js';

// Exactly four octal digits.
export const isSquawk = (text) => /^[0-7]{4}$/.test(text);
const SPECIAL = new Set(['7500', '7600', '7700', '7777']);

// Codes seen on the VATSIM network in the last feed.
let network = new Set();

const codeOf = (x) => {
  const s = String(x ?? '').trim();
  return isSquawk(s) ? s : '';
};

// Notes every pilot's transponder and assigned code and every prefiled plan's assigned code.
export function noteCodes(feed) {
  const seen = new Set();
  const add = (x) => { const c = codeOf(x); if (c) seen.add(c); };
  for (const p of Array.isArray(feed?.pilots) ? feed.pilots : []) {
    if (!p || typeof p !== 'object') continue;
    add(p.transponder);
    add(p.flight_plan?.assigned_transponder);
  }
  for (const p of Array.isArray(feed?.prefiles) ? feed.prefiles : []) add(p?.flight_plan?.assigned_transponder);
  network = seen;
  return seen;
}

// Every strip's squawk, EuroScope's assigned and live squawks, and the network's codes.
export function codesInUse() {
  const used = new Set(network);
  const add = (x) => { const c = codeOf(x); if (c) used.add(c); };
  for (const s of hooks.boardStrips() || []) add(s?.d?.ssr);
  const es = hooks.esLook();
  for (const f of Array.isArray(es?.flights) ? es.flights : []) { add(f?.squawk); add(f?.squawkLive); }
  return used;
}

// A free code from sqFrom..sqTo (octal), never ending in 00, never special, never in use;
// "" when none is left.
export function randomSquawk(range = hooks.boardCfg(), used = codesInUse(), random = Math.random) {
  const from = codeOf(range?.sqFrom), to = codeOf(range?.sqTo);
  if (!from || !to) return '';
  const free = [];
  for (let n = parseInt(from, 8); n <= Math.min(parseInt(to, 8), 0o7777); n++) {
    const c = n.toString(8).padStart(4, '0');
    if (c.endsWith('00') || SPECIAL.has(c) || used.has(c)) continue;
    free.push(c);
  }
  if (!free.length) return '';
  return free[Math.min(free.length - 1, Math.floor(random() * free.length))];
}
