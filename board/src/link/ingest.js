// Taking a snapshot's flights into the board: new strips, linked strips kept in step, strips
// gone offline. Changes only the state; the caller saves and redraws.
import { state, blankStrip, fieldsFrom, goneNow, forgetGone } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { voiceTag } from '../core/record.js';
import { dropSamples } from '../core/sample.js';
import { LOCAL_HOME } from '../bays/bays.js';
import { drop } from '../bays/flow.js';
import { NOTED } from '../core/pipeline.js';
import { posOf } from '../live/positions.js';
import { rwyAuthority } from '../live/runways.js';
import { depFreq } from '../regional/freq.js';
import { nm } from '../regional/geo.js';
import { APT } from '../regional/data/procs.js';
import { cleanFlight, flightCs, flightApt, planFromES } from './look.js';
import { mergeES, newPlan } from './merge.js';

export const LOCAL_APTS = ['CYAV'];
// The strip fields that go both ways between the board and EuroScope.
export const SYNCED = NOTED;
const FIELD_NM = 8;
const LIVE_AFTER_MS = 5000;

const aptPos = icao => (Object.hasOwn(APT, icao) ? APT[icao] : null);

// Whether an origin is a LOCAL field now: on the CYWG board, while no controller holds a
// position at the field (an observer or an ATIS is not a position).
export function localField(origin, controllers = []) {
  if (state.cfg.icao !== LOCAL_HOME || !LOCAL_APTS.includes(origin)) return false;
  return !controllers.some(c => {
    const p = posOf(c?.cs, '');
    return p.rank > 0 && p.icao === origin;
  });
}

// On the ground at a field: slow, and near it (or the field's position is unknown).
export function atField(origin, lat, lon, gs) {
  if (!(gs < 50)) return false;
  const p = aptPos(origin);
  return !p || nm(lat, lon, p[0], p[1]) <= FIELD_NM;
}

// The LOCAL strips the board made for a field that is no longer a LOCAL field; whether any went.
export function dropOldLocal(controllers = []) {
  let any = false;
  for (const s of state.strips.filter(x => x.bay === 'local' && x.vkey)) {
    if (!localField(s.vkey.split('|')[2] ?? '', controllers)) {
      drop(s);
      any = true;
    }
  }
  return any;
}

// EuroScope's active runways become the runways in use, unless the live board decides them
// for this board; a board that may set runways shares the ones that changed. Whether any did.
function followRunways(runways) {
  const list = (Array.isArray(runways) ? runways : []).filter(r => r && typeof r.name === 'string' && r.name.trim());
  const cfg = state.cfg;
  const changed = [];
  if (cfg.follow) {
    for (const key of ['dep', 'arr']) {
      const active = list.filter(r => r[key] === true).map(r => r.name.trim().toUpperCase());
      if (active.length && !active.includes(String(cfg[key] ?? '').toUpperCase()) && !hooks.rwyHeld(key)) {
        cfg[key] = active[0];
        changed.push(key);
      }
    }
  }
  if (changed.length && rwyAuthority()) hooks.shareCfg(changed);
  if (!hooks.airports?.[cfg.icao] && list.length) {
    const rwys = [...new Set(list.map(r => r.name.trim().toUpperCase()))].join(',');
    if (cfg.rwys !== rwys) {
      cfg.rwys = rwys;
      changed.push('rwys');
    }
  }
  return changed.length > 0;
}

// What the live board watches on a linked strip, to publish what EuroScope changed.
export function esWatch(s) {
  const w = { bay: s.bay, cl: s.fl.cl, toff: s.d.toff, hs: s.d.hs };
  for (const k of SYNCED) w[k] = s.d[k];
  return w;
}

// The kind of strip a flight gets, or "" for none.
function kindOf(f, dist, controllers, local) {
  const cfg = state.cfg;
  const othersTrack = !!f.tracker && !f.mine;
  const prefiled = !f.pos && cfg.esWaiting && !othersTrack && f.ground !== 'DEPA';
  if (local && ((f.pos && atField(f.origin, f.lat, f.lon, f.gs)) || prefiled)) return 'local';
  if (f.origin === cfg.icao && f.pos && f.gs < 50 && (dist === null || dist <= FIELD_NM)) return 'dep';
  const range = Number(cfg.range) > 0 ? Number(cfg.range) : 150;
  if (f.dest === cfg.icao && f.pos && f.gs >= 50 && (dist === null || dist <= range)) return 'arr';
  if (f.origin === cfg.icao && prefiled) return 'dep';
  return '';
}

// The strips that may belong to a callsign: by their plan's callsign, and in LOCAL by their own.
function index(strips) {
  const by = new Map();
  const add = (cs, s) => {
    if (!cs) return;
    if (!by.has(cs)) by.set(cs, []);
    if (!by.get(cs).includes(s)) by.get(cs).push(s);
  };
  for (const s of strips) {
    if (s.kind === 'memo') continue;
    add(s.fp?.callsign, s);
    if (s.bay === 'local') add(s.fp?.callsign || s.d.cs, s);
  }
  return { get: cs => by.get(cs) ?? [], has: cs => by.has(cs), add };
}

function stripsOf(f, known) {
  return known.get(f.cs).filter(s => state.strips.includes(s) && (
    (s.fp?.callsign === f.cs && s.fp?.dep === f.origin) || (s.bay === 'local' && (s.fp?.callsign || s.d.cs) === f.cs)));
}

function newStrip(f, kind, controllers, me, now) {
  const k = kind === 'arr' ? 'arr' : 'dep';
  const plan = planFromES(k, f, aptPos(state.cfg.icao), now);
  const d = fieldsFrom(k, plan);
  d.rwy = (k === 'arr' ? f.arrRwy : f.depRwy)
    || (kind === 'local' ? hooks.airports?.[f.origin]?.dep ?? '' : '') || d.rwy;
  if (k === 'dep') d.freq = depFreq(controllers, f.dest, state.cfg.icao) || d.freq;
  const s = blankStrip(k, d, {
    bay: kind === 'local' ? 'local' : k === 'arr' ? 'arr' : 'cl',
    vkey: [f.cs, k, f.origin, f.dest].join('|'),
    fp: plan,
    voice: voiceTag(d.rmk),
  });
  state.strips.push(s);
  mergeES(s, f, me);
  return s;
}

// Takes a snapshot's flights in. `data`: the snapshot; `linkedAt`: when the link came up.
// Returns whether the board changed.
export function ingestES(data, now = Date.now(), linkedAt = 0) {
  let dirty = dropSamples();
  // Only once the first snapshots have settled, so linking up publishes nothing.
  const watched = hooks.liveOn() && now - linkedAt > LIVE_AFTER_MS
    ? new Map(state.strips.filter(s => s.es).map(s => [s.id, esWatch(s)])) : null;
  const controllers = (Array.isArray(data?.controllers) ? data.controllers : []).filter(c => c && typeof c === 'object');
  const me = String(data?.me ?? '');
  const cfg = state.cfg;
  if (followRunways(data?.runways)) dirty = true;
  const freq = depFreq(controllers, '', cfg.icao);
  if (freq && cfg.freq !== freq) {
    cfg.freq = freq;
    dirty = true;
  }
  const here = aptPos(cfg.icao);
  const known = index(state.strips);
  const seenCs = new Set();
  for (const raw of Array.isArray(data?.flights) ? data.flights : []) {
    const cs = flightCs(raw);
    if (!cs) continue;
    seenCs.add(cs);
    // A flight without strips that neither leaves nor reaches this airport or a LOCAL field
    // can give no strip: it is not read further.
    const origin = flightApt(raw, 'origin');
    if (!known.has(cs) && origin !== cfg.icao && flightApt(raw, 'dest') !== cfg.icao && !LOCAL_APTS.includes(origin)) continue;
    const f = cleanFlight(raw);
    const dist = f.pos && here ? nm(f.lat, f.lon, here[0], here[1]) : null;
    const kind = kindOf(f, dist, controllers, localField(f.origin, controllers));
    const mine = stripsOf(f, known);
    for (const s of mine) {
      const linked = !!s.es;
      const plan = planFromES(s.kind, f, here, now);
      if (newPlan(s, plan)) dirty = true;
      if (!linked && s.fp && s.fp.engine !== f.engine) {
        s.fp.engine = f.engine;
        dirty = true;
      }
      const filedEtd = s.d.etd === s.o.etd;
      if (mergeES(s, f, me)) dirty = true;
      // The ETA of this look, also while a changed plan waits as FPL CHG.
      if (s.kind === 'arr' && filedEtd && plan.eta && s.d.etd !== plan.eta) {
        s.d.etd = plan.eta;
        s.o.etd = plan.eta;
        dirty = true;
      }
    }
    if (mine.length || !kind) continue;
    const vkey = [f.cs, kind === 'arr' ? 'arr' : 'dep', f.origin, f.dest].join('|');
    if (goneNow(vkey, now)) continue;
    known.add(f.cs, newStrip(f, kind, controllers, me, now));
    dirty = true;
  }
  if (dropOldLocal(controllers)) dirty = true;
  for (const s of state.strips) {
    if (!s.vkey) continue;
    const offline = !seenCs.has(s.fp?.callsign || s.vkey.split('|')[0]);
    if (s.offline !== offline) {
      s.offline = offline;
      dirty = true;
    }
  }
  const marks = Object.keys(state.gone).length;
  forgetGone(seenCs, now);
  if (Object.keys(state.gone).length !== marks) dirty = true;
  if (watched) hooks.syncFromES(watched);
  return dirty;
}
