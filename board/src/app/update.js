// The UPDATE button inside the desktop window: asks the live board server for a newer
// release, confirms with the user, and hands the live-board password to the desktop window,
// which alone fetches, checks and starts the update.
import { esc } from '../core/util.js';
import { dialog } from '../core/dialog.js';
import { status } from '../core/status.js';
import { SETTINGS } from '../core/settings.js';
import { hooks } from '../core/hooks.js';
import { APP_VERSION, brandVersion, compareReleases } from '../core/release.js';
import { answerValue, inDesktopApp, postToDesktop } from './channel.js';

export const FIRST_CHECK_MS = 5000;
export const CHECK_EVERY_MS = 3 * 3600 * 1000;
export const CHECK_TIMEOUT_MS = 10000;

// The release an /update/info answer offers, or null; undefined when the answer does not count.
export function offeredRelease(httpStatus, body, own = APP_VERSION) {
  if (httpStatus === 204) return null;
  if (httpStatus !== 200) return undefined;
  const first = String(body ?? '').split('\n')[0].trim();
  if (!/^\d+(\.\d+){1,3}$/.test(first)) return null;
  return compareReleases(first, own) > 0 ? first : null;
}

// "Tavrin 1.5.4" -> "v1.5.4".
export const shortBrand = release => brandVersion(release).replace('Tavrin ', 'v');

// What the board shows for a desktop window's "update-" answer.
export function updateOutcome(text, release) {
  if (text === 'update-started')
    return { busy: true, text: `Installing ${brandVersion(release)}. Tavrin closes and opens again by itself.`, err: false };
  return { busy: false, text: `Update not installed: ${answerValue(text) || 'unknown reason'}.`, err: true };
}

const st = { offered: null, busy: false };

function drawButton() {
  const b = document.getElementById('btn-update');
  if (!b) return;
  b.hidden = !st.offered;
  if (!st.offered) return;
  b.textContent = st.busy ? 'UPDATING...' : 'UPDATE ' + shortBrand(st.offered);
  b.title = `${brandVersion(st.offered)} is available; you have ${brandVersion(APP_VERSION)}`;
}

export async function checkUpdate(fetchFn = globalThis.fetch) {
  if (!inDesktopApp() || !SETTINGS.LIVE_URL || !SETTINGS.LIVE_KEY || st.busy) return;
  let res, body;
  try {
    res = await fetchFn(new URL('/update/info', SETTINGS.LIVE_URL).href, {
      method: 'POST', headers: { 'X-Room-Key': SETTINGS.LIVE_KEY }, cache: 'no-store',
      signal: AbortSignal.timeout(CHECK_TIMEOUT_MS),
    });
    body = res.status === 200 ? await res.text() : '';
  } catch {
    return;
  }
  const offered = offeredRelease(res.status, body);
  if (offered === undefined || st.busy) return;
  st.offered = offered;
  drawButton();
}

function press() {
  if (st.busy || !st.offered || !inDesktopApp()) return;
  const release = st.offered;
  const brand = brandVersion(release);
  dialog(`<h3>${esc('Update to ' + brand)}</h3>
    <p>${esc(`You have ${brandVersion(APP_VERSION)}. Zentor-SIM downloads the update, installs it and opens again by itself, in about half a minute. Your board and settings are kept.`)}</p>
    <p>If EuroScope has the plug-in loaded, unload and load it again afterwards (OTHER SET &gt; Plug-ins) so EuroScope uses the new one too.</p>`,
  () => {
    st.busy = true;
    drawButton();
    status(`Downloading ${brand}...`);
    postToDesktop('update-install:' + SETTINGS.LIVE_KEY);
  }, 'UPDATE NOW');
}

function answer(text) {
  if (!st.offered) return;
  const o = updateOutcome(text, st.offered);
  st.busy = o.busy;
  drawButton();
  status(o.text, o.err);
}

// Start-up inside the desktop window: the checks (only with a live board to ask), the
// button and the answers.
export function wireUpdate() {
  if (!inDesktopApp()) return null;
  if (SETTINGS.LIVE_URL && SETTINGS.LIVE_KEY) {
    const again = () => { checkUpdate(hooks.pageFetch); hooks.pageLater(again, CHECK_EVERY_MS); };
    hooks.pageLater(again, FIRST_CHECK_MS);
  }
  return { press, answer };
}
