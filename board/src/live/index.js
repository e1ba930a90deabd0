// Start-up of the live board connection: fills the seams the core offers.
import { hooks, addDrawer } from '../core/hooks.js';
import { drawSync, syncDialog } from './indicator.js';
import { wireShare } from './share.js';
import {
  liveOn, readSync, syncGoodbye, syncLeaveRoom, syncRejoin, syncReset, syncStart, boardRoom, syncEuroScopeGone, syncState,
  put,
} from './sync.js';

// When the page loads: seams, and the goodbye the desktop window's closing function says
// (`setGoodbye` hands it over).
export function wireLive({ setGoodbye } = {}) {
  hooks.liveOn = liveOn;
  hooks.syncState = syncState;
  hooks.livePut = put;
  wireShare();
  hooks.liveLeave = (old, switching) => {
    if (switching) {
      // Rejoined once the connection screen is passed for the new board.
      if (syncLeaveRoom()) queueMicrotask(() => hooks.whenGatePassed(syncRejoin));
      return;
    }
    hooks.syncLeave(old);
    if (liveOn()) syncReset(boardRoom());
  };
  hooks.liveGone = syncEuroScopeGone;
  hooks.liveRejoin = syncRejoin;
  hooks.liveRestart = () => {
    if (liveOn()) syncReset(boardRoom());
  };
  addDrawer(drawSync, 55);
  setGoodbye?.(() => syncGoodbye(true));
}

// Once the top band is drawn: the indicator, the goodbye on reload, and the queued start.
export function startLive() {
  readSync();
  const cell = document.getElementById('tb-liveread');
  cell?.addEventListener('click', () => syncDialog());
  cell?.addEventListener('keydown', e => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      syncDialog();
    }
  });
  // A reload says goodbye but stays on, so the board joins again when it is back.
  addEventListener('pagehide', () => {
    if (liveOn()) syncGoodbye(false);
  });
  drawSync();
  hooks.whenGatePassed(syncStart);
}
