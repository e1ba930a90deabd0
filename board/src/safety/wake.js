// Wake turbulence departure intervals: categories, stamps, sources and the holds they put on
// waiting departures. Pure rules over strips; the board is read only through the arguments.
import { up } from '../core/util.js';

export const WAKE_CATS = ['J', 'H', 'M', 'L'];
export const WAKE_NAMES = { J: 'super', H: 'heavy', M: 'medium', L: 'light' };

// Minutes by situation, category ahead and category following (CARs Standard 821.40).
export const WAKE_MIN = {
  same: { J: { H: 2, M: 3, L: 3 }, H: { M: 2, L: 2 }, M: { L: 2 } },
  intxn: { J: { J: 4, H: 4, M: 4, L: 4 }, H: { H: 3, M: 3, L: 3 }, M: { L: 3 } },
  overflown: { J: { J: 4, H: 4, M: 4, L: 4 }, H: { H: 3, M: 3, L: 3 }, M: { L: 3 } },
  crossing: { J: { J: 2, H: 2, M: 3, L: 3 }, H: { H: 2, M: 2, L: 2 }, M: { L: 2 } },
};

export const WAKE_WHY = {
  same: 'same runway',
  intxn: 'departing from an intersection',
  overflown: 'opposite direction or overshoot',
  crossing: 'other runway, needed only if the flight paths cross',
};

export const WAKE_TYPES = {
  J: 'A388',
  H: 'A124 A306 A30B A310 A332 A333 A337 A338 A339 A342 A343 A345 A346 A359 A35K A400 B741 B742 B743 B744 B748 B74S '
    + 'B762 B763 B764 B772 B773 B778 B779 B77L B77W B788 B789 B78X C17 C5M DC10 IL76 IL96 K35R MD11',
  M: 'A19N A20N A21N A318 A319 A320 A321 AT43 AT45 AT46 AT72 AT75 AT76 B37M B38M B39M B712 B732 B733 B734 B735 B736 '
    + 'B737 B738 B739 B752 B753 BCS1 BCS3 C130 C30J CL30 CL35 CL60 CRJ2 CRJ7 CRJ9 CRJX DH8A DH8B DH8C DH8D E135 E145 '
    + 'E170 E190 E195 E290 E295 E75L E75S GLEX GLF4 GLF5 MD82 MD83 MD88 MD90 SF34',
  L: 'B350 BE10 BE20 BE23 BE24 BE33 BE35 BE36 BE55 BE58 BE60 BE76 BE9L BE9T BN2P BN2T C150 C152 C170 C172 C177 C180 '
    + 'C182 C185 C206 C208 C210 C25A C25B C310 C340 C402 C414 C421 C441 C525 DA40 DA42 DA62 DHC2 DHC3 DHC6 DV20 M20P '
    + 'M20T P28A P28B P28R P28T P32R P32T P46T PA18 PA24 PA27 PA28 PA30 PA31 PA32 PA34 PA38 PA44 PA46 PC12 PC6T S22T '
    + 'SR20 SR22 TBM7 TBM8 TBM9',
};
const TYPE_CAT = new Map(Object.entries(WAKE_TYPES).flatMap(([c, list]) => list.split(' ').map(t => [t, c])));

export const WAKE_LONGEST = 4 * 60 * 1000;
export const WAKE_BAYS = ['twr', 'rwb'];
export const WAKE_GROUND = ['cl', 'pst', 'gnd', 'seq', 'twr', 'rwb'];
const UNDO_MS = 60 * 1000;
const NO_INTXN = ['', 'FULL', 'NIL', 'NONE', '-'];

const parts = s => up(s?.d?.type).split('/').map(p => p.trim());
// The aircraft type of a strip: the first part of its type longer than one character.
export const typeOf = s => parts(s).find(p => p.length > 1) ?? '';

export function wakeCat(s) {
  const cat = up(s?.d?.cat).trim();
  if (WAKE_CATS.includes(cat)) return cat;
  const type = typeOf(s);
  if (type === 'A388') return 'J';
  const first = parts(s)[0];
  if (first.length === 1 && WAKE_CATS.includes(first)) return first;
  if (TYPE_CAT.has(type)) return TYPE_CAT.get(type);
  const fp = s?.fp;
  const filed = up(fp?.wake).trim();
  if (fp && WAKE_CATS.includes(filed) && type && type === up(fp.type).trim()) return filed;
  return '';
}

const rwyNumber = r => {
  const m = /^(\d{1,2})[LRC]?$/.exec(up(r).trim());
  return m ? Number(m[1]) : null;
};

// "same", "opposite" or "crossing"; parallel runways count as one.
export function wakeRunways(ahead, behind) {
  const a = rwyNumber(ahead), b = rwyNumber(behind);
  if (a === null || b === null) return 'same';
  const turn = (b - a + 36) % 36;
  return turn === 0 ? 'same' : turn === 18 ? 'opposite' : 'crossing';
}

export const wakeAtIntxn = v => !NO_INTXN.includes(up(v).trim());

export function wakeStamp(s, over, now = Date.now()) {
  return [Math.round(now), up(s.d.rwy).trim(), String(s.d.intxn ?? '').replace(/\|/g, ''), over ? 'O' : 'D'].join('|');
}

// The parts of a strip's stamp, or null for none or one that does not read.
export function wakeRecord(s) {
  const p = String(s?.d?.toff ?? '').split('|');
  if (p.length !== 4 || !/^\d+$/.test(p[0]) || !['D', 'O'].includes(p[3])) return null;
  return { t: Number(p[0]), rwy: p[1], intxn: p[2], over: p[3] === 'O' };
}

// Age in ms of a running timer, or null when none runs; a stamp ahead of this clock is just now.
export function wakeAge(s, now = Date.now()) {
  const r = wakeRecord(s);
  if (!r) return null;
  const age = now - r.t;
  if (age >= WAKE_LONGEST || age <= -WAKE_LONGEST) return null;
  return Math.max(0, age);
}

export function wakeHere(s, icao) {
  const apt = up(s.kind === 'arr' ? s.d.dest : s.d.dept).trim();
  return !apt || apt === up(icao).trim();
}

export function wakeWaiting(s, icao, now) {
  return s.kind === 'dep' && WAKE_BAYS.includes(s.bay) && wakeHere(s, icao) && wakeAge(s, now) === null;
}

// The strips of each bay, in board order.
export function baysOf(strips) {
  const bays = new Map();
  for (const s of strips) {
    if (!bays.has(s.bay)) bays.set(s.bay, []);
    bays.get(s.bay).push(s);
  }
  return bays;
}

// Every strip on the board or dropped, here, whose timer runs.
export function wakeSources(strips, closed, icao, now = Date.now()) {
  const out = [];
  for (const s of [...strips, ...closed]) {
    if (s.kind === 'memo' || !wakeHere(s, icao)) continue;
    const age = wakeAge(s, now);
    if (age === null) continue;
    const r = wakeRecord(s);
    out.push({ s, id: s.id, cs: s.d.cs, rwy: r.rwy, intxn: r.intxn, over: r.over, age, cat: wakeCat(s) });
  }
  return out;
}

// What `ahead` ({rwy, intxn, over, cat}) needs of the follower strip: {sit, min} or null.
export function wakeNeed(ahead, s, cat = wakeCat(s)) {
  if (!ahead.cat) return null;
  const rel = wakeRunways(ahead.rwy, s.d.rwy);
  const mine = String(s.d.intxn ?? '');
  let sit = 'same';
  if (rel === 'crossing') sit = 'crossing';
  else if (rel === 'opposite' || ahead.over) sit = 'overflown';
  else if (wakeAtIntxn(mine) && up(mine).trim() !== up(ahead.intxn).trim()) sit = 'intxn';
  const min = WAKE_MIN[sit][ahead.cat]?.[cat || 'L'];
  return min ? { sit, min } : null;
}

const leadOf = x => ({ id: x.id, cs: x.cs, cat: x.cat });

// What a waiting departure still owes: {sit, min, left, gone, lead} or null.
// `strips` is the board in order (or `bays`, bay -> its strips in order, worked out once for
// many calls); `front` is where the next to depart sits ("top"/"bottom").
export function wakeHold(s, sources, { strips = [], bays = null, icao = '', front = 'top', now = Date.now() } = {}) {
  if (!wakeWaiting(s, icao, now)) return null;
  const cat = wakeCat(s);
  let cross = null, other = null;
  for (const src of sources) {
    if (src.s === s || (src.cs && src.cs === s.d.cs)) continue;
    const need = wakeNeed(src, s, cat);
    if (!need) continue;
    const left = need.min * 60000 - src.age;
    if (left <= 0) continue;
    const h = { ...need, left, gone: true, lead: leadOf(src) };
    if (need.sit === 'crossing') {
      if (!cross || left > cross.left) cross = h;
    } else if (!other || left > other.left) other = h;
  }
  if (other) return other;
  const bay = bays?.get(s.bay) ?? strips.filter(x => x.bay === s.bay);
  const i = bay.indexOf(s);
  const ahead = front === 'bottom' ? bay.slice(i + 1) : bay.slice(0, i).reverse();
  const lead = ahead.find(x => wakeWaiting(x, icao, now) && wakeRunways(x.d.rwy, s.d.rwy) !== 'crossing');
  if (lead) {
    const need = wakeNeed({ rwy: lead.d.rwy, intxn: lead.d.intxn, over: false, cat: wakeCat(lead) }, s, cat);
    if (need) return { ...need, left: need.min * 60000, gone: false, lead: { id: lead.id, cs: lead.d.cs, cat: wakeCat(lead) } };
  }
  return cross;
}

export const holdRed = h => !!h && h.sit !== 'crossing';

// Whole seconds left, rounded up, as m:ss.
export function clock(ms, roundUp = true) {
  const secs = Math.max(0, roundUp ? Math.ceil(ms / 1000) : Math.floor(ms / 1000));
  return Math.floor(secs / 60) + ':' + String(secs % 60).padStart(2, '0');
}

export function wakeText(h) {
  if (!h) return '';
  const name = WAKE_NAMES[h.lead.cat] ?? 'unknown';
  return `${h.min} min behind ${h.lead.cs} (${name}), ${WAKE_WHY[h.sit]}. `
    + (h.gone ? clock(h.left) + ' to run.' : 'It has not gone yet.');
}

// The timer rule of a controller's move from `from` into the strip's bay; changes the strip.
export function wakeMoved(s, from, now = Date.now()) {
  if (s.kind !== 'dep') return;
  const to = s.bay;
  if (to === 'air' && WAKE_GROUND.includes(from) && wakeAge(s, now) === null) s.d.toff = wakeStamp(s, false, now);
  else if (from === 'air' && WAKE_GROUND.includes(to)) {
    const r = wakeRecord(s);
    if (r && now - r.t < UNDO_MS && wakeAge(s, now) !== null) s.d.toff = '';
  }
}
