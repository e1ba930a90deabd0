// Which boards only watch: observers, boards not linked on the live board, and the second
// controller on a position. No DOM.
import { state } from '../core/state.js';
import { status } from '../core/status.js';
import { myPos, isObserver, needsLink, onlinePositions } from './positions.js';
import { isRelief, dupActiveOf } from './dup.js';

export function viewOnly(online = onlinePositions()) {
  return isObserver() || needsLink() || isRelief(online);
}

// Warns why a view-only board cannot act; always false.
export function observerSays(online = onlinePositions()) {
  const me = myPos();
  if (isObserver()) status(`You are connected as ${me.cs}: observers have view-only access.`, true);
  else if (needsLink()) {
    status('The live board needs EuroScope: type .tavrin in EuroScope to link this board. Until then it is view only.', true);
  } else if (isRelief(online)) {
    status(`${dupActiveOf(me.type, online)} has ${me.type} at ${state.cfg.icao}: your board is view only. `
      + 'Press RQST HO to ask for the handover.', true);
  }
  return false;
}
