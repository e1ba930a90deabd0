// The dropped flights dialog: RESTORE a dropped strip, LET THEM BACK clears the drop marks.
import { esc } from '../core/util.js';
import { state, forgetSeen } from '../core/state.js';
import { hooks, addBusy } from '../core/hooks.js';
import { commit } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { viewOnly, observerSays } from '../live/positions.js';
import { restore, marksHolding } from './flow.js';

let dlg = null;

function ensure() {
  if (dlg) return dlg;
  dlg = document.createElement('dialog');
  dlg.id = 'dropped';
  dlg.className = 'dlg';
  document.body.appendChild(dlg);
  dlg.addEventListener('click', e => {
    const b = e.target.closest('button');
    if (!b) return;
    if (b.dataset.restore !== undefined) {
      const s = state.closed[Number(b.dataset.restore)];
      if (s) commit(() => restore(s));
      fill();
    } else if (b.dataset.letback !== undefined) letThemBack();
    else if (b.dataset.close !== undefined) dlg.close();
  });
  addBusy(() => dlg.open);
  return dlg;
}

export function droppedHTML() {
  const rows = state.closed.map((s, i) =>
    `<li><span class="dcs">${esc(s.d.cs)}</span> <span>${esc(s.d.dept)} - ${esc(s.d.dest)}</span>`
    + ` <button data-restore="${i}">RESTORE</button></li>`).join('');
  const n = marksHolding();
  const back = n ? `<p class="letback">${n} dropped flight${n > 1 ? 's' : ''} will not get a new strip `
    + '<button data-letback>LET THEM BACK</button></p>' : '';
  return `<h2>Dropped flights</h2>${rows ? `<ul class="dlist">${rows}</ul>` : '<p>None yet.</p>'}${back}`
    + '<div class="dfoot"><button data-close>CLOSE</button></div>';
}

function fill() {
  dlg.innerHTML = droppedHTML();
}

export function openDropped() {
  ensure();
  fill();
  if (!dlg.open) dlg.showModal();
}

function letThemBack() {
  if (viewOnly()) return observerSays();
  commit(() => {
    state.gone = {};
    forgetSeen();
  });
  status('Dropped flights can get strips again: those still in EuroScope'
    + (hooks.linkToken() ? '' : ' or on VATSIM') + ' come back in a moment.');
  fill();
}
