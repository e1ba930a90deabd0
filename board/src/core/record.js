// The strip record and the board state: what they hold, and how anything loaded is made
// well-formed. No DOM here.
import { uid, up, isRecord } from './util.js';

export const BAYS = ['arr', 'twr', 'rwb', 'air', 'gnd', 'cl', 'info', 'local', 'pdc', 'seq', 'pst'];
export const APREQ_BAY = 'apreq';

export const FIELDS = ['cs', 'dest', 'dept', 'type', 'cat', 'sid', 'rwy', 'ssr', 'freq', 'etd', 'flow', 'alt', 'calt',
  'atis', 'fpui', 'twr', 'gate', 'reg', 'intxn', 'route', 'iv', 'msg', 'rmk', 'hdg', 'toff', 'hs', 'pdc', 'fls', 'flrq',
  'area', 'fac', 'tfrom', 'tto', 'by'];
export const FLAGS = ['cl', 'fr', 'ice', 'sp1', 'new', 'mark', 'ho', 'to', 'ga', 'fnew'];
export const FP_KEYS = ['callsign', 'type', 'wake', 'suffix', 'engine', 'squawk', 'rules', 'deptime', 'dep', 'dest', 'alt',
  'route', 'remarks', 'eta', 'fromES'];
export const KINDS = ['dep', 'arr', 'memo'];

export const GONE_MAX = 12 * 3600 * 1000;
export const GONE_ABSENT = 5 * 60 * 1000;
export const CLOSED_MAX = 40;

export function opsDefaults() {
  return { sp: '4', gs: 'ok', hs: '', cat2: 'na', mode: 'auto', wx: {}, rsc: {}, fa: '' };
}

export function cfgDefaults() {
  return {
    icao: 'CYWG', position: 'TWR', rwys: '13,31,18,36', dep: '36', arr: '36', sqFrom: '4701', sqTo: '4747', freq: '',
    atis: '', range: 150, prefiles: false, esWaiting: true, follow: true, wakeFront: 'top', tmu: ['', '', ''],
    ops: opsDefaults(),
  };
}

export function defaults() {
  return { cfg: cfgDefaults(), strips: [], closed: [], gone: {}, ese: {} };
}

// The station part of the settings for an airport and position, from the airport table.
// `airports` maps ICAO -> {rwys: [..], dep, arr, positions: {KEY: {freq, sqFrom, sqTo}}};
// `ctr` is the Centre's range {sqFrom, sqTo}, for positions without a range of their own.
export function stationFrom(airports, icao, posKey, ctr) {
  const apt = airports?.[icao];
  if (!apt) return { icao, position: posKey || 'TWR' };
  const keys = Object.keys(apt.positions ?? {});
  const position = keys.includes(posKey) || posKey === 'CTR' ? posKey : keys.includes('TWR') ? 'TWR' : keys[0] ?? 'TWR';
  const p = apt.positions?.[position];
  const sq = p?.sqFrom ? [p.sqFrom, p.sqTo] : [ctr?.sqFrom ?? '', ctr?.sqTo ?? ''];
  const rwys = Array.isArray(apt.rwys) ? apt.rwys.join(',') : String(apt.rwys ?? '');
  return { icao, position, rwys, dep: apt.dep, arr: apt.arr, sqFrom: sq[0], sqTo: sq[1] };
}

// Altitude text in hundreds of feet: FL340 -> 340, A050 -> 50, 16000 -> 160, 0 -> "".
export function fmtAlt(text) {
  const t = up(text).replace(/[, ]/g, '');
  const lvl = /^(?:FL|F|A)(\d{2,3})$/.exec(t);
  if (lvl) return String(Number(lvl[1]));
  if (!/^\d+$/.test(t)) return t;
  const n = Number(t);
  if (n === 0) return '';
  return String(n >= 1000 ? Math.round(n / 100) : n);
}

export function voiceTag(remarks) {
  const r = up(remarks);
  if (r.includes('/T/')) return 'TEXT';
  if (r.includes('/R/')) return 'RCV';
  return '';
}

export function emptyFields() {
  return Object.fromEntries(FIELDS.map(f => [f, '']));
}

// The strip fields for a filed plan, with the runway and frequency from the settings.
export function fieldsFor(kind, fp, cfg) {
  const p = fp ?? {};
  const d = emptyFields();
  const t = x => String(x ?? '').trim();
  d.cs = up(t(p.callsign));
  d.dest = up(t(p.dest));
  d.dept = up(t(p.dep));
  d.type = [p.wake, p.type, p.suffix].map(x => up(t(x))).filter(Boolean).join('/');
  d.rwy = kind === 'arr' ? t(cfg.arr) : t(cfg.dep);
  const sq = t(p.squawk);
  d.ssr = sq && sq !== '0000' ? sq : '';
  d.freq = kind === 'arr' ? '' : t(cfg.freq);
  if (kind === 'arr') d.etd = t(p.eta);
  else {
    const dt = t(p.deptime);
    d.etd = dt && dt !== '0' ? dt.padStart(4, '0') : '';
  }
  d.alt = fmtAlt(p.alt);
  d.route = up(t(p.route));
  d.rmk = up(t(p.remarks));
  d.iv = up(t(p.rules)) === 'VFR' ? 'V' : 'I';
  d.msg = 'FPL';
  const reg = /REG\/([A-Z0-9-]+)/i.exec(String(p.remarks ?? ''));
  d.reg = reg ? up(reg[1]).replace(/-/g, '') : '';
  return d;
}

function textFields(raw) {
  const src = isRecord(raw) ? raw : {};
  return Object.fromEntries(FIELDS.map(f => [f, src[f] == null ? '' : String(src[f])]));
}

const str = x => (x == null ? '' : String(x));

// Members cleanStrip gives back when a strip has none: the saved text leaves these values out.
const ABSENT = {
  text: '', voice: '', vkey: '', fp: null, chg: null, es: null, esErr: '', offline: false, pre: false, sample: false, accepted: '',
};

function without(rec, absent) {
  const out = {};
  for (const k of Object.keys(rec)) if (rec[k] !== absent) out[k] = rec[k];
  return out;
}

// A strip's saved JSON: every member whose value cleanStrip would give back anyway (empty fields,
// flags off, no plan) left out, so loading it gives the strip it was, in a third of the text.
export function savedStripText(s) {
  if (!isRecord(s) || Object.getPrototypeOf(s) !== Object.prototype || typeof s.toJSON === 'function') return JSON.stringify(s) ?? 'null';
  const out = {};
  for (const k of Object.keys(s)) {
    const v = s[k];
    if (k === 'd' || k === 'o') out[k] = isRecord(v) ? without(v, '') : v;
    else if (k === 'fl') out[k] = isRecord(v) ? without(v, false) : v;
    else if (!Object.hasOwn(ABSENT, k) || v !== ABSENT[k]) out[k] = v;
  }
  return JSON.stringify(out);
}

// A well-formed strip from anything; members not listed are dropped.
export function cleanStrip(raw) {
  const r = isRecord(raw) ? raw : {};
  const kind = KINDS.includes(r.kind) ? r.kind : 'dep';
  const fl = isRecord(r.fl) ? r.fl : {};
  return {
    id: typeof r.id === 'string' && /^[a-z0-9]+$/.test(r.id) ? r.id : uid(),
    bay: BAYS.includes(r.bay) || (r.bay === APREQ_BAY && kind === 'memo') ? r.bay : 'cl',
    kind,
    d: textFields(r.d),
    o: textFields(r.o),
    fl: Object.fromEntries(FLAGS.map(f => [f, !!fl[f]])),
    text: str(r.text),
    voice: str(r.voice),
    vkey: str(r.vkey),
    fp: r.fp ?? null,
    chg: r.chg ?? null,
    es: isRecord(r.es) ? r.es : null,
    esErr: str(r.esErr),
    offline: !!r.offline,
    pre: !!r.pre,
    sample: !!r.sample,
    accepted: str(r.accepted),
  };
}

// A loaded board made well-formed; null when it has no strips array (use a new board).
export function cleanBoard(raw) {
  if (!isRecord(raw) || !Array.isArray(raw.strips)) return null;
  const base = defaults();
  const cfg = { ...base.cfg, ...(isRecord(raw.cfg) ? raw.cfg : {}) };
  if (!Array.isArray(cfg.tmu)) cfg.tmu = ['', '', ''];
  cfg.ops = { ...opsDefaults(), ...(isRecord(cfg.ops) ? cfg.ops : {}) };
  if (!isRecord(cfg.ops.wx)) cfg.ops.wx = {};
  // A repeated id (a damaged save) gets a new one, so no strip hides another.
  const ids = new Set();
  const unique = s => {
    while (ids.has(s.id)) s.id = uid();
    ids.add(s.id);
    return s;
  };
  return {
    cfg,
    strips: raw.strips.filter(Boolean).map(cleanStrip).map(unique),
    closed: (Array.isArray(raw.closed) ? raw.closed : []).filter(Boolean).map(cleanStrip).map(unique),
    gone: isRecord(raw.gone) ? raw.gone : {},
    ese: isRecord(raw.ese) ? raw.ese : {},
  };
}

// `clean` of the board: always a board, a new one when the saved one is unusable.
export function clean(raw) {
  return cleanBoard(raw) ?? defaults();
}

// A saved board's text; null for none or text that is not JSON.
export function parseBoard(text) {
  if (typeof text !== 'string' || !text) return null;
  try {
    return cleanBoard(JSON.parse(text));
  } catch {
    return null;
  }
}

// Whether a drop mark still holds, on a page with the bridge token `link` ("" when none).
export function markHolds(mark, link, now) {
  if (!mark) return false;
  if (mark === true) return !link;
  if (!isRecord(mark)) return false;
  if (!(now - Number(mark.t) <= GONE_MAX)) return false;
  return link ? mark.link === link : !mark.link;
}

// Tidies drop marks against one flight list; `seen` is callsign -> last-seen time.
export function tidyMarks(gone, seen, callsigns, link, now) {
  for (const [vkey, mark] of Object.entries(gone)) {
    if (!markHolds(mark, link, now)) {
      delete gone[vkey];
      continue;
    }
    const cs = vkey.split('|')[0];
    if (callsigns.has(cs) || !(cs in seen)) seen[cs] = now;
    else if (now - seen[cs] > GONE_ABSENT) delete gone[vkey];
  }
  // A callsign left without marks starts afresh when it is dropped again.
  const marked = new Set(Object.keys(gone).map(k => k.split('|')[0]));
  for (const cs of Object.keys(seen)) if (!marked.has(cs)) delete seen[cs];
}
