// The flight editor: a modal form over one strip's working copy, and its actions.
import { hooks, addBusy } from '../core/hooks.js';
import { state, find, rwyList, fieldsFrom } from '../core/state.js';
import { commit, commitLocal } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { esc, up, hhmm } from '../core/util.js';
import { bayTitle, rwyBay } from '../bays/bays.js';
import { moveTo, afterMove, drop } from '../bays/flow.js';
import { procsFor, procIcao, procKind, fitProc } from '../regional/sources.js';
import { randomSquawk } from '../regional/squawk.js';
import { depFreq } from '../regional/freq.js';
import { GATE_MAPS } from '../regional/data/maps.js';
import { es, sendCommand } from '../link/client.js';
import { sig } from '../link/merge.js';
import { canMove, bayMine, bayCover, markHandoff } from '../live/positions.js';
import { procLabel } from './pick.js';
import { workCopy, touch, amber, editorChanges, applyChanges, planChangeText, takePlan, notesLine, refusal } from './form.js';

const GROUND = ['NSTS', 'ST-UP', 'PUSH', 'TAXI', 'DEPA'];
const GROUND_BAY = { 'ST-UP': 'pst', PUSH: 'pst', TAXI: 'gnd' };
const FLAG_KEYS = [['fr', 'FR', 'Full route clearance'], ['ice', '❄︎', 'De-icing'], ['sp1', 'SP1', 'Spare flag']];
const NOTE_FIELDS = new Set(['rwy', 'sid', 'type', 'dest', 'alt', 'cat', 'intxn']);

let dlg = null;
let cur = null; // { id, w, view, ground }
addBusy(() => !!dlg?.open);

// Takes the strip's waiting plan.
export function acceptPlan(strip) {
  if (!strip?.chg) return;
  takePlan(strip, fieldsFrom(strip.kind, strip.chg));
}

const workStrip = s => ({ ...s, d: cur.w.d, fl: cur.w.fl });

function element() {
  if (dlg && dlg.isConnected) return dlg;
  dlg = document.createElement('dialog');
  dlg.className = 'dlg eddlg';
  dlg.id = 'editor';
  document.body.appendChild(dlg);
  dlg.addEventListener('cancel', () => { cur = null; });
  dlg.addEventListener('input', onInput);
  dlg.addEventListener('click', onClick);
  return dlg;
}

function close() {
  cur = null;
  if (dlg?.open) dlg.close();
}

export function editorOpen() {
  return !!dlg?.open;
}

function whose(bay) {
  const cover = bayCover(bay);
  if (cover?.by) return cover.by.cs;
  return (cover?.owner || 'another position') + ' (offline)';
}

function box(s, f, label, { cls = '', ro = false, fill = '', tag = 'input', ph = '' } = {}) {
  const w = cur.w;
  const lock = ro || cur.view;
  const lab = fill && !cur.view ? `<button type="button" class="el fill" data-fill="${fill}" title="Tap to fill">${label}</button>`
    : `<span class="el">${label}</span>`;
  const a = amber(s, w, f) ? ' amb' : '';
  const attrs = `data-f="${f}" class="ein${a}" autocomplete="off" spellcheck="false"${lock ? ' readonly' : ''}`
    + (ph ? ` placeholder="${esc(ph)}"` : '');
  const input = tag === 'textarea' ? `<textarea ${attrs} rows="2">${esc(w.d[f])}</textarea>`
    : `<input ${attrs} value="${esc(w.d[f])}">`;
  return `<label class="eb ${cls}">${lab}${input}</label>`;
}

function notes(s) {
  const ws = workStrip(s);
  const sug = hooks.suggest(ws);
  return notesLine({
    kind: s.kind, sug, title: sug?.name ? hooks.procTitle(sug.name) : '',
    hs: ws.d.hs ? hooks.holdShort(ws)?.phrase ?? '' : '', wake: hooks.wakeNote(ws), owed: hooks.wakeText(s),
  });
}

const btn = (act, label, tip, { on = false, off = false, cls = '' } = {}) =>
  `<button type="button" class="ek${on ? ' on' : ''}${cls ? ' ' + cls : ''}" data-ed="${esc(act)}"`
  + `${tip ? ` title="${esc(tip)}"` : ''}${off ? ' disabled' : ''}>${esc(label)}</button>`;

function groundShown(s) {
  return s.kind === 'dep' && es.up && hooks.esLinked(s) && !es.readOnly;
}

function flowButton(s) {
  const f = hooks.flowButton(s);
  const text = f?.text ?? s.d.flow;
  return `<label class="eb"><span class="el">FLOW</span><button type="button" class="ebtn${f?.tone ? ' fl-' + f.tone : ''}" data-ed="flow" `
    + `id="ed-flow" title="${esc(f?.tip ?? 'Request a flow time from FMP')}">${esc(text || '-')}</button></label>`;
}

function gateBox(s) {
  if (!GATE_MAPS[state.cfg.icao]) return box(s, 'gate', 'GATE');
  const a = amber(s, cur.w, 'gate') ? ' amb' : '';
  return `<label class="eb"><span class="el">GATE</span><button type="button" class="ebtn${a}" data-ed="gate" data-f="gate"`
    + `${cur.view ? ' disabled' : ''}>${esc(cur.w.d.gate || '-')}</button></label>`;
}

function html(s) {
  const w = cur.w, arr = s.kind === 'arr', view = cur.view;
  let top = '';
  if (s.chg) {
    top += `<div class="edban chg">FLIGHT PLAN CHANGED: ${esc(planChangeText(s, fieldsFrom(s.kind, s.chg)))}`
      + btn('accept', 'ACCEPT', 'Take the new flight plan', { off: view }) + '</div>';
  }
  if (view) {
    top += `<div class="edban view">VIEW ONLY: ${esc(bayTitle(s.bay))} is ${esc(whose(s.bay))}'s bay. You cannot change this strip.</div>`;
  }
  const catPh = hooks.wakeNote({ ...workStrip(s), d: { ...w.d, cat: '' } })?.cat ?? '';
  const row1 = `<div class="erow">`
    + box(s, 'cs', '', { cls: 'cs ' + (arr ? 'arr' : 'dep') })
    + box(s, 'dest', 'DEST', { cls: 'nobox' })
    + box(s, 'sid', arr ? 'STAR' : 'SID')
    + box(s, 'cat', 'CAT', { cls: 'narrow', ph: catPh })
    + box(s, 'rwy', arr ? 'ARR RWY' : 'DEP RWY', { cls: 'narrow' })
    + box(s, 'ssr', 'SSR', { fill: 'ssr' })
    + box(s, 'freq', arr ? 'FREQ' : 'DEP FREQ', { fill: 'freq' }) + '</div>';
  const row2 = `<div class="erow">`
    + box(s, 'type', 'TYPE', { cls: 'nobox' })
    + box(s, 'dept', 'DEPT', { cls: 'nobox' })
    + box(s, 'etd', arr ? 'ETA' : 'ETD', { fill: 'etd' })
    + (arr ? box(s, 'flow', 'FLOW') : flowButton(s))
    + box(s, 'alt', 'F/P ALT')
    + box(s, 'atis', 'ATIS', { fill: 'atis', cls: 'narrow' })
    + box(s, 'fpui', 'FPUI', { cls: 'narrow' }) + '</div>';
  const row3 = `<div class="erow">`
    + box(s, 'twr', 'TOWER REMARKS', { cls: 'wide' })
    + gateBox(s)
    + box(s, 'reg', 'CIVIL REG')
    + box(s, 'intxn', 'INTXN', { cls: 'narrow' })
    + box(s, 'calt', 'CLR ALT', { cls: 'narrow' }) + '</div>';
  const tail = `<div class="enotes" id="ed-notes">${esc(notes(s))}</div>`
    + `<div class="erow">${box(s, 'route', 'CAATS ROUTE', { cls: 'route', tag: 'textarea' })}</div>`
    + `<div class="erow">${box(s, 'iv', 'I/V', { ro: true, cls: 'narrow' })}${box(s, 'msg', 'CAATS MSG', { ro: true, cls: 'narrow' })}`
    + `${box(s, 'rmk', 'CAATS REMARKS', { ro: true, cls: 'wide' })}</div>`;

  const ws = workStrip(s);
  const sug = hooks.suggest(ws)?.name ?? '';
  const procs = procsFor(procIcao(ws), procKind(ws), w.d.rwy);
  const procKeys = procs.length ? procs.map(e => `<button type="button" class="ek${e.name === w.d.sid ? ' on' : ''}`
    + `${e.name === sug ? ' sug' : ''}" data-proc="${esc(e.name)}" title="${esc(hooks.procTitle(e.name))}"${view ? ' disabled' : ''}>`
    + `${esc(procLabel(e.name))}</button>`).join('') : '<p class="enone">None listed</p>';
  const flag = ([k, label, tip]) => `<button type="button" class="ek flag${w.fl[k] ? ' on' : ''}" data-flag="${k}" `
    + `title="${esc(tip)}"${view ? ' disabled' : ''}>${esc(label)}</button>`;
  const side1 = `<div class="eside"><div class="eh">${arr ? 'STAR' : 'SID'}</div><div class="ekeys">${procKeys}</div>`
    + `<div class="ekeys flags">${FLAG_KEYS.map(flag).join('')}</div></div>`;
  const side2 = `<div class="eside"><div class="eh">${arr ? 'ARRIVAL' : 'DEPARTURE'} RUNWAY</div><div class="ekeys">`
    + rwyList().map(r => `<button type="button" class="ek${r === up(w.d.rwy).trim() ? ' on' : ''}" data-rwy="${esc(r)}"`
      + `${view ? ' disabled' : ''}>${esc(r)}</button>`).join('')
    + `</div><div class="ekeys flags">${flag(['new', '☺︎', 'New pilot: take it slow'])}</div></div>`;

  let foot = btn('save', '←', 'Save and close', { off: view }) + btn('cancel', '⊗', 'Cancel changes');
  if (groundShown(s)) {
    const g = cur.ground || 'NSTS';
    foot += '<span class="egs">' + GROUND.map(x => btn('g:' + x, x, x === 'NSTS' ? 'Clear the EuroScope ground state (no status)'
      : 'Set EuroScope ground state now', { on: x === g, off: view })).join('') + '</span>';
  }
  if (hooks.wakeRunning(s)) foot += btn('wakeoff', 'WAKE OFF', 'Cancel this aircraft\'s wake timer', { off: view });
  else if (arr) foot += btn('wake', 'O/SHOOT', 'It overshot or flew low over the runway: start its wake timer now', { off: view });
  else foot += btn('wake', 'T/O NOW', 'It is rolling: start its wake timer now', { off: view });
  foot += btn('drop', 'DROP', 'Drop the strip', { off: view })
    + btn('mark', 'MARK', 'Yellow underline', { on: w.fl.mark, off: view })
    + btn('cl', 'CL', arr ? 'Cleared to land' : 'Clearance issued', { on: w.fl.cl, off: view });

  return `<div class="dlg-title">Tavrin</div><div class="ed ${arr ? 'arr' : 'dep'}">${top}<div class="emain">`
    + `<div class="eform">${row1}${row2}${row3}${tail}</div>${side1}${side2}</div><div class="efoot">${foot}</div></div>`;
}

// Redraws the editor; the focus goes to `focus`, else stays in the box it was in, else on ← (view only: ⊗).
function draw(focus) {
  const s = find(cur.id);
  if (!s) return close();
  const d = element();
  const at = d.open && d.contains(document.activeElement) ? document.activeElement.dataset?.f : '';
  d.innerHTML = html(s);
  if (!d.open) d.showModal();
  const f = focus ?? (at ? `[data-f="${at}"]` : '');
  const el = (f && d.querySelector(f)) || d.querySelector(cur.view ? '[data-ed="cancel"]' : '[data-ed="save"]');
  el.focus();
}

// Amber marks and the notes line, without redrawing what is being typed in.
function refresh(s, withNotes) {
  for (const el of dlg.querySelectorAll('[data-f]')) el.classList.toggle('amb', amber(s, cur.w, el.dataset.f));
  const n = dlg.querySelector('#ed-notes');
  if (n && withNotes) n.textContent = notes(s);
}

function onInput(e) {
  const el = e.target.closest('[data-f]');
  const s = cur && find(cur.id);
  if (!el || !s || cur.view || el.readOnly) return;
  touch(cur.w, el.dataset.f, el.value);
  refresh(s, NOTE_FIELDS.has(el.dataset.f));
}

function takeRwy(s, r) {
  const w = cur.w, before = w.d.sid;
  touch(w, 'rwy', r);
  fitProc(w.d, s.kind);
  if (w.d.sid !== before) w.touched.add('sid');
}

function takeProc(s, name) {
  const w = cur.w;
  if (w.d.sid === name) return touch(w, 'sid', '');
  touch(w, 'sid', name);
  const entry = procsFor(procIcao(workStrip(s)), procKind(s), '').find(e => e.name === name);
  const rwy = up(w.d.rwy).trim();
  if (entry?.rwys && !entry.rwys.has(rwy)) touch(w, 'rwy', [...entry.rwys][0] ?? rwy);
}

function fill(s, what) {
  const w = cur.w;
  let v = '';
  if (what === 'ssr') v = randomSquawk();
  else if (what === 'freq') v = depFreq(es.up ? es.controllers : [], w.d.dest) || String(state.cfg.freq ?? '');
  else if (what === 'etd') v = hhmm(hooks.pageNow());
  else if (what === 'atis') v = String(state.cfg.atis ?? '');
  if (!v) return;
  touch(w, what, v);
  draw(`[data-f="${what}"]`);
}

// The edits to write back, or null (and a warning) when a box holds what it refuses.
function edits(s) {
  const bad = refusal(cur.w);
  if (bad) {
    status(bad[1], true);
    dlg.querySelector(`[data-f="${bad[0]}"]`)?.focus();
    return null;
  }
  return editorChanges(s, cur.w);
}

// Closes and commits the edits with `more` done in the same change.
function finish(s, more) {
  const ch = edits(s);
  if (!ch) return false;
  close();
  if (!ch.any && !more) return true;
  commit(() => {
    applyChanges(s, ch);
    more?.();
  });
  return true;
}

function clearance(s) {
  cur.w.fl.cl = true;
  let flowPad = false;
  const ok = finish(s, () => {
    if (!bayMine(s.bay)) return;
    const from = s.bay;
    if (s.kind === 'dep' && (from === 'cl' || from === 'pdc')) {
      if (hooks.flowHeld(s, 'gnd')) {
        flowPad = true;
        return;
      }
      moveTo(s, 'gnd');
    } else if (s.kind === 'arr' && from === 'arr') moveTo(s, rwyBay(s));
    else return;
    afterMove(s, from);
    markHandoff(s);
  });
  if (ok && flowPad) hooks.flowStop(s);
}

async function ground(s, g) {
  if (s.kind === 'dep' && (s.bay === 'cl' || s.bay === 'pdc') && GROUND_BAY[g] && hooks.flowHeld(s, GROUND_BAY[g])) {
    return hooks.flowStop(s);
  }
  const id = await sendCommand(s, 'ground', g);
  if (id && cur?.id === s.id) {
    cur.ground = g;
    draw();
  }
}

function accept(s) {
  if (!finish(s)) return;
  commitLocal(() => {
    if (!s.chg) return;
    s.accepted = sig(s.chg);
    acceptPlan(s);
  });
  openEditor(s);
}

function onClick(e) {
  const s = cur && find(cur.id);
  if (!s) return;
  const t = e.target;
  const act = t.closest('[data-ed]')?.dataset.ed;
  if (act === 'cancel') return close();
  if (act === 'flow') return hooks.openFlowPad(s);
  if (cur.view) return;
  const w = cur.w;
  if (t.closest('[data-fill]')) return fill(s, t.closest('[data-fill]').dataset.fill);
  if (t.closest('[data-rwy]')) return (takeRwy(s, t.closest('[data-rwy]').dataset.rwy), draw());
  if (t.closest('[data-proc]')) return (takeProc(s, t.closest('[data-proc]').dataset.proc), draw());
  if (t.closest('[data-flag]')) {
    const k = t.closest('[data-flag]').dataset.flag;
    w.fl[k] = !w.fl[k];
    return draw();
  }
  if (!act) return;
  if (act === 'save') return finish(s);
  if (act === 'mark') return (w.fl.mark = !w.fl.mark, draw());
  if (act === 'cl') return clearance(s);
  if (act === 'drop') {
    close();
    if (canMove(s)) commit(() => drop(s));
    return;
  }
  if (act === 'wake') return finish(s, () => hooks.wakeStart(s, s.kind === 'arr'));
  if (act === 'wakeoff') return finish(s, () => { s.d.toff = ''; });
  if (act === 'accept') return accept(s);
  if (act === 'gate') {
    return hooks.openGateMap(s.d.cs, w.d.gate, v => {
      if (cur?.id !== s.id) return;
      touch(w, 'gate', v);
      draw();
    });
  }
  if (act.startsWith('g:')) return ground(s, act.slice(2));
}

// openEditor(strip or id): the editor, view only when the strip's bay is not this controller's.
export function openEditor(x) {
  const s = typeof x === 'string' ? find(x) : x;
  if (!s || s.kind === 'memo') return;
  hooks.closePick();
  cur = { id: s.id, w: workCopy(s), view: !bayMine(s.bay), ground: String(s.es?.ground ?? '') };
  draw(null);
}

// The FLOW button follows the strip on every redraw.
export function drawEditorFlow() {
  if (!cur || !dlg?.open) return;
  const s = find(cur.id);
  const el = dlg.querySelector('#ed-flow');
  if (!s || !el) return;
  const f = hooks.flowButton(s);
  el.textContent = (f?.text ?? s.d.flow) || '-';
  el.title = f?.tip ?? 'Request a flow time from FMP';
  for (const t of ['red', 'amber', 'green', 'need']) el.classList.toggle('fl-' + t, f?.tone === t);
}
