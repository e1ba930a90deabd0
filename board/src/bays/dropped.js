// The dropped flights dialog: RESTORE a dropped strip, LET THEM BACK clears the drop marks.
import { esc } from '../core/util.js';
import { state, forgetSeen } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { commit } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { dialog } from '../core/dialog.js';
import { viewOnly, observerSays } from '../live/positions.js';
import { restore, marksHolding } from './flow.js';

export function droppedHTML() {
  const rows = state.closed.map((s, i) =>
    `<li><span class="dcs">${esc(s.d.cs)}</span> <span>${esc(s.d.dept)} - ${esc(s.d.dest)}</span>`
    + ` <button type="button" data-restore="${i}">RESTORE</button></li>`).join('');
  const n = marksHolding();
  const back = n ? `<p class="letback">${n} dropped flight${n > 1 ? 's' : ''} will not get a new strip `
    + '<button type="button" data-letback>LET THEM BACK</button></p>' : '';
  return `<div id="dropped"><h2>Dropped flights</h2>${rows ? `<ul class="dlist">${rows}</ul>` : '<p>None yet.</p>'}${back}</div>`;
}

function fill(d) {
  const box = d.querySelector('#dropped');
  if (box) box.outerHTML = droppedHTML();
}

export function openDropped() {
  const d = dialog(droppedHTML());
  d.querySelector('#dropped').parentNode.addEventListener('click', e => {
    const b = e.target.closest('button');
    if (!b) return;
    if (b.dataset.restore !== undefined) {
      if (viewOnly()) return observerSays();
      const s = state.closed[Number(b.dataset.restore)];
      if (s) commit(() => restore(s));
      fill(d);
    } else if (b.dataset.letback !== undefined) {
      letThemBack();
      fill(d);
    }
  });
}

function letThemBack() {
  if (viewOnly()) return observerSays();
  commit(() => {
    state.gone = {};
    forgetSeen();
  });
  status('Dropped flights can get strips again: those still in EuroScope'
    + (hooks.linkToken() ? '' : ' or on VATSIM') + ' come back in a moment.');
}
