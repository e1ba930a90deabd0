// The small picker of a status tile: a title and one button per option under the tile, kept
// inside the window. Closed by a pick, a click elsewhere or Escape.
import { esc } from '../core/util.js';
import { addBusy } from '../core/hooks.js';

let pop = null;
addBusy(() => !!pop);

export function closeOpsPick() {
  pop?.remove();
  pop = null;
}

export function openOpsPick(tile, title, options, current, set) {
  closeOpsPick();
  pop = document.createElement('div');
  pop.className = 'opspick';
  pop.innerHTML = `<div class="optitle">${esc(title)}</div><div class="opkeys">${options.map(([label, value]) =>
    `<button type="button" data-v="${esc(value)}"${value === current ? ' class="on"' : ''}>${esc(label)}</button>`).join('')}</div>`;
  document.body.appendChild(pop);
  const r = tile.getBoundingClientRect(), p = pop.getBoundingClientRect();
  const left = Math.min(Math.max(4, r.left), innerWidth - p.width - 4);
  const top = Math.min(r.bottom + 2, innerHeight - p.height - 4);
  pop.style.left = `${Math.max(4, left)}px`;
  pop.style.top = `${Math.max(4, top)}px`;
  pop.addEventListener('click', e => {
    const b = e.target.closest('[data-v]');
    if (!b) return;
    closeOpsPick();
    set(b.dataset.v);
  });
  // A click elsewhere closes it; the click that opened it has already passed.
  setTimeout(() => document.addEventListener('pointerdown', function away(e) {
    if (pop && !pop.contains(e.target)) closeOpsPick();
    if (!pop) document.removeEventListener('pointerdown', away, true);
  }, true), 0);
}

if (typeof document !== 'undefined') {
  document.addEventListener('keydown', e => {
    if (e.key === 'Escape' && pop) closeOpsPick();
  });
}
