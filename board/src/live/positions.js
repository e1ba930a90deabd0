// Positions and who controls each bay, for a board on its own: the online list is this
// board's position plus the others the seams report (EuroScope's controllers, the live
// board's peers). No DOM.
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { status } from '../core/status.js';
import { bayTitle } from '../bays/bays.js';

export const POS_RANK = { DEL: 1, GND: 2, TWR: 3, DEP: 4, APP: 4, CTR: 5 };
export const BAY_OWNER = { cl: 'DEL', pdc: 'DEL', pst: 'GND', gnd: 'GND', seq: 'TWR', twr: 'TWR', rwb: 'TWR', arr: 'TWR',
  air: 'TWR', local: 'TWR' };
export const BAY_ONLY = { local: ['TWR', 'APP'] };
export const FIR_CENTRES = ['CZWG', 'WPG'];

export function posOf(name, airport) {
  const cs = String(name ?? '').trim().toUpperCase();
  const parts = cs.split('_').filter(Boolean);
  const type = parts.length ? parts[parts.length - 1] : '';
  const icao = parts.length > 1 && parts[0] !== 'E' ? parts[0] : String(airport ?? '').toUpperCase();
  return { cs, type, icao, rank: POS_RANK[type] ?? 0 };
}

export function coversHere(pos, airport) {
  if (!pos.rank) return false;
  return pos.icao === airport || (pos.rank === 5 && FIR_CENTRES.includes(pos.icao));
}

export function myPos() {
  return posOf(hooks.login() || state.cfg.position, state.cfg.icao);
}

export function isObserver() {
  return myPos().type === 'OBS';
}

export function onlinePositions() {
  const airport = state.cfg.icao;
  const names = [myPos().cs, ...hooks.othersOnline()];
  return names.map(n => posOf(n, airport)).filter(p => coversHere(p, airport));
}

// Plain top-down cover of a bay among the online positions at `airport`.
export function coverOf(bay, online, airport) {
  const owner = BAY_OWNER[bay];
  if (!owner) return null;
  if (BAY_ONLY[bay]) {
    for (const type of BAY_ONLY[bay]) {
      const p = online.find(q => q.type === type && q.icao === airport);
      if (p) return p;
    }
    return null;
  }
  const need = POS_RANK[owner];
  const up = online.filter(p => p.rank >= need);
  up.sort((a, b) => a.rank - b.rank);
  return up[0] ?? null;
}

// Whether a bay is `me`'s among `online`, on a board that is not view only.
export function mineOf(bay, me, online, airport) {
  if (!BAY_OWNER[bay]) return true;
  const by = coverOf(bay, online, airport);
  return !!by && coversHere(me, airport) && me.rank === by.rank;
}

export function naturalCover(bay, online = onlinePositions()) {
  return coverOf(bay, online, state.cfg.icao);
}

export function bayCover(bay, online = onlinePositions()) {
  const owner = BAY_OWNER[bay];
  if (!owner) return null;
  return { owner, by: naturalCover(bay, online), held: false };
}

export function viewOnly(online = onlinePositions()) {
  void online;
  return isObserver() || !!hooks.liveViewOnly();
}

export function bayMine(bay, online = onlinePositions()) {
  if (viewOnly(online)) return false;
  return mineOf(bay, myPos(), online, state.cfg.icao);
}

export function bayLocked(bay, online = onlinePositions()) {
  return !bayMine(bay, online);
}

export function bayName(bay) {
  return bayTitle(bay);
}

export function observerSays() {
  status(`You are connected as ${myPos().cs}: observers have view-only access.`, true);
  return false;
}

// May this controller move, drop or change the strip; says why not.
export function canMove(strip) {
  const online = onlinePositions();
  if (viewOnly(online)) return observerSays();
  if (!strip || bayMine(strip.bay, online)) return true;
  const cover = bayCover(strip.bay, online);
  const whose = cover?.by ? `${cover.by.cs}'s bay` : `a ${cover?.owner} bay and ${cover?.owner} is offline`;
  const me = myPos();
  const type = me.rank ? me.type : 'not a controlling position';
  status(`${bayName(strip.bay)} is ${whose}. You are ${type}: you cannot move or change its strips.`, true);
  return false;
}

// After a move: the strip flashes when its new bay is someone else's.
export function markHandoff(strip) {
  if (!strip) return;
  const online = onlinePositions();
  const cover = bayCover(strip.bay, online);
  strip.fl.ho = !!cover?.by && !bayMine(strip.bay, online);
}
