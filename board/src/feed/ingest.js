// Taking a feed file into the board: station information, then the strips of its flights, by
// the link's own rules for plans, LOCAL fields and offline marks. Changes only the state.
import { state, blankStrip, fieldsFrom, goneNow } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { voiceTag } from '../core/record.js';
import { dropSamples } from '../core/sample.js';
import { noteCodes } from '../regional/squawk.js';
import { depFreq } from '../regional/freq.js';
import { APT } from '../regional/data/procs.js';
import { localField, dropOldLocal } from '../link/ingest.js';
import { newPlan } from '../link/merge.js';
import { feedFlights, feedControllers, feedTime } from './read.js';

export const NOT_A_FEED = 'that is not a VATSIM data feed';

const aptPos = icao => (Object.hasOwn(APT, icao) ? APT[icao] : null);

// The controllers of the last feed file taken in ([] before one).
export const feedState = { controllers: [] };

// The strips that may already hold a flight of `kind`, by plan callsign.
function byPlan(strips) {
  const by = new Map();
  for (const s of strips) {
    const cs = s.fp?.callsign;
    if (s.kind === 'memo' || !cs) continue;
    const key = s.kind + '|' + cs;
    if (!by.has(key)) by.set(key, s);
  }
  return by;
}

// Takes `feed` in; throws NOT_A_FEED before touching anything when it has no pilots.
// Gives { fresh, changed, time, noPos }.
export function ingestFeed(feed, now = Date.now()) {
  if (!Array.isArray(feed?.pilots)) throw new Error(NOT_A_FEED);
  const cfg = state.cfg;
  const icao = cfg.icao;
  const here = aptPos(icao);

  // The weather concern takes the ATIS letter, altimeter and wind.
  hooks.atisFrom(feed);
  noteCodes(feed);
  const controllers = feedControllers(feed);
  feedState.controllers = controllers;
  const freq = depFreq(controllers, '', icao);
  if (freq) cfg.freq = freq;

  const localCs = new Set();
  for (const s of state.strips) {
    if (s.bay !== 'local') continue;
    for (const cs of [s.fp?.callsign, s.d.cs]) if (cs) localCs.add(String(cs).toUpperCase());
  }
  const { online, found } = feedFlights(feed, {
    icao, here, range: cfg.range, prefiles: !!cfg.prefiles, now, localCs,
    isLocal: origin => localField(origin, controllers), fieldOf: aptPos,
  });

  dropSamples();
  const known = byPlan(state.strips);
  let fresh = 0, changed = 0;
  for (const f of found) {
    const kind = f.kind === 'arr' ? 'arr' : 'dep';
    const dep = f.plan.dep.trim().toUpperCase(), dest = f.plan.dest.trim().toUpperCase();
    const vkey = [f.plan.callsign, kind, dep, dest].join('|');
    const had = known.get(kind + '|' + f.plan.callsign);
    if (had) {
      had.pre = f.pre;
      const waited = had.chg;
      if (newPlan(had, f.plan) && had.chg && had.chg !== waited) changed++;
      continue;
    }
    if (goneNow(vkey, now)) continue;
    const d = fieldsFrom(kind, f.plan);
    if (kind === 'dep') d.freq = depFreq(controllers, dest, icao) || d.freq;
    if (f.kind === 'local') d.rwy = hooks.airports?.[dep]?.dep ?? d.rwy;
    const s = blankStrip(kind, d, {
      bay: f.kind === 'local' ? 'local' : kind === 'arr' ? 'arr' : 'cl',
      vkey, fp: f.plan, voice: voiceTag(d.rmk), pre: f.pre,
    });
    state.strips.push(s);
    known.set(kind + '|' + f.plan.callsign, s);
    fresh++;
  }
  dropOldLocal(controllers);
  for (const s of state.strips) {
    if (s.vkey) s.offline = !online.has(s.fp?.callsign || s.vkey.split('|')[0]);
  }
  return { fresh, changed, time: feedTime(feed), noPos: !here };
}

// What the board says after a feed file.
export function feedSaid(icao, r) {
  return `${icao}: ${r.fresh} new, ${r.changed} changed. Feed ${r.time}Z.`
    + (r.noPos ? ' No position stored for this airport: no range filter or ETA.' : '');
}
