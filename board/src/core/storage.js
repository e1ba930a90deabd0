// Local storage, every read and write guarded: a refusal never stops the board.

export const OPS_KEY = 'czwg-efs-v1';
export const TRAIN_KEY = 'czwg-efs-train-v1';
export const LAYOUT_KEY = OPS_KEY + '-layout';
export const OSK_KEY = OPS_KEY + '-osk';
export const PDC_TEXT_KEY = 'czwg-pdc-text';
export const PDC_AUTO_KEY = 'czwg-pdc-auto';
export const PDC_SIZE_KEY = 'czwg-pdc-size';
export const RWY_FOLD_KEY = 'czwg-rwy-fold';
export const SYNC_KEY = 'czwg-sync-v1';
export const PASS_KEY = 'tavrin-pass';
export const VACS_KEY = 'tavrin-vacs';

function store() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// The text under a key, or null when absent or unreadable.
export function readKey(key) {
  try {
    const v = store()?.getItem(key);
    return typeof v === 'string' ? v : null;
  } catch {
    return null;
  }
}

// A parsed JSON value, or null when absent or not JSON.
export function readJSON(key) {
  const t = readKey(key);
  if (t === null) return null;
  try {
    return JSON.parse(t);
  } catch {
    return null;
  }
}

// true when written.
export function writeKey(key, text) {
  try {
    const s = store();
    if (!s) return false;
    s.setItem(key, String(text));
    return true;
  } catch {
    return false;
  }
}

export function removeKey(key) {
  try {
    store()?.removeItem(key);
  } catch {}
}
