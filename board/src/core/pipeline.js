// The change pipeline: every change a controller makes runs through commit().
import { hooks, anyBusy, drawAll } from './hooks.js';
import { state, save, switchBoard as switchTo } from './state.js';

// The values of each strip that EuroScope or a move cares about, noted before a change.
export const NOTED = ['ssr', 'rwy', 'sid', 'hdg', 'calt', 'alt', 'route'];

// The notes are kept from one change to the next and written over, so that a change does not
// make an object for every strip: a note holds only until the next change is noted. A change
// made inside another one notes into a map of its own.
const kept = new Map();
let round = 0, depth = 0;

// The move's fields and NOTED's, written out one by one (kept in step with NOTED): a loop over
// the names costs a keyed store per field, for every strip at every change.
function note(n, s) {
  const d = s.d;
  n.bay = s.bay;
  n.cl = s.fl.cl;
  n.ssr = d.ssr;
  n.rwy = d.rwy;
  n.sid = d.sid;
  n.hdg = d.hdg;
  n.calt = d.calt;
  n.alt = d.alt;
  n.route = d.route;
}

export function noteStrips(notes = kept) {
  round += 1;
  let count = 0;
  for (const s of state.strips) {
    let n = notes.get(s.id);
    if (!n) notes.set(s.id, n = { round: 0 });
    if (n.round !== round) count += 1;
    n.round = round;
    note(n, s);
  }
  if (count !== notes.size) for (const [id, n] of notes) if (n.round !== round) notes.delete(id);
  return notes;
}

const drag = { on: false };
export function setDragging(on) {
  drag.on = !!on;
}

export function idle() {
  return !drag.on && !anyBusy();
}

export function render() {
  hooks.closePick?.();
  drawAll();
}

function run(change, share, toES) {
  depth += 1;
  try {
    const before = noteStrips(depth > 1 ? new Map() : kept);
    const snap = share && hooks.liveSnapshot ? hooks.liveSnapshot() : null;
    const result = change();
    if (toES) hooks.esSend?.(before);
    if (share) hooks.livePublish?.(snap);
    save();
    render();
    return result;
  } finally {
    depth -= 1;
  }
}

// A controller's change: to EuroScope, to the live board (when `share`), saved and redrawn.
export function commit(change, share = true) {
  return run(change, share, true);
}

// A change for this board only: nothing goes to EuroScope.
export function commitLocal(change, share = true) {
  return run(change, share, false);
}

export function switchBoard(mode) {
  return switchTo(mode, render);
}
