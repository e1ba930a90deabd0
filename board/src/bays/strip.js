// A strip as drawn: its cells, tags and tooltips. Builds markup text only; every value
// goes through esc().
import { esc } from '../core/util.js';
import { hooks } from '../core/hooks.js';
import { state, rwyList } from '../core/state.js';
import { isRwyBay } from './bays.js';
import { shortProc, isNight } from '../regional/names.js';

const HS_BAYS = ['cl', 'pdc', 'pst', 'gnd'];
const NO_INTXN = ['', 'FULL', 'NIL', 'NONE', '-'];

export function prefixOf(cs) {
  const m = /^([A-Z]{3})\d/.exec(String(cs ?? ''));
  return m ? m[1] : '';
}

// M/B738/L shows B738/M; a type without a single-letter first part shows its first part.
export function shortType(type) {
  const parts = String(type ?? '').split('/');
  return parts.length > 1 && parts[0].length === 1 ? parts[1] + '/' + parts[0] : parts[0];
}

export function hasHsCell(s) {
  return HS_BAYS.includes(s.bay) || (!!s.d.hs && s.bay !== 'air');
}

// The tags in the info cell: a departure shows the last one present, an arrival the last two.
export function stripTags(s) {
  const t = [];
  if (s.es?.ground) t.push([String(s.es.ground), '']);
  if (s.fl.fr) t.push(['FR', '']);
  if (s.fl.sp1) t.push(['SP1', '']);
  if (s.voice) t.push([s.voice, '']);
  if (s.pre) t.push(['PRE', '']);
  if (s.d.pdc) t.push(['PDC ' + s.d.pdc, 'pdc']);
  if (s.chg) t.push(['FPL CHG', 'red']);
  if (s.offline) t.push(['OFFLINE', 'red']);
  if (s.esErr) t.push(['ES FAIL', 'red']);
  return t.slice(s.kind === 'arr' ? -2 : -1);
}

const cell = (cls, act, inner, title) =>
  `<div class="c ${cls}"${act ? ` data-act="${act}"` : ''}${title ? ` title="${esc(title)}"` : ''}>${inner}</div>`;

function rwyCell(s) {
  const rwy = s.d.rwy;
  if (s.bay === 'pst' && s.kind === 'dep') {
    const g = s.es?.ground ?? '';
    const word = g === 'PUSH' ? 'PUSH' : g === 'ST-UP' ? 'STUP' : 'STUP?';
    return cell('rwy ps' + (g === 'PUSH' ? ' go' : ''), 'ps',
      `<b>${esc(rwy || '-')}</b><i>${word}</i>`,
      `EuroScope: ${g || 'no ground state'}. Tap to choose STUP or PUSH`);
  }
  if (isRwyBay(s.bay)) {
    if (s.kind === 'arr' && s.fl.ga) {
      return cell('rwy rc ga', 'rc', `<b>${esc(rwy)}</b><i>GO ARND</i>`,
        `Going around, runway ${rwy || '?'}. Tap when it is sorted out`);
    }
    const arr = s.kind === 'arr';
    const done = arr ? s.fl.cl : s.fl.to;
    const word = (done ? '✓' : '') + (arr ? 'LAND' : 'T/O');
    let tip = arr ? (done ? 'Cleared to land. Tap: going around' : 'Tap: cleared to land')
      : (done ? 'Cleared for take-off' : 'Tap: cleared for take-off');
    tip += ' runway ' + rwy;
    if (!arr && done) tip += '. Tap again to cancel';
    return cell('rwy rc' + (done ? ' ok' : ''), 'rc', `<b>${esc(rwy)}</b><i>${word}</i>`, tip);
  }
  const under = s.d.intxn || s.d.gate || 'RWY';
  return cell('rwy', 'rwy', `<b>${esc(rwy)}</b><i>${esc(under)}</i>`, '');
}

function hsCell(s) {
  const hs = s.d.hs;
  if (!hs && s.kind === 'dep' && !NO_INTXN.includes(String(s.d.intxn).toUpperCase())) {
    const tip = `Intersection departure from ${s.d.intxn}${s.d.rwy ? ', runway ' + s.d.rwy : ''}. Tap to change`;
    return cell('hs int', 'hs', `<b>INT</b><i>${esc(s.d.intxn)}</i>`, tip);
  }
  if (hs) {
    const info = hooks.holdShort?.(s) ?? { cat2: false, phrase: 'Hold short of ' + hs };
    const onRwy = info.on ?? rwyList().includes(String(hs).toUpperCase());
    const top = info.cat2 ? 'CAT2' : onRwy ? 'ON' : 'HS';
    const under = info.cat2 ? s.d.rwy : hs;
    return cell('hs set', 'hs', `<b>${top}</b><i>${esc(under)}</i>`, info.phrase + '. Tap to change');
  }
  return cell('hs open', 'hs', '<b>CL</b>', 'Hold short point: open the map');
}

function procCell(s) {
  const label = s.kind === 'arr' ? 'STAR' : 'SID';
  if (s.d.sid) {
    return cell('proc', 'proc', `<small>${label}</small><b>${esc(shortProc(s.d.sid))}</b>`, hooks.procTitle(s.d.sid));
  }
  const sug = hooks.suggest(s)?.name ?? '';
  return cell('proc', 'proc', `<small>${label}</small><em>${esc(shortProc(sug))}</em>`,
    sug ? 'Suggested: ' + hooks.procTitle(sug) : '');
}

// A strip's markup in its parts: the opening tag and each cell's markup, so that a redraw can
// replace only the cells that changed.
export function stripParts(s) {
  const id = esc(s.id);
  if (s.kind === 'memo') {
    return { open: `<div class="strip memo" data-id="${id}">`, cells: [`<span class="mtext">${esc(String(s.text).toUpperCase())}</span>`,
      '<button class="mx" data-act="x" title="Remove">✕</button>'] };
  }
  const d = s.d;
  const hs = hasHsCell(s);
  const cls = ['strip', s.kind === 'arr' ? 'arr' : 'dep', hs ? 'wide' : ''];
  if (s.fl.ho) cls.push('ho');
  if (s.fl.fnew) cls.push('fnew');
  const flags = (s.fl.cl ? '<span title="Clearance">✓</span>' : '') + (s.fl.ice ? '<span title="De-ice">❄︎</span>' : '')
    + (s.fl.new ? '<span title="New pilot">☺︎</span>' : '');
  const tags = stripTags(s).map(([t, c]) => `<span class="tag ${c}">${esc(t)}</span>`).join('');
  const pill = s.kind === 'dep' ? hooks.flowPill(s) ?? '' : '';
  const cells = [
    cell('pre', 'flag', esc(prefixOf(d.cs))),
    cell('apt', 'ed', esc(s.kind === 'arr' ? d.dept : d.dest)),
    cell('cs' + (s.fl.mark ? ' mark' : ''), 'ed', `<b>${esc(d.cs)}</b><i>${esc(shortType(d.type))} ${esc(d.ssr)}</i>`),
    cell('flags', 'flag', flags),
    cell('info', 'ed', `<b>${esc(d.etd)}</b>${pill}<span class="wake"></span>${tags}`),
    procCell(s),
    rwyCell(s),
    cell('hdg', 'hdg', `<small>${esc(d.calt || 'HDG')}</small><b>${esc(d.hdg)}</b>`),
  ];
  if (hs) cells.push(hsCell(s));
  cells.push(cell('next', 'next', '▶', 'Send to next bay'));
  return { open: `<div class="${cls.filter(Boolean).join(' ')}" data-id="${id}"${s.fl.ho ? ' title="Handed over: tap to take it"' : ''}>`, cells };
}

export function stripHTML(s) {
  const { open, cells } = stripParts(s);
  return open + cells.join('') + '</div>';
}

// JSON text of an object, made once per object: the snapshots' procedure lists and imported
// .ese procedures are replaced whole, never changed in place.
const textOf = new WeakMap();
function textOnce(v) {
  if (v === null || typeof v !== 'object') return String(v);
  let t = textOf.get(v);
  if (t === undefined) textOf.set(v, t = JSON.stringify(v));
  return t;
}

// What stripHTML reads beside the strip itself: the station settings (runways, flow airports),
// the procedures a suggestion comes from, night or day, and the seams it asks. Equal lists
// mean that an unchanged strip draws the same.
export function stripInputs() {
  const es = hooks.esLook();
  return [JSON.stringify(state.cfg), es ? `${!!es.linked} ${es.apt} ${textOnce(es.procs)}` : '', textOnce(hooks.boardEse()),
    isNight(), hooks.suggest, hooks.procTitle, hooks.holdShort, hooks.flowPill];
}
