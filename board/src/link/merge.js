// Taking EuroScope's state into one strip: only what EuroScope changed since the last look,
// and the moves its ground state and the flight itself call for. Changes only the state.
import { state, fieldsFrom } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { fmtAlt } from '../core/record.js';
import { status } from '../core/status.js';
import { rwyBay } from '../bays/bays.js';
import { moveTo, hsMoved, drop } from '../bays/flow.js';
import { posOf, POS_RANK } from '../live/positions.js';
import { esState, plainRoute } from './look.js';

const EMPTY = { ssr: '', rwy: '', sid: '', hdg: '', calt: '', alt: '', route: '', cl: false, ground: '', air: false };
const TO_PST = ['cl', 'pdc'];
const TO_GND = ['cl', 'pdc', 'pst'];
const TO_RWY = ['cl', 'pdc', 'pst', 'gnd', 'seq'];
const TO_AIR = ['cl', 'pdc', 'pst', 'gnd', 'seq', 'twr', 'rwb'];
const WAKE_LOW = 2000;

// EuroScope's moves: to the bottom of the bay, with the hold-short and go-around rules;
// nothing is sent back.
function move(s, bay) {
  moveTo(s, bay);
  hsMoved(s);
}

// The runway when EuroScope's route names none: the flight's own, else the runway in use.
function rwyFallback(s, f) {
  const own = s.kind === 'arr' ? f.arrRwy : f.depRwy;
  if (own) return own;
  if (s.bay === 'local') return hooks.airports?.[f.origin]?.dep ?? '';
  return String((s.kind === 'arr' ? state.cfg.arr : state.cfg.dep) ?? '');
}

// A shallow record compare: the same members with the same values.
export function sameRecord(a, b) {
  if (!a || !b) return a === b;
  const keys = Object.keys(b);
  return keys.length === Object.keys(a).length && keys.every(k => a[k] === b[k]);
}

// `me`: this controller's login (for "who has the tag"). Returns whether the strip changed.
export function mergeES(s, f, me = '') {
  const last = s.es ?? EMPTY;
  const cur = esState(s.kind, f, s.es);
  const changed = k => cur[k] !== (last[k] ?? EMPTY[k]);
  let touched = !sameRecord(s.es, cur);
  const put = (o, k, v) => {
    if (o[k] === v) return;
    o[k] = v;
    touched = true;
  };
  if (changed('route') && plainRoute(cur.route) === plainRoute(s.d.route)) {
    put(s.d, 'route', cur.route);
    put(s.o, 'route', cur.route);
  }
  for (const k of ['ssr', 'sid', 'hdg', 'calt']) if (changed(k)) put(s.d, k, cur[k]);
  if (changed('rwy')) put(s.d, 'rwy', cur.rwy || rwyFallback(s, f));
  if (changed('alt') && cur.alt) put(s.d, 'alt', cur.alt);
  if (changed('cl')) put(s.fl, 'cl', cur.cl);
  s.es = cur;
  if (s.kind !== 'dep') return touched;
  const bay = s.bay;
  if (changed('ground')) {
    const g = cur.ground;
    if ((g === 'ST-UP' || g === 'PUSH') && TO_PST.includes(s.bay)) move(s, 'pst');
    else if (g === 'TAXI' && TO_GND.includes(s.bay)) move(s, 'gnd');
    else if (g === 'DEPA' && TO_RWY.includes(s.bay)) move(s, rwyBay(s));
  }
  if (cur.air && !last.air && TO_AIR.includes(s.bay)) {
    move(s, 'air');
    // Seen still low after take-off: its wake timer starts now, unless one runs already.
    if (f.alt < cur.base + WAKE_LOW && !hooks.wakeRunning(s)) hooks.wakeStart(s, false);
  }
  if (s.bay === 'air') {
    const holder = f.mine ? me : f.tracker;
    const pos = posOf(holder, state.cfg.icao);
    if (holder && pos.rank > POS_RANK.TWR) {
      drop(s);
      status(`${s.d.cs || f.cs} left AIRBORNE: ${pos.cs || pos.type} has the tag.`);
      return true;
    }
  }
  return touched || s.bay !== bay;
}

// A plan's signature: what makes two plans the same flight plan for the strip (the editor's FPL CHG too).
export const sig = p => [p.type, p.rules, p.dep, p.dest, fmtAlt(p.alt), plainRoute(p.route)].map(x => String(x ?? '')).join('|');

// A plan from EuroScope for a strip: taken, taken silently, or waiting as a change (FPL CHG).
// Returns whether the strip changed.
export function newPlan(s, plan) {
  const was = { fp: s.fp, chg: s.chg };
  if (s.fp && sameRecord(s.fp, plan)) s.chg = null;
  else if (!s.fp || sig(s.fp) === sig(plan)) {
    s.fp = plan;
    s.chg = null;
  } else {
    const d = fieldsFrom(s.kind, plan);
    const same = ['type', 'dest', 'dept', 'alt'].every(k => d[k] === s.d[k]) && plainRoute(d.route) === plainRoute(s.d.route);
    if (same) {
      s.fp = plan;
      s.chg = null;
    } else s.chg = plan;
  }
  return !sameRecord(was.fp, s.fp) || !sameRecord(was.chg, s.chg);
}
