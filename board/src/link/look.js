// What EuroScope holds for a flight, as the board reads it: the strip's last look, the plan
// and the plain route. Pure functions, no DOM.
import { up } from '../core/util.js';
import { nm } from '../regional/geo.js';

const RWY_WORD = /^([A-Z0-9]+)\/(\d{2}[LRC]?)$/;
const RWY_END = /\/\d{2}[LRC]?$/;
const PROC = /^[A-Z]{3,6}\d(?:[A-Z]|X[A-Z0-9]+)?$/;
const APT_CODE = /^[A-Z]{4}$/;
const SPEED_LEVEL = /^[NMK]\d{3,4}[FASM]\d{3,4}$/;

const text = x => (x == null ? '' : String(x));
const num = x => (Number.isFinite(Number(x)) ? Number(x) : 0);

// A snapshot flight's callsign as the board matches it; "" for anything that is not a flight.
// Exact, as EuroScope and the plug-in match callsigns: "twn100" is not TWN100.
export function flightCs(raw) {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return '';
  return text(raw.cs).trim();
}

// A snapshot flight's airport member (origin, dest) as the board compares it.
export const flightApt = (raw, k) => up(text(raw[k]).trim());

// A flight from a snapshot with every member of the right type; null when it has no callsign.
export function cleanFlight(raw) {
  const cs = flightCs(raw);
  if (!cs) return null;
  const t = k => text(raw[k]).trim();
  const n = k => num(raw[k]);
  // One literal, so every flight has the same shape.
  return {
    cs, origin: up(t('origin')), dest: up(t('dest')), rules: t('rules'), type: t('type'), wtc: t('wtc'), engine: t('engine'),
    cap: t('cap'), route: t('route'), remarks: t('remarks'), etd: t('etd'), sid: t('sid'), star: t('star'),
    depRwy: t('depRwy'), arrRwy: t('arrRwy'), squawk: t('squawk'), squawkLive: t('squawkLive'), ground: t('ground'),
    tracker: up(t('tracker')), tas: n('tas'), rfl: n('rfl'), cfl: n('cfl'), final: n('final'), hdg: n('hdg'),
    lat: n('lat'), lon: n('lon'), alt: n('alt'), gs: n('gs'),
    clearance: raw.clearance === true, mine: raw.mine === true, pos: raw.pos === true,
  };
}

// Runway and procedure from a route word such as "KARIS3/36" or "CYWG/18".
export function procWord(word, apt) {
  const m = RWY_WORD.exec(up(word));
  if (!m) return { rwy: '', sid: '' };
  return { rwy: m[2], sid: m[1] === up(apt) ? '' : m[1] };
}

// The strip's `es` record for a flight; `last` is the previous record (for `base`).
export function esState(kind, f, last = null) {
  const route = up(f.route);
  const words = route.split(/\s+/).filter(Boolean);
  const arr = kind === 'arr';
  const p = procWord((arr ? words[words.length - 1] : words[0]) ?? '', arr ? f.dest : f.origin);
  const sq = text(f.squawk);
  const hundreds = n => String(Math.round(n / 100));
  const slow = f.pos && f.gs < 40;
  const base = slow ? f.alt : last && Number.isFinite(last.base) ? last.base : null;
  return {
    ssr: sq && sq !== '0000' ? sq : '',
    rwy: p.rwy,
    sid: p.sid,
    hdg: f.hdg > 0 ? String(Math.round(f.hdg)).padStart(3, '0') : '',
    calt: f.cfl === 1 ? 'ILS' : f.cfl === 2 ? 'VIS' : f.cfl > 0 ? hundreds(f.cfl) : '',
    alt: f.final > 0 ? hundreds(f.final) : f.rfl > 0 ? hundreds(f.rfl) : '',
    route,
    cl: !!f.clearance,
    ground: text(f.ground),
    base,
    air: !!(f.pos && f.gs >= 60 && base !== null && f.alt > base + 200),
  };
}

function utcHHMM(ms) {
  const d = new Date(ms);
  return String(d.getUTCHours()).padStart(2, '0') + String(d.getUTCMinutes()).padStart(2, '0');
}

// The flight plan of a flight; `apt` is the board airport's [lat, lon] or null.
export function planFromES(kind, f, apt, now = Date.now()) {
  let eta = '';
  if (kind === 'arr' && f.pos && f.gs >= 50 && Array.isArray(apt)) {
    eta = utcHHMM(now + (nm(f.lat, f.lon, apt[0], apt[1]) / f.gs) * 3600e3);
  }
  return {
    fromES: true, callsign: f.cs, type: f.type, wake: f.wtc, suffix: f.cap, engine: f.engine, squawk: f.squawk,
    rules: f.rules === 'V' ? 'VFR' : 'IFR', deptime: f.etd, dep: f.origin, dest: f.dest,
    alt: f.rfl > 0 ? String(f.rfl) : '', route: f.route, remarks: f.remarks, eta,
  };
}

// The route without its leading and trailing procedure, runway and airport words.
export function plainRoute(route) {
  const words = up(route).split(/[\s.]+/).filter(Boolean);
  const edge = w => RWY_END.test(w) || PROC.test(w) || APT_CODE.test(w);
  while (words.length && (edge(words[0]) || SPEED_LEVEL.test(words[0]))) words.shift();
  while (words.length && edge(words[words.length - 1])) words.pop();
  return words.join(' ');
}
