// The LIVE indicator in the top bar and the LIVE dialog.
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { status } from '../core/status.js';
import { dialog } from '../core/dialog.js';
import { esc } from '../core/util.js';
import { SETTINGS } from '../core/settings.js';
import { liveTip } from './protocol.js';
import { sync, liveOn, syncName, syncConnect, syncDisconnect } from './sync.js';

// The dot and its tooltip; nothing else.
export function drawSync() {
  if (typeof document === 'undefined') return;
  const cell = document.getElementById('tb-liveread');
  const val = document.getElementById('liveread');
  if (!cell || !val) return;
  if (!val.querySelector('.live-dot')) {
    val.innerHTML = '<span class="live-dot"></span>';
    cell.setAttribute('role', 'button');
    cell.tabIndex = 0;
  }
  const on = liveOn() && sync.state === 'on';
  val.className = 'val ' + (on ? 'live-on' : 'live-off');
  const tip = liveTip({ on: liveOn(), state: sync.state, peers: sync.peers });
  if (cell.title !== tip) {
    cell.title = tip;
    cell.setAttribute('aria-label', tip);
  }
}

export function showSync() {
  drawSync();
  hooks.showOwners();
}

export function syncDialog() {
  const icao = state.cfg.icao;
  const on = liveOn();
  const first = !on ? 'Not connected. Your board is your own.'
    : sync.state === 'on' ? `Connected to the live board for ${icao}. On now: ${sync.peers.length ? sync.peers.join(', ') : 'you'}.`
      : 'Connected, but the live board is not answering right now. It keeps trying.';
  const ask = on ? 'Disconnect from the live board?' : `Connect to the live board for ${icao}?`;
  const small = 'Controllers on the same airport share one board. Anyone can change a strip; the latest change wins. ' +
    `Station settings stay your own. You appear as ${syncName()}.`;
  return dialog(`<h2>Live board</h2><p class="live-first">${esc(first)}</p><p class="live-ask">${esc(ask)}</p>` +
    `<p class="small live-small">${esc(small)}</p>`, () => {
    // The button that was shown decides: the connection may have changed while it was open.
    if (on) {
      syncDisconnect();
      status('Disconnected from the live board. This board is your own again.');
    } else if (!liveOn()) syncConnect(SETTINGS.LIVE_URL, SETTINGS.LIVE_KEY, '');
  }, on ? 'DISCONNECT' : 'CONNECT');
}
