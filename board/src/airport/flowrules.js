// The flow rules: FMP logins, flow times, the airports that need one, which departures are
// held for one, the FLOW box's look and NOC APREQ times. Pure: no DOM, no state writes.
import { APREQ_BAY } from '../core/record.js';

export { APREQ_BAY };
export const FMP_CS = /^WPG(?:_[A-Z0-9]{1,3})?_FMP$/;
export const FMP_NAME = 'WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...)';
export const FLOW_BAYS = [['req', 'REQ FLOW'], ['sent', 'REQUEST SENT'], ['appr', 'APPROVED TIME']];
export const FLOW_WARN = 'Flow time: four digits, HHMM in UTC (for example 1430).';
const HELD_FROM = ['cl', 'pdc'], HELD_TO = ['pst', 'gnd'];

export const isFmpLogin = cs => typeof cs === 'string' && FMP_CS.test(cs);
export const flowOk = t => typeof t === 'string' && /^([01]\d|2[0-3])[0-5]\d$/.test(t);

export function cleanFlowApts(text) {
  const out = [];
  for (const p of String(text ?? '').toUpperCase().split(/[^A-Z0-9]+/)) {
    if (p.length >= 3 && p.length <= 4 && !out.includes(p)) out.push(p);
    if (out.length === 30) break;
  }
  return out.join(' ');
}
export const flowApts = ops => cleanFlowApts(ops?.fa).split(' ').filter(Boolean);

const dest = s => String(s.d.dest ?? '').trim().toUpperCase();
export const flowNeeded = (s, ops) => s.kind === 'dep' && !!dest(s) && flowApts(ops).includes(dest(s));
export const flowAsked = s => !!s.d.flow || ['req', 'sent', 'appr'].includes(s.d.fls);
export const flowHeldRule = (s, to, ops) => flowNeeded(s, ops) && !flowAsked(s) && HELD_FROM.includes(s.bay) && HELD_TO.includes(to);
export const flowStopText = s => `${s.d.cs}: ${dest(s)} needs a flow time. Request one from FMP before push/start.`;

// The FLOW box of a departure strip: {text, cls, tip}, or null.
export function flowBox(s, ops) {
  if (s.kind !== 'dep') return null;
  const d = s.d;
  if (!flowAsked(s) && flowNeeded(s, ops) && HELD_FROM.includes(s.bay)) {
    return { text: 'FLOW REQ', cls: 'need', tip: `${dest(s)} needs a flow time: request one from FMP before push/start` };
  }
  if (d.fls === 'req') return { text: `RQ ${d.flrq}`, cls: 'req', tip: `Flow time ${d.flrq} requested: waiting for FMP. Tap to change` };
  if (d.fls === 'sent') return { text: `SNT ${d.flrq}`, cls: 'sent', tip: `Flow time ${d.flrq}: FMP has sent the request. Tap to change` };
  if (d.flow) {
    return s.fl.fnew ? { text: `FLW ${d.flow}`, cls: 'appr new', tip: `New flow time ${d.flow} from FMP. Tap to acknowledge` }
      : { text: `FLW ${d.flow}`, cls: 'appr', tip: `Approved flow time ${d.flow}. Tap to ask for a new one` };
  }
  if (s.bay === 'air') return null;
  return { text: 'FLOW', cls: '', tip: 'Request a flow time from FMP' };
}

// The flight editor's FLOW button: {text, tone, tip}, or null when nothing is asked or needed;
// tone "red", "amber", "green" or "need" (a red border).
export function editorFlow(s, ops) {
  const d = s.d;
  if (s.kind !== 'dep') return null;
  if (d.fls === 'req') return { text: `RQ ${d.flrq}`, tone: 'red', tip: `Flow time ${d.flrq} requested: waiting for FMP. Tap to change` };
  if (d.fls === 'sent') return { text: `SNT ${d.flrq}`, tone: 'amber', tip: `Flow time ${d.flrq}: FMP has sent the request. Tap to change` };
  if (d.flow) return { text: d.flow, tone: 'green', tip: `Approved flow time ${d.flow}. Tap to ask for a new one` };
  if (flowNeeded(s, ops)) return { text: 'REQD', tone: 'need', tip: 'Request a flow time from FMP' };
  return null;
}

// The fields a confirmed pad writes: a station's request, or the FMP's approval.
export function flowRequest(s, time) {
  return { d: { flrq: time, fls: 'req', flow: '' }, fl: { fnew: false } };
}
export function flowApprove(s, time) {
  return { d: { flow: time, fls: 'appr' }, fl: { fnew: time !== s.d.flow ? true : !!s.fl.fnew } };
}

// The UTC time as HHMM.
export const utcHHMM = now => new Date(now).toISOString().slice(11, 16).replace(':', '');

// An APREQ is active from its start (included) to its end (excluded), across midnight UTC too.
export function apreqActive(f, now) {
  if (!flowOk(f.tfrom) || !flowOk(f.tto)) return false;
  const t = utcHHMM(now);
  return f.tfrom < f.tto ? t >= f.tfrom && t < f.tto : t >= f.tfrom || t < f.tto;
}
export const apreqMine = (s, login) => !s.d.by || s.d.by === login;

// The new APREQ dialog's fields checked in order: {error} or {fields}.
export function apreqFields(raw) {
  const one = x => String(x ?? '').toUpperCase().trim();
  const area = one(raw.area).replace(/\s+/g, ' ').slice(0, 24), fac = one(raw.fac).replace(/\s+/g, ' ').slice(0, 24);
  const tfrom = one(raw.tfrom), tto = one(raw.tto);
  if (!area) return { error: 'NOC APREQ: enter the affected aerodrome or sector.' };
  if (!fac) return { error: 'NOC APREQ: enter the facility the request is from.' };
  if (!flowOk(tfrom)) return { error: 'NOC APREQ: the "From" time must be HHMM (0000 to 2359).' };
  if (!flowOk(tto)) return { error: 'NOC APREQ: the "To" time must be HHMM (0000 to 2359).' };
  if (tfrom === tto) return { error: 'NOC APREQ: the time range needs a different From and To.' };
  // eslint-disable-next-line no-control-regex
  const text = one(raw.text).replace(/[\u0000-\u001f\u007f]/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 300);
  return { fields: { area, fac, tfrom, tto, text } };
}

// The APREQ bay's order: by start ("9999" when missing), then by area.
export const apreqOrder = list => [...list].sort((a, b) => (a.d.tfrom || '9999').localeCompare(b.d.tfrom || '9999')
  || String(a.d.area).localeCompare(String(b.d.area)));
