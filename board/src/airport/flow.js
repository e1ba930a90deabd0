// The flow concern on the strip board: held departures refused with their warning, the FLOW
// box on strips and the flow pad (a station's request, the FMP's approval).
import { hooks } from '../core/hooks.js';
import { state } from '../core/state.js';
import { commit } from '../core/pipeline.js';
import { dialog } from '../core/dialog.js';
import { status } from '../core/status.js';
import { esc } from '../core/util.js';
import { viewOnly, observerSays } from '../live/positions.js';
import { flowApts, flowHeldRule, flowStopText, flowBox, flowOk, flowRequest, flowApprove, FLOW_WARN, editorFlow } from './flowrules.js';

const stripOf = x => (typeof x === 'string' ? state.strips.find(s => s.id === x) : x);

function apply(s, change) {
  Object.assign(s.d, change.d);
  Object.assign(s.fl, change.fl);
}

export function openFlowPad(x, mode = 'req') {
  const s = stripOf(x);
  if (!s) return;
  if (viewOnly()) return observerSays();
  const d = s.d, appr = mode === 'appr', open = d.fls === 'req' || d.fls === 'sent';
  const title = (appr ? 'Approved flow time' : 'Flow time request') + ' · ' + d.cs + (d.dest ? ' → ' + d.dest : '');
  const start = appr ? d.flrq : open ? d.flrq : d.etd;
  const note = appr ? `Requested ${d.flrq || '-'}. Enter the time FMP got back.`
    : open ? (d.fls === 'req' ? `Requested ${d.flrq}, waiting for FMP.` : `Requested ${d.flrq}, request sent by FMP.`)
      : d.flow ? `Approved flow time ${d.flow}.` : '';
  const keys = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'CLR', '0', '⌫']
    .map(k => `<button type="button" class="fpkey" data-k="${k}"${k === '⌫' ? ' title="Delete the last digit"' : ''}>${k}</button>`).join('');
  const dlg = dialog(`<div class="dlg-head">${esc(title)}</div><label>${appr ? 'Approved time (UTC, HHMM)' : 'Flow time requested (UTC, HHMM)'}`
    + ` <input id="flowIn" maxlength="4" inputmode="numeric" value="${esc(String(start ?? '').replace(/\D/g, '').slice(0, 4))}"></label>`
    + `<div class="fpnote">${esc(note)}</div><div class="fpkeys">${keys}</div>`
    + (!appr && open ? '<button type="button" id="flowCancel">CANCEL REQUEST</button>' : ''), box => {
    const t = box.querySelector('#flowIn').value;
    if (!flowOk(t)) {
      status(FLOW_WARN, true);
      return false;
    }
    commit(() => apply(s, appr ? flowApprove(s, t) : flowRequest(s, t)));
    status(appr ? `${d.cs}: flow time ${t} approved.` : `${d.cs}: flow time ${t} requested from FMP.`);
    return true;
  }, appr ? 'APPROVE' : 'SEND REQUEST');
  const input = dlg.querySelector('#flowIn');
  input.addEventListener('input', () => { input.value = input.value.replace(/\D/g, '').slice(0, 4); });
  dlg.querySelector('.fpkeys').addEventListener('click', e => {
    const k = e.target.closest('[data-k]')?.dataset.k;
    if (!k) return;
    input.value = k === 'CLR' ? '' : k === '⌫' ? input.value.slice(0, -1) : (input.value + k).slice(0, 4);
  });
  dlg.querySelector('#flowCancel')?.addEventListener('click', () => {
    dlg.close();
    commit(() => apply(s, { d: { fls: '', flrq: '' }, fl: {} }));
    status(`${d.cs}: flow time request cancelled.`);
  });
  return dlg;
}

export function flowPill(s) {
  const b = flowBox(s, state.cfg.ops);
  if (!b) return '';
  return `<span class="flowpill ${b.cls}" data-act="flow" title="${esc(b.tip)}">${esc(b.text)}</span>`;
}

export function wireFlow() {
  hooks.flowHeld = (s, to) => flowHeldRule(s, to, state.cfg.ops);
  hooks.flowStop = s => {
    status(flowStopText(s), true);
    openFlowPad(s, 'req');
  };
  hooks.flowPill = flowPill;
  hooks.openFlowPad = openFlowPad;
  hooks.flowButton = s => editorFlow(s, state.cfg.ops);
  hooks.fmpNeedsOps = () => !!hooks.isFmp() && flowApts(state.cfg.ops).length > 0;
}
