// The SETUP form's rules: what each choice fills in, and reading the form on SAVE. No DOM.
import { AIRPORTS, CTR_SQUAWK } from '../regional/data/airports.js';
import { isSquawk } from '../regional/squawk.js';
import { stationFrom } from '../core/record.js';

export const OTHER = '';

export const inTable = icao => Object.hasOwn(AIRPORTS, icao);

// The position keys offered for an airport.
export function positionsOf(icao) {
  return inTable(icao) ? [...Object.keys(AIRPORTS[icao].positions), 'CTR'] : ['TWR', 'CTR'];
}

export const positionLabel = key => String(key).replace('_', ' ');

// What choosing (or typing) an airport puts into the form. `boardIcao` is the board's airport;
// null members are left as they are.
export function fillFor(icao, posKey, boardIcao) {
  const other = icao !== boardIcao;
  const positions = positionsOf(icao);
  if (!inTable(icao)) {
    const position = positions.includes(posKey) ? posKey : 'TWR';
    const blank = other ? '' : null;
    return { airport: OTHER, positions, position, rwys: blank, dep: blank, arr: blank, freq: blank, atis: blank,
      sqFrom: null, sqTo: null };
  }
  const d = stationFrom(AIRPORTS, icao, posKey, CTR_SQUAWK);
  return { airport: icao, positions, position: d.position, rwys: d.rwys, dep: d.dep, arr: d.arr,
    freq: other ? '' : null, atis: other ? '' : null, sqFrom: d.sqFrom, sqTo: d.sqTo };
}

// The squawk range a chosen position brings (CTR: Winnipeg Centre's), or null.
export function positionSquawks(icao, posKey) {
  if (posKey === 'CTR') return { ...CTR_SQUAWK };
  const p = inTable(icao) && Object.hasOwn(AIRPORTS[icao].positions, posKey) ? AIRPORTS[icao].positions[posKey] : null;
  return p ? { sqFrom: p.sqFrom, sqTo: p.sqTo } : null;
}

// Inbound range: the number typed, at least 10; 150 when not a number or 0.
export function rangeOf(text) {
  const n = Number(String(text ?? '').trim());
  if (!Number.isFinite(n) || n === 0) return 150;
  return Math.max(10, Math.round(n));
}

// Reads the boxes (upper case, trimmed). Gives { ok: false, focus, why } for the first box that
// is wrong, else { ok: true, values }.
export function readSetup(raw) {
  const v = {};
  for (const [k, x] of Object.entries(raw)) v[k] = typeof x === 'string' ? x.trim().toUpperCase() : x;
  if (!/^[A-Z0-9]{4}$/.test(v.icao)) return { ok: false, focus: 'icao', why: 'Station: type the 4-character ICAO code.' };
  if (!isSquawk(v.sqFrom)) return { ok: false, focus: 'sqFrom', why: 'Squawk from: 4 octal digits (0-7).' };
  if (!isSquawk(v.sqTo)) return { ok: false, focus: 'sqTo', why: 'Squawk to: 4 octal digits (0-7).' };
  if (parseInt(v.sqFrom, 8) > parseInt(v.sqTo, 8)) {
    return { ok: false, focus: 'sqFrom', why: 'Squawk from must not be above squawk to.' };
  }
  return {
    ok: true,
    values: {
      icao: v.icao, position: v.position || 'TWR', rwys: v.rwys, dep: v.dep, arr: v.arr, freq: v.freq,
      atis: v.atis.slice(0, 1), range: rangeOf(v.range), sqFrom: v.sqFrom, sqTo: v.sqTo,
      follow: !!raw.follow, prefiles: !!raw.prefiles, esWaiting: !!raw.esWaiting,
      wakeFront: v.wakeFront === 'BOTTOM' ? 'bottom' : 'top',
      layout: v.layout === 'FULL' ? 'full' : 'position',
      osk: v.osk === 'ALWAYS' ? 'always' : v.osk === 'OFF' ? 'off' : 'touch',
    },
  };
}
