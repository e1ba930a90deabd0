// Who may change the runways in use and the runway surface condition, and the top bar's locks.
import { state } from '../core/state.js';
import { status } from '../core/status.js';
import { myPos, onlinePositions } from './positions.js';
import { viewOnly } from './view.js';

const towerOnline = (online, icao) => online.find(p => p.type === 'TWR' && p.icao === icao) ?? null;

// A TWR of this airport always; a GND only while no TWR of the airport is online.
export function rwyAuthority(online = onlinePositions()) {
  const icao = state.cfg.icao;
  const me = myPos();
  if (me.icao !== icao || viewOnly(online)) return false;
  if (me.type === 'TWR') return true;
  return me.type === 'GND' && !towerOnline(online, icao);
}

// Warns why the board may not change `what`.
export function rwyRefuse(what, online = onlinePositions()) {
  const icao = state.cfg.icao;
  const me = myPos();
  const who = me.rank && me.cs ? me.cs : 'not a position';
  const twr = towerOnline(online, icao);
  status(twr
    ? `Only ${icao} TWR can change the ${what} (${twr.cs} is online). You are ${who}.`
    : `Only ${icao} TWR can change the ${what}, or GND while TWR is offline. You are ${who}.`, true);
  return false;
}

const RWY_CELLS = [['tb-arrRwy', 'Arrival runway: '], ['tb-depRwy', 'Departure runway: ']];

// Marks the ARR and DEP cells and the RSC box locked when this board may not change them.
export function showRwyLock(online = onlinePositions()) {
  if (typeof document === 'undefined') return;
  const may = rwyAuthority(online);
  for (const [id, lead] of RWY_CELLS) {
    const el = document.getElementById(id);
    if (!el) continue;
    el.classList.toggle('locked', !may);
    el.title = lead + (may ? 'click to change' : 'TWR changes it (GND while TWR is offline)');
  }
  document.getElementById('tb-rsc')?.classList.toggle('locked', !may);
}
