// The flight editor's rules: the working copy, what differs, the amber rule, the changed-plan
// banner, accepting a changed plan and the notes line. No DOM.
import { up } from '../core/util.js';
import { voiceTag } from '../core/record.js';

// The flags the editor's keys toggle.
export const EDIT_FLAGS = ['fr', 'ice', 'sp1', 'new', 'mark', 'cl'];
// A changed plan's fields an unedited strip takes.
export const PLAN_FIELDS = ['type', 'dest', 'dept', 'alt', 'route', 'iv', 'rmk', 'etd', 'reg'];
const BANNER_FIELDS = ['type', 'dest', 'alt', 'route'];

const norm = x => up(String(x ?? '').trim());

export function workCopy(strip) {
  return { d: { ...strip.d }, fl: { ...strip.fl }, touched: new Set() };
}

export function touch(w, field, value) {
  w.d[field] = up(value);
  w.touched.add(field);
}

// Amber: the filed value is set and the working copy's differs from it.
export function amber(strip, w, field) {
  const filed = norm(strip.o[field]);
  return filed !== '' && norm(w.d[field]) !== filed;
}

// What saving writes back: touched fields that differ from the strip, and changed flags.
export function editorChanges(strip, w) {
  const fields = {}, flags = {};
  for (const f of w.touched) if (norm(w.d[f]) !== String(strip.d[f] ?? '')) fields[f] = norm(w.d[f]);
  for (const k of EDIT_FLAGS) if (!!w.fl[k] !== !!strip.fl[k]) flags[k] = !!w.fl[k];
  return { fields, flags, any: Object.keys(fields).length + Object.keys(flags).length > 0 };
}

export function applyChanges(strip, ch) {
  Object.assign(strip.d, ch.fields);
  Object.assign(strip.fl, ch.flags);
}

// The banner's list of what a waiting plan changes; `fresh` is the strip fields of that plan.
export function planChangeText(strip, fresh) {
  const parts = BANNER_FIELDS.filter(k => fresh[k] !== strip.o[k]).map(k => k.toUpperCase() + ' ' + fresh[k]);
  return parts.length ? parts.join(' · ') : 'details updated';
}

// Takes the waiting plan: a field the controller has not edited takes the new value; the
// filed value becomes the new one either way. `fresh` is the strip fields of that plan.
export function takePlan(strip, fresh) {
  for (const k of PLAN_FIELDS) {
    if (strip.d[k] === strip.o[k]) strip.d[k] = fresh[k];
    strip.o[k] = fresh[k];
  }
  strip.voice = voiceTag(fresh.rmk);
  strip.fp = strip.chg;
  strip.chg = null;
}

// The notes line's pieces. `sug` the suggestion {name, why, notes}, `title` its spoken name;
// `hs` the hold-short phrase or ""; `wake` {cat, name}; `owed` the wake text or "".
export function notesLine({ kind, sug, title, hs, wake, owed }) {
  const out = [];
  if (sug?.name) out.push(`Suggested ${kind === 'arr' ? 'STAR' : 'SID'}: ${title} (${sug.why})`);
  for (const n of sug?.notes ?? []) out.push(n);
  if (hs) out.push(hs);
  out.push(wake?.cat ? 'Wake category: ' + wake.name : 'Wake category unknown: put J, H, M or L in CAT');
  if (owed) out.push('Wake turbulence: ' + owed);
  return out.join(' · ');
}

// Texts the editor refuses on save: [field, why], or null.
export function refusal(w) {
  const calt = norm(w.d.calt);
  if (w.touched.has('calt') && calt && !/^\d+$/.test(calt) && calt !== 'ILS' && calt !== 'VIS') {
    return ['calt', 'CLR ALT takes hundreds of feet, ILS or VIS.'];
  }
  const ssr = norm(w.d.ssr);
  if (w.touched.has('ssr') && ssr && !/^[0-7]{4}$/.test(ssr)) return ['ssr', 'SSR takes a squawk of 4 octal digits (0-7).'];
  return null;
}
