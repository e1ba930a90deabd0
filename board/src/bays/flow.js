// Moving strips: ▶, drops, the dropped list and where a dragged strip lands. Changes only
// the state; callers run these inside commit(). No DOM.
import { state, goneNow } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { CLOSED_MAX } from '../core/record.js';
import { isRwyBay, rwyBay } from './bays.js';

const DEP_PATH = ['cl', 'pst', 'gnd', 'seq', 'RWY', 'air'];
const ARR_PATH = ['arr', 'RWY', 'gnd'];

export function moveTo(strip, bay, beforeId) {
  const i = state.strips.indexOf(strip);
  if (i >= 0) state.strips.splice(i, 1);
  strip.bay = bay;
  const j = beforeId ? state.strips.findIndex(s => s.id === beforeId) : -1;
  if (j >= 0) state.strips.splice(j, 0, strip);
  else state.strips.push(strip);
}

// After a move: AIRBORNE loses the hold-short point; off the runway bays ends a go-around.
export function hsMoved(strip) {
  if (strip.bay === 'air') strip.d.hs = '';
  if (!isRwyBay(strip.bay)) strip.fl.ga = false;
}

// The wake timer and hold-short rules of a move from `from` to the strip's bay.
export function afterMove(strip, from) {
  hsMoved(strip);
  hooks.wakeMoved?.(strip, from);
}

export function drop(strip) {
  if (strip.vkey) state.gone[strip.vkey] = { t: Date.now(), link: hooks.linkToken() };
  const i = state.strips.indexOf(strip);
  if (i >= 0) state.strips.splice(i, 1);
  if (strip.kind !== 'memo') {
    state.closed.unshift(strip);
    if (state.closed.length > CLOSED_MAX) state.closed.length = CLOSED_MAX;
  }
}

// The bay ▶ sends the strip to, or "" when it leaves the board.
export function nextBay(strip) {
  const bay = strip.bay;
  if (bay === 'local') return '';
  if (strip.kind === 'arr' && strip.fl.ga && isRwyBay(bay)) return 'air';
  const path = strip.kind === 'arr' ? ARR_PATH : DEP_PATH;
  const at = isRwyBay(bay) ? 'RWY' : bay === 'pdc' ? 'cl' : bay;
  const i = path.indexOf(at);
  if (i === path.length - 1) return '';
  const next = i < 0 ? path[0] : path[i + 1];
  return next === 'RWY' ? rwyBay(strip) : next;
}

export function advance(strip) {
  const from = strip.bay;
  const to = nextBay(strip);
  if (!to) return drop(strip);
  moveTo(strip, to);
  afterMove(strip, from);
}

export function restore(strip) {
  const i = state.closed.indexOf(strip);
  if (i < 0) return;
  state.closed.splice(i, 1);
  if (strip.vkey) delete state.gone[strip.vkey];
  state.strips.push(strip);
}

export function marksHolding() {
  return Object.keys(state.gone).filter(k => goneNow(k)).length;
}

// Where a dragged strip lands among `rows` ({id, top, bottom} of a bay's strips, top to
// bottom) with the pointer at height y: before the first strip, not counting the dragged
// one, whose middle is below y, else at the end.
export function dropSpotOf(rows, y, id) {
  const others = rows.filter(r => r.id !== id);
  const hit = others.find(r => (r.top + r.bottom) / 2 > y);
  if (hit) return { before: hit.id, mark: hit.id, after: false };
  return { before: null, mark: others.length ? others[others.length - 1].id : null, after: true };
}

// Whether landing at `spot` in `bay` leaves the strip where it already is.
export function samePlace(strip, bay, spot) {
  if (strip.bay !== bay) return false;
  const list = state.strips.filter(s => s.bay === bay);
  const i = list.indexOf(strip);
  const nextId = list[i + 1]?.id ?? null;
  return spot.before ? spot.before === nextId : nextId === null;
}
