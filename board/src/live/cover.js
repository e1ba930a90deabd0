// Who controls each bay: plain top-down cover, holds and controller breaks, and whether this
// controller may act on a strip. No DOM.
import { state } from '../core/state.js';
import { status } from '../core/status.js';
import { bayTitle } from '../bays/bays.js';
import { POS_RANK, myPos, coversHere, posKey, liveOn, onlinePositions } from './positions.js';
import { dupActiveOf } from './dup.js';
import { viewOnly, observerSays } from './view.js';
import { put } from './put.js';

export const BAY_OWNER = { cl: 'DEL', pdc: 'DEL', pst: 'GND', gnd: 'GND', seq: 'TWR', twr: 'TWR', rwb: 'TWR', arr: 'TWR',
  air: 'TWR', local: 'TWR' };
export const BAY_ONLY = { local: ['TWR', 'APP'] };
const CUT = 24;
const KEY = '[A-Z0-9]+_[A-Z0-9]+';
const KEY_RE = new RegExp(`^${KEY}$`);
const BREAK_RE = new RegExp(`^(${KEY})>(${KEY})(>R)?$`);

// Bay -> hold text: "" none, a position key that kept the bay, or a break marker.
export const holds = {};

export function holdOf(bay) {
  return typeof holds[bay] === 'string' ? holds[bay] : '';
}

// {key} for a position that kept the bay, {brk: {from, to, r}} for a break, else null.
export function parseHold(text) {
  const t = typeof text === 'string' ? text : '';
  const b = BREAK_RE.exec(t);
  if (b) return { brk: { from: b[1], to: b[2], r: !!b[3] } };
  return KEY_RE.test(t) ? { key: t } : null;
}

// A hold as it arrives from another board.
export function takeHold(bay, value) {
  if (!Object.hasOwn(BAY_OWNER, bay)) return false;
  holds[bay] = typeof value === 'string' ? value.toUpperCase().slice(0, CUT) : '';
  return true;
}

// An ordinary change: shared only by a board that may write.
export function setHold(bay, who) {
  if (!Object.hasOwn(BAY_OWNER, bay)) return;
  const text = String(who ?? '');
  holds[bay] = text;
  if (liveOn() && !viewOnly()) put('h|' + bay, text);
}

// Among positions of one rank, the one who has the position first.
function byRank(list) {
  const active = new Map();
  const first = p => {
    if (!active.has(p.type)) active.set(p.type, dupActiveOf(p.type, list));
    return active.get(p.type) === p.cs ? 0 : 1;
  };
  return list.map((p, i) => ({ p, i })).sort((a, b) => a.p.rank - b.p.rank || first(a.p) - first(b.p) || a.i - b.i)
    .map(x => x.p);
}

export function naturalCover(bay, online = onlinePositions()) {
  const owner = BAY_OWNER[bay];
  if (!owner) return null;
  const airport = state.cfg.icao;
  if (BAY_ONLY[bay]) {
    for (const type of BAY_ONLY[bay]) {
      const p = byRank(online.filter(q => q.type === type && q.icao === airport))[0];
      if (p) return p;
    }
    return null;
  }
  return byRank(online.filter(p => p.rank >= POS_RANK[owner]))[0] ?? null;
}

const byKey = (key, online) => byRank(online.filter(p => posKey(p) === key))[0] ?? null;

// {owner, by, held, brk?, natural?}; null for a bay without an owner.
export function bayCover(bay, online = onlinePositions()) {
  const owner = BAY_OWNER[bay];
  if (!owner) return null;
  const hold = parseHold(holdOf(bay));
  if (hold?.brk) {
    const relief = byKey(hold.brk.to, online);
    if (relief) return { owner, by: relief, held: false, brk: { ...hold.brk, away: byKey(hold.brk.from, online) } };
  }
  const by = naturalCover(bay, online);
  if (hold?.key) {
    const holder = byKey(hold.key, online);
    if (holder && holder.rank > (by?.rank ?? 0)) return { owner, by: holder, held: true, natural: by };
  }
  return { owner, by, held: false };
}

export function bayMine(bay, online = onlinePositions()) {
  if (viewOnly(online)) return false;
  const cover = bayCover(bay, online);
  if (!cover) return true;
  const me = myPos();
  return !!cover.by && coversHere(me) && me.rank === cover.by.rank;
}

export function bayLocked(bay, online = onlinePositions()) {
  return !bayMine(bay, online);
}

export function bayName(bay) {
  return bayTitle(bay);
}

export function bayList(bays) {
  const names = bays.map(bayName);
  if (names.length < 2) return names.join('');
  return names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
}

// May this controller move, drop or change the strip; warns why not.
export function canMove(strip) {
  const online = onlinePositions();
  if (viewOnly(online)) return observerSays(online);
  if (!strip || bayMine(strip.bay, online)) return true;
  const cover = bayCover(strip.bay, online);
  const whose = cover?.by ? `${cover.by.cs}'s bay` : `a ${cover?.owner} bay and ${cover?.owner} is offline`;
  const me = myPos();
  const type = me.rank ? me.type : 'not a controlling position';
  status(`${bayName(strip.bay)} is ${whose}. You are ${type}: you cannot move or change its strips.`, true);
  return false;
}

// After this controller moved a strip: it flashes when its new bay is someone else's.
export function markHandoff(strip) {
  if (!strip?.fl) return;
  const online = onlinePositions();
  const cover = bayCover(strip.bay, online);
  strip.fl.ho = !!cover?.by && !bayMine(strip.bay, online);
}
