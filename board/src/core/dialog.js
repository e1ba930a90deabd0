// The board's one modal dialog: a title bar, the content, CANCEL and OK (or CLOSE).
import { addBusy } from './hooks.js';
import { esc } from './util.js';

let dlg = null;
let okHandler = null;

function element() {
  if (dlg && dlg.isConnected) return dlg;
  dlg = document.createElement('dialog');
  dlg.id = 'dlg';
  dlg.className = 'dlg';
  document.body.appendChild(dlg);
  // Enter in a text box presses OK.
  dlg.addEventListener('keydown', e => {
    if (e.key !== 'Enter' || !okHandler) return;
    const t = e.target;
    if (!(t instanceof HTMLInputElement) || !['text', 'search', 'number', ''].includes(t.type)) return;
    e.preventDefault();
    pressOk();
  });
  return dlg;
}

function pressOk() {
  const d = element();
  const onOk = okHandler;
  if (!onOk) return;
  // A handler that fails leaves the dialog open, so nothing typed is lost.
  if (onOk(d) !== false && d.open && okHandler === onOk) closeDialog();
}

export function dialogOpen() {
  return !!(dlg && dlg.open);
}

export function closeDialog() {
  okHandler = null;
  if (dlg && dlg.open) dlg.close();
}

// Opens the dialog with `html` as its content. OK calls onOk(dialog); it stays open when
// onOk returns false. Without onOk there is only CLOSE. Gives the dialog element.
export function dialog(html, onOk, okLabel = 'OK') {
  const d = element();
  if (d.open) d.close();
  okHandler = typeof onOk === 'function' ? onOk : null;
  const buttons = okHandler
    ? `<button type="button" class="dlg-cancel">CANCEL</button><button type="button" class="dlg-ok">${esc(okLabel)}</button>`
    : '<button type="button" class="dlg-cancel">CLOSE</button>';
  d.innerHTML = `<div class="dlg-title">Tavrin</div><div class="dlg-body">${html}</div><div class="dlg-buttons">${buttons}</div>`;
  d.querySelector('.dlg-cancel').addEventListener('click', closeDialog);
  d.querySelector('.dlg-ok')?.addEventListener('click', pressOk);
  d.showModal();
  const first = d.querySelector('.dlg-body input:not([type=hidden]):not([type=checkbox]), .dlg-body select, .dlg-body textarea');
  first?.focus();
  return d;
}

addBusy(dialogOpen);
