// The board's wake and runway-traffic marks, worked out for one moment: which strips are
// held, by whom, and who is on the wake list. Reads the board state; no DOM.
import { state, rwyList } from '../core/state.js';
import { wakeSources, wakeHold, wakeAge, wakeCat, wakeWaiting, holdRed, baysOf, WAKE_BAYS } from './wake.js';
import { rwyOccupied, rwyTraffic } from './runway.js';

const LIST_MS = 3 * 60 * 1000;

const opts = now => ({ strips: state.strips, icao: state.cfg.icao, front: state.cfg.wakeFront === 'bottom' ? 'bottom' : 'top', now });

export function sourcesNow(now = Date.now()) {
  return wakeSources(state.strips, state.closed, state.cfg.icao, now);
}

export function holdOf(s, now = Date.now(), sources = sourcesNow(now)) {
  return wakeHold(s, sources, opts(now));
}

// A departure in a runway bay with a red hold may not be cleared or moved to AIRBORNE.
export function wakeBlock(s, now = Date.now()) {
  return s.kind === 'dep' && WAKE_BAYS.includes(s.bay) && holdRed(holdOf(s, now));
}

export function trafficOf(s, occupied = rwyOccupied(state.strips)) {
  return rwyTraffic(s, occupied, { icao: state.cfg.icao, rwyInUse: state.cfg.arr || rwyList()[0] || '' });
}

// Every strip's mark: id -> {traffic} | {hold} | {nocat}; and the wake list entries.
export function marksAt(now = Date.now()) {
  const sources = sourcesNow(now);
  const occupied = rwyOccupied(state.strips);
  const marks = new Map();
  const leads = new Set();
  const o = { ...opts(now), bays: baysOf(state.strips) };
  for (const s of state.strips) {
    if (s.kind === 'memo') continue;
    const traffic = s.kind === 'arr' ? trafficOf(s, occupied) : null;
    if (traffic) {
      marks.set(s.id, { traffic });
      continue;
    }
    const hold = s.kind === 'dep' ? wakeHold(s, sources, o) : null;
    if (hold) {
      marks.set(s.id, { hold });
      leads.add(hold.lead.id);
    } else if (s.kind === 'dep' && wakeWaiting(s, state.cfg.icao, now) && !wakeCat(s)) marks.set(s.id, { nocat: true });
  }
  const list = sources.filter(src => {
    if (src.cat === 'J') return true;
    if (src.cat === 'H' || !src.cat) return src.age < LIST_MS;
    if (src.cat === 'M') return src.age < LIST_MS && leads.has(src.id);
    return false;
  });
  return { marks, list };
}

export const running = (s, now = Date.now()) => wakeAge(s, now) !== null;
