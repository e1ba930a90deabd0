// The on-screen keyboard: types into the focused field as a real keyboard does, for touchscreens.
import { readKey, writeKey, OSK_KEY } from '../core/storage.js';

const MODES = ['touch', 'always', 'off'];
export const TOUCH_MS = 1500;

export function oskMode() {
  const v = readKey(OSK_KEY);
  return MODES.includes(v) && v !== 'touch' ? v : 'touch';
}
export function setOskMode(v) {
  writeKey(OSK_KEY, MODES.includes(v) ? v : 'touch');
  if (oskMode() === 'off') hide();
}

const ROWS = [
  ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', ['⌫', 'back', 2, 'fn']],
  ['Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '/'],
  ['A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', '-', ['ENTER', 'enter', 2, 'go']],
  ['Z', 'X', 'C', 'V', 'B', 'N', 'M', '.', ',', ['◀', 'left', 1, 'fn'], ['▶', 'right', 1, 'fn']],
  [['CLEAR', 'clear', 2, 'fn'], ['SPACE', 'space', 6, ''], ['HIDE', 'hide', 2, 'fn']],
];

const TEXT_TYPES = ['text', 'search', 'tel', 'url'];
export function typable(el) {
  if (!el || el.readOnly || el.disabled) return false;
  if (el instanceof HTMLTextAreaElement) return true;
  return el instanceof HTMLInputElement && TEXT_TYPES.includes(el.type);
}

const osk = { el: null, field: null, dirty: false, pointer: '', at: 0, allowGate: () => true };

function build() {
  const el = document.createElement('div');
  el.id = 'osk';
  el.setAttribute('aria-hidden', 'true');
  el.innerHTML = ROWS.map(row => `<div class="osk-row">${row.map(k => {
    const [label, key, w, cls] = Array.isArray(k) ? k : [k, 'ch', 1, ''];
    return `<button type="button" tabindex="-1" class="osk-k ${cls}" style="flex-grow:${w}" data-k="${key}" data-ch="${label}">${label}</button>`;
  }).join('')}</div>`).join('');
  // Pressing a key never takes the focus from the field.
  for (const kind of ['pointerdown', 'mousedown']) el.addEventListener(kind, e => e.preventDefault());
  el.addEventListener('click', e => {
    const b = e.target.closest('[data-k]');
    if (b && osk.field) press(b.dataset.k, b.dataset.ch);
  });
  return el;
}

export function oskOpen() {
  return !!(osk.el && osk.el.isConnected && !osk.el.hidden);
}

function place(field) {
  if (!osk.el) osk.el = build();
  const home = field.closest('dialog[open]') ?? document.body;
  if (osk.el.parentNode !== home) home.appendChild(osk.el);
  for (const d of document.querySelectorAll('dialog.osk-up')) if (d !== home) d.classList.remove('osk-up');
  if (home !== document.body) home.classList.add('osk-up');
  osk.el.hidden = false;
  document.body.classList.add('osk-on');
  field.scrollIntoView?.({ block: 'nearest' });
}

// The keyboard leaves the field it typed into: its change is sent once.
function leave() {
  const f = osk.field;
  osk.field = null;
  if (f && osk.dirty) f.dispatchEvent(new Event('change', { bubbles: true }));
  osk.dirty = false;
}

export function hide() {
  leave();
  if (osk.el) osk.el.hidden = true;
  document.body?.classList.remove('osk-on');
  for (const d of document.querySelectorAll('dialog.osk-up')) d.classList.remove('osk-up');
}

function attach(field) {
  if (osk.field !== field) {
    leave();
    osk.field = field;
  }
  place(field);
}

function edit(f, text, from, to, inputType) {
  const before = new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType, data: text || null });
  if (!f.dispatchEvent(before)) return;
  f.setRangeText(text, from, to, 'end');
  osk.dirty = true;
  f.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data: text || null }));
}

function press(key, ch) {
  const f = osk.field;
  const s = f.selectionStart ?? f.value.length, e = f.selectionEnd ?? s;
  const insert = text => {
    if (f.maxLength > 0 && f.value.length - (e - s) + text.length > f.maxLength) return;
    edit(f, text, s, e, text === '\n' ? 'insertLineBreak' : 'insertText');
  };
  switch (key) {
    case 'ch': return insert(ch);
    case 'space': return insert(' ');
    case 'back':
      if (e > s) return edit(f, '', s, e, 'deleteContentBackward');
      if (s > 0) edit(f, '', s - 1, s, 'deleteContentBackward');
      return;
    case 'clear':
      if (f.value) edit(f, '', 0, f.value.length, 'deleteContentBackward');
      return;
    case 'left': {
      const at = e > s ? s : Math.max(0, s - 1);
      return f.setSelectionRange(at, at);
    }
    case 'right': {
      const at = e > s ? e : Math.min(f.value.length, e + 1);
      return f.setSelectionRange(at, at);
    }
    case 'hide':
      hide();
      return f.blur();
    case 'enter': {
      if (f instanceof HTMLTextAreaElement && f.rows > 2) return insert('\n');
      leave();
      const init = { key: 'Enter', code: 'Enter', keyCode: 13, which: 13, bubbles: true, cancelable: true };
      f.dispatchEvent(new KeyboardEvent('keydown', init));
      f.dispatchEvent(new KeyboardEvent('keyup', init));
      if (document.activeElement === f) {
        hide();
        f.blur();
      }
      return;
    }
    default:
  }
}

const touchy = () => (osk.pointer === 'touch' || osk.pointer === 'pen') && performance.now() - osk.at <= TOUCH_MS;

function onPointer(e) {
  osk.pointer = e.pointerType;
  osk.at = performance.now();
  const f = e.target;
  if (!typable(f) || oskMode() === 'off') return;
  // The system's own touch keyboard stays shut for this field.
  if (oskMode() === 'always' || e.pointerType === 'touch' || e.pointerType === 'pen') f.setAttribute('inputmode', 'none');
}

function onFocus(e) {
  const f = e.target;
  if (!typable(f) || oskMode() === 'off' || !osk.allowGate()) {
    if (oskOpen() && !osk.el.contains(f)) hide();
    return;
  }
  if (oskMode() === 'always' || oskOpen() || touchy()) attach(f);
}

// Focus went nowhere (a click on the page, a dialog closed): the keyboard follows or closes.
function onBlur(e) {
  if (e.target !== osk.field) return;
  setTimeout(() => {
    const now = document.activeElement;
    if (now && now !== document.body && typable(now) && oskMode() !== 'off') return;
    if (osk.field === e.target || !now || now === document.body) hide();
  }, 0);
}

// The field already sent its own change.
function onChange(e) {
  if (e.target === osk.field && e.isTrusted) osk.dirty = false;
}

// `allow`: whether the keyboard may open now (not behind the connection screen).
export function wireKeyboard(allow) {
  if (allow) osk.allowGate = allow;
  addEventListener('pointerdown', onPointer, true);
  addEventListener('focusin', onFocus, true);
  addEventListener('focusout', onBlur, true);
  addEventListener('change', onChange, true);
  addEventListener('close', e => {
    if (!(e.target instanceof HTMLDialogElement) || !osk.el || !e.target.contains(osk.el)) return;
    const was = osk.field;
    setTimeout(() => {
      const now = document.activeElement;
      if (typable(now) && now !== was && oskMode() !== 'off' && osk.allowGate()) attach(now);
      else hide();
    }, 0);
  }, true);
}
