// A board at an airport with a given login, controllers online and live board, for the
// ownership tests. The live board is a fake sync state read through hooks.syncState.
import { state, setState, applyStation } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks } from '../../../src/core/hooks.js';
import { AIRPORTS } from '../../../src/regional/data/airports.js';
import { holds } from '../../../src/live/cover.js';
import { forgetDups, setDupDone } from '../../../src/live/dup.js';
import { putLog } from '../../../src/live/put.js';

hooks.airports = AIRPORTS;

export const READY_AT = 1_000_000;

// login: this board's EuroScope login ("" when not linked); position: SETUP's position;
// others: EuroScope's controllers; live: false, or {connected, ready, readyAt, peers}.
export function board({ login = '', position = 'TWR', icao = 'CYWG', others = [], live = false, feed = [], hold = {},
  keep = false } = {}) {
  if (!keep) {
    setState(defaults());
    applyStation(icao, 'TWR');
    for (const k of Object.keys(holds)) delete holds[k];
    forgetDups();
    setDupDone('');
    putLog.length = 0;
  }
  state.cfg.icao = icao;
  state.cfg.position = position;
  hooks.login = () => login;
  hooks.othersOnline = () => (login ? others : []);
  hooks.esLook = () => (login ? { linked: true, apt: icao, procs: [], flights: [], squawks: [] } : null);
  hooks.feedControllers = () => feed;
  hooks.syncState = () => (live ? { on: true, connected: true, ready: true, readyAt: READY_AT, peers: [], ...live } : null);
  Object.assign(holds, hold);
}
