// The TMU screen: the flow program, the flow airports, the vacs hotline, the three flow bays
// and the NOC APREQ bay, shown in place of the strip board while the FMP has it open.
import { hooks, addDrawer } from '../core/hooks.js';
import { state, blankStrip } from '../core/state.js';
import { commit, render } from '../core/pipeline.js';
import { dialog } from '../core/dialog.js';
import { status } from '../core/status.js';
import { esc, setIf } from '../core/util.js';
import { viewOnly, observerSays } from '../live/positions.js';
import { vacs, vacsPaint } from './vacs.js';
import { openFlowPad } from './flow.js';
import { FLOW_BAYS, APREQ_BAY, FMP_NAME, cleanFlowApts, flowApts, apreqActive, apreqMine, apreqFields, apreqOrder, utcHHMM } from './flowrules.js';
import { bayTitle } from '../bays/bays.js';

const REDRAW_MS = 30000;
let root = null, timer = null;

const hidden = () => !root || root.hidden;
const login = () => hooks.login() || '';
const dep = () => state.strips.filter(s => s.kind === 'dep');

// Under the top band, in the strip board's place: the band's buttons (MENU) stay in reach.
export function openTmu() {
  if (!root) {
    root = document.createElement('section');
    root.id = 'tmu';
    root.className = 'tmu';
    (document.getElementById('app') ?? document.body).appendChild(root);
    root.addEventListener('change', onChange);
    root.addEventListener('click', onClick);
  }
  root.hidden = false;
  document.body.classList.add('tmu-open');
  vacs.tmuOpen = true;
  clearInterval(timer);
  timer = setInterval(render, REDRAW_MS);
  render();
}
export function closeTmu() {
  if (root) root.hidden = true;
  document.body.classList.remove('tmu-open');
  vacs.tmuOpen = false;
  clearInterval(timer);
  render();
}

const tickTmuClocks = () => {
  for (const c of document.querySelectorAll('.tmuclock')) setIf(c, 'textContent', utcHHMM(hooks.pageNow()));
};

function flowRow(s, bay) {
  const type = String(s.d.type ?? '').split('/');
  const t = type[0].length === 1 && type[1] ? type[1] : type[0];
  const next = bay === 'appr' ? '<button type="button" data-fa="pad" title="Change the approved time">✎</button>'
    : `<button type="button" data-fa="next" title="${bay === 'req' ? 'Request sent: to REQUEST SENT' : 'Time approved: to APPROVED TIME'}">▶</button>`;
  const x = bay === 'appr' ? 'Done: take it off the flow board (the strip keeps its approved time)' : 'Remove the request';
  return `<tr class="frow${bay === 'req' ? ' req' : ''}" data-id="${esc(s.id)}"><td><b>${esc(s.d.cs)}</b> ${esc(t)} ${esc(s.d.ssr)}</td>`
    + `<td>${esc(s.d.dest)}</td><td>${esc(s.d.etd)}</td><td>${esc(bayTitle(s.bay))}</td><td>${esc(s.d.flrq || '-')}</td>`
    + `<td>${esc(s.d.flow || '-')}</td><td>${next}<button type="button" data-fa="x" title="${x}">✕</button></td></tr>`;
}

function apreqRow(s, now) {
  const on = apreqActive(s.d, now), by = s.d.by;
  const tip = `${s.d.area}: APREQ from ${s.d.fac} ${s.d.tfrom}-${s.d.tto}Z${on ? ' (active now)' : ''}. Made by ${by || 'an FMP'}`;
  const del = apreqMine(s, login()) ? '<button type="button" data-fa="adel" title="Delete this APREQ strip (you made it)">✕</button>'
    : `<span title="Only ${esc(by)} can delete this strip"></span>`;
  // Each cell carries its label, as on a strip; the maker's cell reads ACTIVE while the time range runs.
  const cell = (label, html, attrs = '') => `<td${attrs}><span class="albl">${label}</span>${html}</td>`;
  return `<tr class="arow${on ? ' active' : ''}" data-id="${esc(s.id)}" title="${esc(tip)}">${cell('AFFECTED', esc(s.d.area))}`
    + `${cell('REQ FROM', esc(s.d.fac))}${cell('FROM', esc(s.d.tfrom))}${cell('TO', esc(s.d.tto))}`
    + cell('RESTRICTION', `<div class="restr">${esc(s.text || '-')}</div>`, ` title="${esc(s.text || '')}"`)
    + cell(on ? 'ACTIVE' : 'BY', esc(by ? by.replace(/_/g, ' ') : '-'), by && by === login() ? ' class="mine"' : '') + `<td>${del}</td></tr>`;
}

// The inputs are built once and only refilled when not focused, so a redraw never loses typing.
function skeleton() {
  const prog = ['AIRPORT', 'PROGRAM', 'SCOPE'].map((ph, i) => `<input id="tmu${i}" maxlength="40" placeholder="${ph}">`).join('');
  root.innerHTML = `<div class="tmurow"><b>TMU</b>${prog}<span class="tmuclock"></span></div>`
    + '<div class="tmurow"><span class="flreqd" title="Departures to these airports cannot go to PUSH/START or GROUND until a flow time has been requested"></span>'
    + '<input id="tmuFa" maxlength="160" placeholder="No airports: type ICAO codes, e.g. CYYZ CYUL">'
    + '<button type="button" data-fa="aadd" title="Make a NOC APREQ strip (shown to every FMP; only you can delete it)">+ ADD APREQ</button></div>'
    + '<div class="tmurow vacs-panel"></div><div class="tmubays"></div><div class="tmubay apreq"></div>';
}

export function renderFmp() {
  if (hidden()) return;
  if (!root.querySelector('#tmuFa')) skeleton();
  const now = hooks.pageNow();
  const apts = flowApts(state.cfg.ops);
  const fill = (id, v) => {
    const el = document.getElementById(id);
    if (el && document.activeElement !== el) el.value = v;
  };
  [0, 1, 2].forEach(i => fill('tmu' + i, state.cfg.tmu[i] ?? ''));
  fill('tmuFa', apts.join(' '));
  root.querySelector('.tmurow .tmuclock').textContent = utcHHMM(now);
  root.querySelector('.flreqd').innerHTML = `<span class="dot${apts.length ? ' amber' : ''}"></span>FLOW REQD `
    + (apts.length ? `${apts.length} AIRPORT${apts.length === 1 ? '' : 'S'}` : 'OFF');
  root.querySelector('.tmubays').innerHTML = FLOW_BAYS.map(([bay, name]) => {
    const list = dep().filter(s => s.d.fls === bay);
    return `<div class="tmubay" data-fbay="${bay}"><h3>${name} <span class="n">${list.length}</span></h3><table><tr><th>FLIGHT</th><th>DEST</th><th>ETD</th>`
      + `<th>BAY</th><th>REQ</th><th>APPR</th><th></th></tr>${list.map(s => flowRow(s, bay)).join('')}</table></div>`;
  }).join('');
  const aps = apreqOrder(state.strips.filter(s => s.bay === APREQ_BAY));
  root.querySelector('.tmubay.apreq').innerHTML = `<h3>NOC APREQ <span class="n">${aps.length}</span></h3><table>${aps.map(s => apreqRow(s, now)).join('')}</table>`;
  vacsPaint();
}

function onChange(e) {
  const t = e.target;
  if (viewOnly()) return observerSays();
  if (/^tmu[012]$/.test(t.id)) {
    const i = Number(t.id[3]);
    commit(() => { state.cfg.tmu[i] = t.value.toUpperCase().trim().slice(0, 40); });
  } else if (t.id === 'tmuFa') {
    const fa = cleanFlowApts(t.value);
    t.value = fa;
    commit(() => { state.cfg.ops.fa = fa; }, true);
    hooks.shareCfg(['ops']);
    status(fa ? `Flow time needed for departures to ${fa.split(' ').join(', ')}.` : 'No airports need a flow time now.');
  }
}

function onClick(e) {
  const b = e.target.closest('[data-fa]');
  if (!b) return;
  const what = b.dataset.fa;
  if (what === 'aadd') return openApreq();
  if (viewOnly()) return observerSays();
  const s = state.strips.find(x => x.id === b.closest('[data-id]')?.dataset.id);
  if (!s) return;
  if (what === 'next' && s.d.fls === 'req') return commit(() => { s.d.fls = 'sent'; });
  if (what === 'next' || what === 'pad') return openFlowPad(s, 'appr');
  if (what === 'x') return commit(() => { if (s.d.fls !== 'appr') s.d.flrq = ''; s.d.fls = ''; });
  if (what === 'adel') {
    if (!apreqMine(s, login())) return status(`Only ${s.d.by} can delete that APREQ strip.`, true);
    commit(() => state.strips.splice(state.strips.indexOf(s), 1));
  }
}

export function openApreq() {
  if (viewOnly()) return observerSays();
  if (!hooks.isFmp()) return status(`NOC APREQ strips are made by an FMP: ${FMP_NAME}.`, true);
  dialog('<div class="dlg-head">New NOC APREQ</div>'
    + '<label>Affected aerodrome / sector <input id="apArea" maxlength="24" placeholder="e.g. CYYZ or ZYZ HIGH"></label>'
    + '<label>Request from facility <input id="apFac" maxlength="24" placeholder="e.g. NOC, ZTL, TOR_FMP"></label>'
    + '<label>Time range: from (HHMM Z) <input id="apFrom" maxlength="4"></label><label>Time range: to (HHMM Z) <input id="apTo" maxlength="4"></label>'
    + '<label>Restriction <textarea id="apText" rows="3" maxlength="300" placeholder="Free text, e.g. 20 MIT, APREQ via NOC for all CYYZ departures"></textarea></label>', d => {
    const v = id => d.querySelector('#' + id).value;
    const r = apreqFields({ area: v('apArea'), fac: v('apFac'), tfrom: v('apFrom'), tto: v('apTo'), text: v('apText') });
    if (r.error) {
      status(r.error, true);
      return false;
    }
    const { text, ...f } = r.fields;
    commit(() => {
      const s = blankStrip('memo', { ...f, by: login() }, { bay: APREQ_BAY });
      s.bay = APREQ_BAY;
      s.text = text;
      state.strips.push(s);
    });
    status(`NOC APREQ for ${f.area} added (${f.tfrom}-${f.tto}Z).`);
    return true;
  }, 'ADD');
}

// The strip board's read-only flow program box, shown while any line is set; its markup as last put in.
let tmuDrawn = null;
export function drawTmuRead() {
  const box = document.getElementById('tmuread');
  if (!box) return;
  const lines = (state.cfg.tmu ?? []).map(t => String(t ?? '').slice(0, 40)).filter(Boolean);
  setIf(box, 'hidden', !lines.length);
  setIf(box, 'title', 'Flow program: set by the FMP in the TMU');
  const html = lines.length ? `TMU ${lines.map(esc).join(' · ')} <span class="tmuclock">${utcHHMM(hooks.pageNow())}</span>` : '';
  if (tmuDrawn?.box !== box || tmuDrawn.html !== html) {
    box.innerHTML = html;
    tmuDrawn = { box, html };
  }
}

export function wireTmu() {
  hooks.openTmu = openTmu;
  hooks.closeTmu = closeTmu;
  addDrawer(drawTmuRead, 40);
  addDrawer(renderFmp, 90);
  setInterval(tickTmuClocks, 1000);
}
