// The values one action changed: a snapshot of the board before it and after it, and the
// named values between them. No DOM, no store: the caller queues what comes out.
import { FIELDS, FLAGS, BAYS } from '../core/record.js';
import { skey, shareable, clip } from './content.js';
import { esWatch } from '../link/ingest.js';

export const ES_AGE = 3000;

// The board as the live board sees it: named strips (dropped first, the board's replacing),
// the order of every bay, the flow program lines.
export function snapOf(board) {
  const strips = {};
  for (const s of board.closed ?? []) {
    const k = skey(s);
    if (k) strips[k] = { gone: true, toff: s.d?.toff ?? '' };
  }
  const order = Object.fromEntries(BAYS.map(b => [b, []]));
  for (const s of board.strips ?? []) {
    const k = skey(s);
    if (!k) continue;
    strips[k] = { gone: false, s, bay: s.bay, text: s.text, accepted: s.accepted || '', d: { ...s.d }, fl: { ...s.fl } };
    if (order[s.bay]) order[s.bay].push(k);
  }
  return { icao: board.cfg?.icao, strips, order, tmu: [...(board.cfg?.tmu ?? ['', '', ''])] };
}

export const blankSnap = icao => ({ icao, strips: {}, order: Object.fromEntries(BAYS.map(b => [b, []])), tmu: ['', '', ''] });

// The named values from `before` to `after`: [[name, value], ...], in queue order. `old`
// holds ids of strips left over from the last session, skipped while seeding; `fresh` is
// called with each strip that is new to the live board.
export function diffSnaps(before, after, { seeding = false, old = [], fresh = () => {} } = {}) {
  const out = [];
  const q = (k, v) => out.push([k, v]);
  let leftOver = false;
  for (const [k, a] of Object.entries(after.strips)) {
    const b = before.strips[k];
    if (a.gone) {
      if (b && !b.gone) q(k + '|gone', true);
      const bt = b ? (b.gone ? b.toff : b.d.toff) : undefined;
      if (b && bt !== a.toff) q(k + '|d.toff', clip(a.toff));
      continue;
    }
    if (seeding && old.includes(a.s.id)) { leftOver = true; continue; }
    const isFresh = !b || b.gone;
    const n = out.length;
    if (isFresh) { q(k + '|gone', false); fresh(a.s); }
    if (isFresh || a.bay !== b.bay) q(k + '|bay', a.bay);
    if (a.s.kind === 'memo' && (isFresh || a.text !== b.text)) q(k + '|text', clip(a.text));
    if (!isFresh && a.accepted !== b.accepted) q(k + '|accepted', clip(a.accepted));
    for (const f of FIELDS) {
      const was = isFresh ? a.s.o?.[f] ?? '' : b.d[f];
      if (a.d[f] !== was) q(`${k}|d.${f}`, clip(a.d[f]));
    }
    for (const f of FLAGS) {
      if (isFresh ? a.fl[f] : a.fl[f] !== b.fl[f]) q(`${k}|fl.${f}`, !!a.fl[f]);
    }
    if (out.length > n) q(k + '|make', shareable(a.s));
  }
  for (const [k, b] of Object.entries(before.strips)) if (!b.gone && !after.strips[k]) q(k + '|gone', true);
  for (const bay of BAYS) {
    const a = after.order[bay] ?? [];
    if (a.join() !== (before.order[bay] ?? []).join()) q('o|' + bay, a);
  }
  if (!(seeding && leftOver)) {
    after.tmu.forEach((line, i) => { if (line !== before.tmu[i]) q('t|' + i, clip(line).slice(0, 40)); });
  }
  return out;
}

// What EuroScope changed on linked strips: `before` maps strip ids to esWatch values.
export function esChanges(before, board) {
  const out = [];
  const onBoard = new Set(board.strips.map(s => s.id));
  for (const id of Object.keys(before)) {
    if (onBoard.has(id)) continue;
    const s = (board.closed ?? []).find(x => x.id === id);
    const k = s && skey(s);
    if (k) out.push([k + '|gone', true]);
  }
  for (const s of board.strips) {
    const k = skey(s);
    const w = before[s.id];
    if (!k || !w) continue;
    const now = esWatch(s);
    const n = out.length;
    for (const [f, v] of Object.entries(now)) {
      if (v === w[f]) continue;
      out.push([f === 'bay' ? k + '|bay' : f === 'cl' ? k + '|fl.cl' : `${k}|d.${f}`, f === 'cl' ? v : f === 'bay' ? v : clip(v)]);
    }
    if (out.length > n) out.push([k + '|make', shareable(s)]);
  }
  return out;
}
