// Traffic on the runway and the hold-short values: which runways strips in GROUND are on,
// which arrivals that blocks, and how a hold-short value is said. Pure rules.
import { up } from '../core/util.js';
import { wakeHere } from './wake.js';

export { hsMoved } from '../bays/flow.js';

const CAT2 = /^CAT2-(\d{2}[LRC]?)$/;
const TRAFFIC_BAYS = ['arr', 'twr', 'rwb'];

export function hsCat2(v) {
  const m = CAT2.exec(up(v).trim());
  return m ? m[1] : '';
}

export const hsOn = v => /^\d/.test(String(v ?? '')) && !hsCat2(v);

export function hsName(v) {
  const r = hsCat2(v);
  if (r) return 'the CAT II hold line, runway ' + r;
  return (/^\d/.test(String(v ?? '')) ? 'runway ' : 'taxiway ') + v;
}

export const hsSay = v => (hsOn(v) ? 'On runway ' + v : 'Hold short of ' + hsName(v));

// Runway values held by strips in GROUND: value -> the first such strip.
export function rwyOccupied(strips) {
  const out = new Map();
  for (const s of strips) {
    const v = String(s.d?.hs ?? '');
    if (s.bay === 'gnd' && hsOn(v) && !out.has(v)) out.set(v, s);
  }
  return out;
}

// The traffic on an arrival's runway: {value, strip} or null. `rwyInUse` stands in for none.
export function rwyTraffic(s, occupied, { icao = '', rwyInUse = '' } = {}) {
  if (s.kind !== 'arr' || !TRAFFIC_BAYS.includes(s.bay) || !wakeHere(s, icao)) return null;
  const rwy = up(s.d.rwy).trim() || up(rwyInUse).trim();
  if (!rwy) return null;
  for (const [value, strip] of occupied) {
    if (strip === s) continue;
    if (value.split('/').map(r => up(r).trim()).includes(rwy)) return { value, strip };
  }
  return null;
}

export function rwyTrafficText(t) {
  if (!t) return '';
  return `Traffic on runway ${t.value}: ${t.strip.d.cs} is on it (GROUND). No landing clearance until it is off`;
}
