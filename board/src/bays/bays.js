// The bays: ids, titles, strip flow, the runway bays and the ground states a move sends. No DOM.
import { state } from '../core/state.js';
import { BAYS, APREQ_BAY } from '../core/record.js';

export { BAYS, APREQ_BAY };

export const BAY_TITLES = { arr: 'SEQ ARRIVAL', air: 'AIRBORNE', gnd: 'GROUND', cl: 'GEN-CL', info: 'INFO',
  local: 'LOCAL', pdc: 'PDC DEPARTURES', seq: 'SEQ DEP', pst: 'PUSH/START' };

export const BAY_TIPS = {
  local: 'Departures from CYAV while St. Andrews is unstaffed',
  seq: 'Departures sequenced for the runway (TWR): between GROUND and the runway bays',
  pst: 'Start-up and push-back (GND). A departure moved in gets STUP in EuroScope (tap its RWY box to choose STUP or '
    + 'PUSH); moved into GROUND it gets TAXI',
};

export const FLOW_NEXT = { cl: ['pst', 'gnd'], pdc: ['pst', 'gnd'], pst: ['gnd'], gnd: ['seq'], seq: ['twr', 'rwb'],
  twr: ['air', 'gnd'], rwb: ['air', 'gnd'], arr: ['twr', 'rwb'] };

export const RUNWAY_BAYS = ['twr', 'rwb'];
export const TOWER_BAYS = ['cl', 'pdc', 'pst', 'gnd', 'seq', 'twr', 'rwb', 'arr', 'air'];
export const GROUND_SCREEN = ['cl', 'pdc', 'pst', 'gnd'];
export const SMALL_BAYS = ['local', 'seq', 'pst', 'info'];
export const LOCAL_HOME = 'CYWG';
export const RWY_BAY_PAIRS = { CYWG: [['31', '13'], ['18', '36']] };
export const PST_ES = { pst: 'ST-UP', gnd: 'TAXI', cl: 'NSTS', pdc: 'NSTS' };

export function isRwyBay(bay) {
  return RUNWAY_BAYS.includes(bay);
}

export function rwyBayPairs(icao = state.cfg.icao, cfg = state.cfg) {
  if (RWY_BAY_PAIRS[icao]) return RWY_BAY_PAIRS[icao];
  const list = String(cfg.rwys ?? '').split(',').map(r => r.trim().toUpperCase()).filter(Boolean);
  const pairs = [];
  for (let i = 0; i < list.length && pairs.length < 2; i += 2) pairs.push(list.slice(i, i + 2));
  if (!pairs.length) {
    const dep = String(cfg.dep ?? '').trim().toUpperCase();
    pairs.push(dep ? [dep] : []);
  }
  return pairs;
}

export function hasRwb() {
  return rwyBayPairs().length > 1;
}

// The runway bay a strip belongs in.
export function rwyBay(strip) {
  const own = String(strip?.d?.rwy ?? '').trim().toUpperCase();
  const inUse = strip?.kind === 'arr' ? state.cfg.arr : state.cfg.dep;
  const rwy = own || String(inUse ?? '').trim().toUpperCase();
  const pairs = rwyBayPairs();
  return pairs.length > 1 && pairs[1].includes(rwy) ? 'rwb' : 'twr';
}

export function rwyBayLabel(bay) {
  const pair = rwyBayPairs()[bay === 'rwb' ? 1 : 0] ?? [];
  return pair.length ? 'RWY ' + pair.join('/') : 'RUNWAY';
}

export function bayTitle(bay) {
  return isRwyBay(bay) ? rwyBayLabel(bay) : BAY_TITLES[bay] ?? String(bay).toUpperCase();
}

// Whether a bay is on the board at all (the second runway bay, LOCAL).
export function bayShown(bay) {
  if (bay === 'rwb') return hasRwb() || state.strips.some(s => s.bay === 'rwb');
  if (bay === 'local') return state.cfg.icao === LOCAL_HOME;
  return true;
}

// The ground state to send when a departure moves from `from` into `to`, EuroScope having `now`.
export function groundFor(to, from, now) {
  const cur = String(now ?? '');
  if (to === 'pst') return cur === 'ST-UP' || cur === 'PUSH' ? '' : 'ST-UP';
  if (to === 'gnd') return cur === 'TAXI' ? '' : 'TAXI';
  if ((to === 'cl' || to === 'pdc') && (from === 'pst' || from === 'gnd')) return cur && cur !== 'NSTS' ? 'NSTS' : '';
  return '';
}
