// Positions: what a login or a SETUP position is, this board's own, and who is online at the
// airport (EuroScope's controllers or a feed file's, and the live board's peers). No DOM.
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';

export const POS_RANK = { DEL: 1, GND: 2, TWR: 3, DEP: 4, APP: 4, CTR: 5 };
export const FIR_CENTRES = ['CZWG', 'WPG'];
const INSTRUCTOR = /^[A-Z0-9]+(?:_[A-Z0-9]+)*_I_[A-Z]+$/;

export function posOf(name, airport) {
  const cs = String(name ?? '').trim().toUpperCase();
  const parts = cs.split('_').filter(Boolean);
  const type = parts.length ? parts[parts.length - 1] : '';
  const icao = parts.length > 1 && parts[0] !== 'E' ? parts[0] : String(airport ?? '').trim().toUpperCase();
  return { cs, type, icao, rank: Object.hasOwn(POS_RANK, type) ? POS_RANK[type] : 0 };
}

export function coversHere(pos, airport = state.cfg.icao) {
  if (!pos?.rank) return false;
  return pos.icao === airport || (pos.rank === 5 && FIR_CENTRES.includes(pos.icao));
}

export function posKey(pos) {
  return `${pos.icao}_${pos.type}`;
}

export function isInstructor(cs) {
  return INSTRUCTOR.test(String(cs ?? '').toUpperCase());
}

export function esLogin(name) {
  return String(name ?? '').includes('_');
}

// The live board as the sync layer reports it: {on, connected, ready, readyAt, peers}.
export function syncNow() {
  let s = null;
  try {
    s = hooks.syncState() ?? null;
  } catch {
    s = null;
  }
  const peers = Array.isArray(s?.peers) ? s.peers.map(p => String(p ?? '')) : [];
  return {
    on: !!s?.on, connected: !!s?.on && !!s?.connected, ready: !!s?.ready,
    readyAt: Number.isFinite(s?.readyAt) ? s.readyAt : 0, peers,
  };
}

export function liveOn() {
  return syncNow().on;
}

export function linked() {
  try {
    return !!hooks.esLook()?.linked;
  } catch {
    return false;
  }
}

export function needsLink() {
  return liveOn() && !linked();
}

function login() {
  try {
    return String(hooks.login() ?? '');
  } catch {
    return '';
  }
}

export function myPos() {
  return posOf(login() || state.cfg.position, state.cfg.icao);
}

export function isObserver() {
  return myPos().type === 'OBS';
}

function names(list) {
  try {
    const got = list();
    return Array.isArray(got) ? got.map(n => String(n ?? '')) : [];
  } catch {
    return [];
  }
}

// Who is online here, each callsign once, in the order they were found.
export function onlinePositions() {
  const airport = state.cfg.icao;
  const found = [];
  if (!needsLink()) found.push(myPos().cs);
  const es = names(hooks.othersOnline);
  found.push(...(linked() || es.length ? es : names(hooks.feedControllers)));
  const live = syncNow();
  if (live.connected) found.push(...live.peers.filter(esLogin));
  const seen = new Set();
  const out = [];
  for (const n of found) {
    const p = posOf(n, airport);
    if (!p.cs || seen.has(p.cs) || !coversHere(p, airport)) continue;
    seen.add(p.cs);
    out.push(p);
  }
  return out;
}

// The rest of the ownership rules, reachable from here as well.
export { viewOnly, observerSays } from './view.js';
export { BAY_OWNER, BAY_ONLY, holds, naturalCover, bayCover, bayMine, bayLocked, canMove, markHandoff, bayName, bayList,
  setHold } from './cover.js';
