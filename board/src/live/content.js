// What a strip and the top bar become on the live board, and how a received value is made
// safe before the board takes it. No DOM, no store: the exchange does the effects.
import { FIELDS, FLAGS, FP_KEYS, BAYS, APREQ_BAY, cleanStrip, opsDefaults } from '../core/record.js';
import { isRecord, uid } from '../core/util.js';
import { SKEY } from './protocol.js';

export const TEXT_MAX = 1000;
// Flight plan members that travel; `fromES` goes beside them as a boolean.
export const FP_SHARED = FP_KEYS.filter(k => k !== 'fromES');

// Any text with its control-character runs made one space, cut to TEXT_MAX; anything else empty.
export function clip(v) {
  return typeof v === 'string' ? v.replace(/[\x00-\x1f\x7f]+/g, ' ').slice(0, TEXT_MAX) : '';
}

export function pickText(obj, keys) {
  const src = isRecord(obj) ? obj : {};
  return Object.fromEntries(keys.map(k => [k, clip(src[k])]));
}

// A strip's name on the live board, or '' when it is never shared.
export function skey(s) {
  if (!s || s.sample) return '';
  let k = '';
  if (s.kind === 'memo') k = 'M:' + s.id;
  else if (s.fp && (s.kind === 'dep' || s.kind === 'arr')) {
    const dep = typeof s.fp.dep === 'string' ? s.fp.dep : '';
    k = `F:${s.kind}:${s.fp.callsign}:${dep}`;
  }
  return SKEY.test(k) ? k : '';
}

// The make record: enough of a strip for a board that lacks it to make it.
export function shareable(s) {
  return {
    kind: s.kind,
    bay: s.bay,
    d: pickText(s.d, FIELDS),
    o: pickText(s.o, FIELDS),
    fl: Object.fromEntries(FLAGS.map(f => [f, !!s.fl?.[f]])),
    text: clip(s.text),
    voice: s.voice,
    pre: !!s.pre,
    tracked: !!s.vkey,
    fp: s.kind === 'memo' || !s.fp ? null : { ...pickText(s.fp, FP_SHARED), fromES: !!s.fp.fromES },
  };
}

// A strip made from a received make record, or null when the record is not the strip its
// name says.
export function fromShared(name, rec, newId = uid) {
  if (!isRecord(rec) || typeof name !== 'string') return null;
  const memo = name.startsWith('M:');
  if (memo ? rec.kind !== 'memo' : (rec.kind !== 'dep' && rec.kind !== 'arr') || !isRecord(rec.fp)) return null;
  const fp = memo ? null : { ...pickText(rec.fp, FP_SHARED), fromES: rec.fp.fromES === true };
  const bayOk = BAYS.includes(rec.bay) || (memo && rec.bay === APREQ_BAY);
  if (!bayOk) return null;
  const fl = isRecord(rec.fl) ? Object.fromEntries(FLAGS.map(f => [f, rec.fl[f] === true])) : {};
  const s = cleanStrip({
    id: memo ? name.slice(2) : newId(),
    kind: rec.kind,
    bay: rec.bay,
    d: pickText(rec.d, FIELDS),
    o: pickText(rec.o, FIELDS),
    fl,
    text: clip(rec.text),
    voice: clip(rec.voice).slice(0, 4),
    fp,
    pre: rec.pre === true,
    vkey: !memo && rec.tracked === true ? [fp.callsign, rec.kind, fp.dep, fp.dest].join('|') : '',
  });
  return skey(s) === name ? s : null;
}

// A received runway: upper case, letters and digits only, at most 4; '' for anything else.
export function rwyName(v) {
  return typeof v === 'string' ? v.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 4) : '';
}

// Airport codes from any text: 3 or 4 letters or digits, first of each kept, at most 30.
export function cleanFlowApts(text) {
  const seen = [];
  for (const p of String(text ?? '').toUpperCase().split(/[^A-Z0-9]+/)) {
    if (/^[A-Z0-9]{3,4}$/.test(p) && !seen.includes(p)) seen.push(p);
    if (seen.length === 30) break;
  }
  return seen.join(' ');
}

// The airport status as it is shared.
export function opsShared(ops) {
  const o = isRecord(ops) ? ops : {};
  return {
    sp: o.sp, gs: o.gs, hs: o.hs, cat2: o.cat2, mode: o.mode,
    wx: { ...(o.wx ?? {}) },
    rsc: JSON.parse(JSON.stringify(o.rsc ?? {})),
    fa: o.fa || '',
  };
}

const SP = ['2.5', '3', '4', '5', '6', '8', '10'];
const RSC_CODE = ['1', '2', '3', '4', '5', '6'];
const pick = (v, allowed, dflt) => (allowed.includes(String(v)) && (typeof v === 'string' || typeof v === 'number') ? String(v) : dflt);

// A received airport status made safe, or null when it is not a record; `fa` keeps the
// board's own list unless a text came.
export function cleanOps(rec, keepFa = '') {
  if (!isRecord(rec)) return null;
  const out = opsDefaults();
  out.sp = pick(rec.sp, SP, out.sp);
  out.gs = pick(rec.gs, ['ok', 'us'], out.gs);
  out.hs = typeof rec.hs === 'string' ? clip(rec.hs.slice(0, 8)) : '';
  out.cat2 = pick(rec.cat2, ['na', 'avbl', 'use'], out.cat2);
  out.mode = pick(rec.mode, ['auto', 'DAY', 'NIGHT'], out.mode);
  if (isRecord(rec.wx)) {
    for (const [k, v] of Object.entries(rec.wx)) if (/^[A-Z0-9]{4}$/.test(k) && (v === 'VFR' || v === 'IFR')) out.wx[k] = v;
  }
  if (isRecord(rec.rsc)) {
    for (const [k, v] of Object.entries(rec.rsc)) {
      if (/^[A-Z0-9/]{1,12}$/.test(k) && Array.isArray(v) && v.length === 3) out.rsc[k] = v.map(x => (RSC_CODE.includes(x) ? x : ''));
    }
  }
  out.fa = typeof rec.fa === 'string' ? cleanFlowApts(rec.fa) : keepFa;
  return out;
}

// A bay's strips re-ordered among the places they hold by the received list of names;
// strips not named keep their order after the named ones. Returns the new list of strips.
export function applyOrder(strips, bay, list, nameOf = skey) {
  if (!BAYS.includes(bay) || !Array.isArray(list)) return strips;
  const rank = new Map();
  list.forEach((n, i) => { if (typeof n === 'string' && !rank.has(n)) rank.set(n, i); });
  const places = [];
  const inBay = [];
  strips.forEach((s, i) => { if (s.bay === bay) { places.push(i); inBay.push(s); } });
  const at = s => (rank.has(nameOf(s)) ? rank.get(nameOf(s)) : Infinity);
  const sorted = inBay.map((s, i) => [s, i]).sort((a, b) => at(a[0]) - at(b[0]) || a[1] - b[1]).map(x => x[0]);
  const out = strips.slice();
  places.forEach((p, i) => { out[p] = sorted[i]; });
  return out;
}

// A value name's strip part: everything before its last "|".
export const headOf = name => name.slice(0, Math.max(0, name.lastIndexOf('|')));

// Joining a room others already have up: the strips that stay are those the room knows, or
// that this board sent first or is still sending. `names` are value names.
export function keepOnJoin(strips, storeNames, sentNames, outboxNames) {
  const known = new Set([...storeNames, ...sentNames, ...outboxNames].map(headOf));
  const keep = [];
  const drop = [];
  for (const s of strips) {
    const k = skey(s);
    (k && known.has(k) ? keep : drop).push(s);
  }
  return { keep, drop };
}

export function joinedText(room, n) {
  return n === 1
    ? `Sync: joined the shared board for ${room}. 1 strip only on this board was cleared.`
    : `Sync: joined the shared board for ${room}. ${n} strips only on this board were cleared.`;
}
