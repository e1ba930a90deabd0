// Reading the VATSIM network data feed: plan records from its entries, the feed's update time,
// its controllers, and which of its flights become strips at the board's airport. No DOM.
import { nm } from '../regional/geo.js';

const WAKE = /^[A-Z0-9]+\/([LMHJ])(?:-|$)/;
const SUFFIX = /\/([A-Z])$/;
const FIELD_NM = 8;
const SLOW_KT = 50;

const isRec = x => !!x && typeof x === 'object' && !Array.isArray(x);
// A member as text: numbers written out, anything else that is not text empty.
const txt = x => (typeof x === 'string' ? x : typeof x === 'number' && Number.isFinite(x) ? String(x) : '');

// The flight plan record of a pilot or prefile entry; `eta` as given.
export function fromFeed(callsign, entry, eta = '') {
  const p = isRec(entry?.flight_plan) ? entry.flight_plan : {};
  const aircraft = txt(p.aircraft);
  return {
    callsign: txt(callsign),
    type: txt(p.aircraft_short) || aircraft.split('/')[0],
    wake: WAKE.exec(aircraft)?.[1] ?? '',
    suffix: SUFFIX.exec(txt(p.aircraft_faa))?.[1] ?? '',
    squawk: txt(p.assigned_transponder),
    rules: txt(p.flight_rules) === 'V' ? 'VFR' : 'IFR',
    deptime: txt(p.deptime),
    dep: txt(p.departure),
    dest: txt(p.arrival),
    alt: txt(p.altitude),
    route: txt(p.route),
    remarks: txt(p.remarks),
    eta: txt(eta),
  };
}

// The feed's update time as HH:MM, "?" when it has none.
export function feedTime(feed) {
  const t = feed?.general?.update_timestamp;
  return typeof t === 'string' && /^\d\d:\d\d$/.test(t.slice(11, 16)) ? t.slice(11, 16) : '?';
}

// The feed's controllers as the board lists them: [{ cs, freq }].
export function feedControllers(feed) {
  const list = Array.isArray(feed?.controllers) ? feed.controllers : [];
  return list.filter(c => isRec(c) && txt(c.callsign).trim())
    .map(c => ({ cs: txt(c.callsign).trim().toUpperCase(), freq: txt(c.frequency).trim() }));
}

const utcHHMM = ms => {
  const d = new Date(ms);
  return String(d.getUTCHours()).padStart(2, '0') + String(d.getUTCMinutes()).padStart(2, '0');
};

// A pilot's position and ground speed, or null when any is missing or out of range.
function where(p) {
  const [lat, lon, gs] = [p.latitude, p.longitude, p.groundspeed];
  if (![lat, lon, gs].every(x => typeof x === 'number' && Number.isFinite(x))) return null;
  if (Math.abs(lat) > 90 || Math.abs(lon) > 180 || gs < 0) return null;
  return { lat, lon, gs };
}

// The flights of a feed that belong on the board. `at`: { icao, here: [lat, lon] or null, range
// (NM), prefiles, isLocal(origin), fieldOf(icao) -> [lat, lon] or null, localCs: upper-case
// callsigns that have a LOCAL strip, now }. Gives { online: Set of callsigns, found: [{ kind:
// 'dep' | 'arr' | 'local', plan, pre }] }.
export function feedFlights(feed, at) {
  const online = new Set();
  const found = [];
  const { icao, here } = at;
  const range = Number(at.range) > 0 ? Number(at.range) : 150;
  for (const p of Array.isArray(feed?.pilots) ? feed.pilots : []) {
    if (!isRec(p)) continue;
    const cs = txt(p.callsign).trim();
    if (!cs) continue;
    online.add(cs);
    if (!isRec(p.flight_plan)) continue;
    const dep = txt(p.flight_plan.departure).trim().toUpperCase();
    const dest = txt(p.flight_plan.arrival).trim().toUpperCase();
    const local = at.isLocal(dep);
    if (dep !== icao && dest !== icao && !local) continue;
    const w = where(p);
    if (!w) continue;
    const slow = w.gs < SLOW_KT;
    if (local) {
      const field = at.fieldOf(dep);
      if (slow && (!field || nm(w.lat, w.lon, field[0], field[1]) <= FIELD_NM)) {
        found.push({ kind: 'local', plan: fromFeed(cs, p), pre: false });
        continue;
      }
    }
    if (at.localCs.has(cs.toUpperCase())) continue;
    const dist = here ? nm(w.lat, w.lon, here[0], here[1]) : null;
    if (dep === icao && slow && (dist === null || dist <= FIELD_NM)) {
      found.push({ kind: 'dep', plan: fromFeed(cs, p), pre: false });
    } else if (dest === icao && !slow && (dist === null || dist <= range)) {
      const eta = dist === null || !(w.gs > 0) ? '' : utcHHMM(at.now + (dist / w.gs) * 3600e3);
      found.push({ kind: 'arr', plan: fromFeed(cs, p, eta), pre: false });
    }
  }
  for (const p of Array.isArray(feed?.prefiles) ? feed.prefiles : []) {
    if (!isRec(p)) continue;
    const cs = txt(p.callsign).trim();
    if (!cs || online.has(cs)) continue;
    online.add(cs);
    if (!at.prefiles || !isRec(p.flight_plan)) continue;
    const dep = txt(p.flight_plan.departure).trim().toUpperCase();
    const local = at.isLocal(dep);
    if (dep === icao || local) found.push({ kind: local ? 'local' : 'dep', plan: fromFeed(cs, p), pre: true });
  }
  return { online, found };
}
