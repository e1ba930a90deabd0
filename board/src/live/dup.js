// Two controllers on one position: who has it, who asks for it, and the record that says so
// on the live board. No DOM.
import { state } from '../core/state.js';
import { isRecord } from '../core/util.js';
import { hooks } from '../core/hooks.js';
import { myPos, isObserver, needsLink, isInstructor, liveOn, syncNow, onlinePositions } from './positions.js';
import { put } from './put.js';

export const DUP_TYPES = ['DEL', 'GND', 'TWR'];
export const DUP_WAIT_MS = 15000;
const CUT = 24;

// Type -> {on, rq}; forgotten at every reset of the live board connection.
export const dup = {};
// The callsign this controller last handed the position over to (this page only).
export const handed = { to: '' };

const cleanCs = v => (typeof v === 'string' ? v.toUpperCase().slice(0, CUT) : '');

export function dupOf(type) {
  const r = dup[type];
  return { on: r?.on ?? '', rq: r?.rq ?? '' };
}

export function dupDone() {
  return handed.to;
}

export function setDupDone(cs) {
  handed.to = String(cs ?? '');
}

// A record as it arrives from another board.
export function takeDup(type, value) {
  const t = String(type ?? '').toUpperCase();
  if (!DUP_TYPES.includes(t)) return false;
  const v = isRecord(value) ? value : {};
  dup[t] = { on: cleanCs(v.on), rq: cleanCs(v.rq) };
  return true;
}

export function forgetDups() {
  for (const k of Object.keys(dup)) delete dup[k];
}

export function dupList(type, online = onlinePositions()) {
  if (!DUP_TYPES.includes(type)) return [];
  const airport = state.cfg.icao;
  const seen = new Set();
  return online.filter(p => {
    if (p.type !== type || p.icao !== airport || !p.cs || isInstructor(p.cs) || seen.has(p.cs)) return false;
    seen.add(p.cs);
    return true;
  });
}

const parts = cs => cs.split('_').filter(Boolean).length;

// Nobody recorded: the plainest login first (CYWG_GND before CYWG_1_GND), then A to Z.
export function dupFirst(list) {
  const css = list.map(p => (typeof p === 'string' ? p : p.cs)).filter(Boolean);
  css.sort((a, b) => parts(a) - parts(b) || (a < b ? -1 : a > b ? 1 : 0));
  return css[0] ?? '';
}

export function dupActiveOf(type, online = onlinePositions()) {
  const list = dupList(type, online);
  if (list.length < 2) return list[0]?.cs ?? '';
  const on = dupOf(type).on;
  return on && list.some(p => p.cs === on) ? on : dupFirst(list);
}

// {me, list} when this board is one of two or more controllers on its position on the live
// board (never an observer, a board that needs the link, or an instructor); else null.
export function dupSeat(online = onlinePositions()) {
  if (!liveOn() || isObserver() || needsLink()) return null;
  const me = myPos();
  if (isInstructor(me.cs)) return null;
  const list = dupList(me.type, online);
  return list.length >= 2 && list.some(p => p.cs === me.cs) ? { me, list } : null;
}

// This board is the second controller on its position.
export function isRelief(online = onlinePositions()) {
  const seat = dupSeat(online);
  return !!seat && dupActiveOf(seat.me.type, online) !== seat.me.cs;
}

export function setDup(type, record) {
  const rec = { on: String(record?.on ?? ''), rq: String(record?.rq ?? '') };
  dup[type] = rec;
  if (liveOn()) put('a|' + type.toLowerCase(), { ...rec }, true);
}

// The one who has the position writes it down, once the board has heard who is online.
export function dupCheck(online = onlinePositions(), now = hooks.pageNow()) {
  const live = syncNow();
  if (!live.on || !live.connected || !live.ready || now - live.readyAt < DUP_WAIT_MS) return false;
  if (isObserver() || needsLink()) return false;
  const me = myPos();
  if (isInstructor(me.cs) || !DUP_TYPES.includes(me.type) || me.icao !== state.cfg.icao || !me.cs) return false;
  if (dupActiveOf(me.type, online) !== me.cs) return false;
  const list = dupList(me.type, online);
  const had = dupOf(me.type);
  const rq = had.rq && had.rq !== me.cs && list.some(p => p.cs === had.rq) ? had.rq : '';
  if (had.on === me.cs && had.rq === rq && dup[me.type]) return false;
  setDup(me.type, { on: me.cs, rq });
  return true;
}
