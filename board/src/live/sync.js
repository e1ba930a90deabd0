// The live board connection: the queue of outgoing changes, the regular exchange with the
// server, joining and leaving. The only part of the live board that touches fetch, timers
// and storage; the decisions are in protocol.js.
import { state, board } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { status } from '../core/status.js';
import { SYNC_KEY, PASS_KEY, readJSON, writeKey } from '../core/storage.js';
import { SETTINGS } from '../core/settings.js';
import { APP_VERSION, brandVersion } from '../core/release.js';
import { seal, unseal, canSeal } from './seal.js';
import { viewOnly } from './view.js';
import { showSync } from './indicator.js';
import * as P from './protocol.js';

// The page and the sealing, as this module uses them (tests replace the sealing).
export const env = {
  fetch: (...a) => hooks.pageFetch(...a),
  now: () => hooks.pageNow(),
  later: (fn, ms) => hooks.pageLater(fn, ms),
  cancel: id => hooks.pageCancel(id),
  seal: (k, v) => seal(k, v),
  unseal: (k, e) => unseal(k, e),
  canSeal: () => canSeal(),
};

// The stored connection record ("czwg-sync-v1").
export const record = { on: false, seen: 0, old: [], name: '', url: SETTINGS.LIVE_URL };

// The page's sync record.
export const sync = {
  client: P.clientId(), state: 'off', room: '', epoch: '', since: 0, first: true, ready: false, readyAt: 0, peers: [],
  gen: 0, loop: 0, seq: 0, fails: 0, busy: false, timer: null, seeding: false, clearLocal: null, warned: false,
  outbox: new Map(), inbox: new Map(), store: new Map(), seen: new Set(),
  url: SETTINGS.LIVE_URL, key: SETTINGS.LIVE_KEY, bye: null, rejoin: false,
};

export const liveOn = () => record.on;
export const boardRoom = () => P.roomOf(state.cfg.icao, board.mode);
export const syncName = () => P.nameOf({ name: record.name, login: hooks.login(), position: state.cfg.position });

export function saveSync() {
  writeKey(SYNC_KEY, JSON.stringify(record));
}

export function readSync() {
  Object.assign(record, P.readRecord(readJSON(SYNC_KEY), SETTINGS.LIVE_URL));
}

// What the other live board concerns read of the connection.
export const liveView = {
  on: () => record.on,
  connected: () => record.on && sync.state === 'on',
  ready: () => sync.ready,
  readyAt: () => sync.readyAt,
  peers: () => sync.peers.slice(),
  room: () => sync.room,
  value: name => sync.store.get(name),
  has: name => sync.store.has(name) || sync.outbox.has(name),
  old: () => record.old.slice(),
};

// The connection as positions read it.
export function syncState() {
  return { on: record.on, connected: liveView.connected(), ready: sync.ready, readyAt: sync.readyAt, peers: sync.peers.slice() };
}

// Runs `fn` as seeding: its changes only fill names nobody holds.
export function syncSeeding(fn) {
  sync.seeding = true;
  try {
    return fn();
  } finally {
    sync.seeding = false;
  }
}

// The values that arrived and are not applied yet, handed over once.
export function takeInbox() {
  const taken = new Map(sync.inbox);
  sync.inbox.clear();
  return taken;
}

// Queues one change. Returns true when it was queued.
export function put(k, value, age = 0, always = false) {
  if (!P.isName(k)) return false;
  if (!always && viewOnly()) return false;
  if (sync.seeding && (sync.store.has(k) || sync.outbox.has(k))) return false;
  const c = { value, at: env.now() - (Number(age) || 0), seq: ++sync.seq, seed: sync.seeding, v: undefined, done: false };
  // Sealing starts now, so that a board that is closing can still send the change.
  c.sealing = Promise.resolve()
    .then(() => env.seal(k, value))
    .then(v => { c.v = v; }, () => {})
    .then(() => { c.done = true; });
  sync.outbox.set(k, c);
  sync.inbox.delete(k);
  sync.store.set(k, value);
  syncNudge();
  return true;
}

export function syncSoon(wait, loop) {
  env.cancel(sync.timer);
  sync.timer = env.later(() => {
    sync.timer = null;
    syncTick(loop);
  }, wait);
}

export function syncNudge() {
  if (record.on && sync.state === 'on' && !sync.busy) syncSoon(P.NUDGE_MS, sync.loop);
}

function stopTimer() {
  env.cancel(sync.timer);
  sync.timer = null;
}

// One POST /sync; the status and the body's text. Failures carry a short reason.
async function post(body, timeoutMs, keepalive = false) {
  const ctl = new AbortController();
  const timer = env.later(() => ctl.abort(), timeoutMs);
  const pass = readJSON(PASS_KEY)?.pass;
  try {
    const res = await env.fetch(sync.url + '/sync', {
      method: 'POST', cache: 'no-store', keepalive, signal: ctl.signal, body,
      headers: { 'Content-Type': 'application/json', 'X-Room-Key': sync.key, 'X-Pass': typeof pass === 'string' ? pass : '' },
    });
    return { status: res.status, ok: res.ok, text: await res.text() };
  } catch (e) {
    throw new Error(e?.name === 'AbortError' ? `no answer in ${timeoutMs / 1000} s` : e?.message || String(e));
  } finally {
    env.cancel(timer);
  }
}

function bodyOf(sent, bye = false) {
  return JSON.stringify(P.requestBody({
    room: sync.room, client: sync.client, who: syncName(), ver: APP_VERSION, epoch: sync.epoch, since: sync.since, sent,
    now: env.now(), bye,
  }));
}

function refused(text) {
  record.on = false;
  saveSync();
  sync.busy = false;
  sync.state = 'refused';
  showSync();
  const r = P.refusal(text, brandVersion(APP_VERSION));
  if (r.kind === 'update') hooks.updateCheck();
  status(r.message, true);
}

// One exchange of the chain `loop`, then the next one is scheduled.
export async function syncTick(loop) {
  if (loop !== sync.loop || !record.on) return;
  stopTimer();
  sync.busy = true;
  if (sync.room !== boardRoom()) syncReset(boardRoom());
  const gen = sync.gen;
  const sent = P.firstPending(sync.outbox);
  const stale = () => loop !== sync.loop;
  let wait = P.IDLE_MS;
  try {
    await Promise.all(sent.map(([, c]) => c.sealing));
    if (stale()) return;
    const res = await post(bodyOf(sent), P.SYNC_TIMEOUT_MS);
    if (stale()) return;
    if (res.status === 401) return refused(res.text);
    if (!res.ok) throw new Error(P.statusFailure(res.status));
    const data = JSON.parse(res.text);
    if (stale()) return;
    const changes = Array.isArray(data?.changes) ? data.changes : [];
    const opened = new Map();
    await Promise.all(changes.map(async (ch, i) => {
      if (P.isName(ch?.k)) opened.set(i, await env.unseal(ch.k, ch.v));
    }));
    if (stale()) return;
    if (gen !== sync.gen) {
      // A reset came in meanwhile: the reply belongs to the room or board before it.
      sync.busy = false;
      syncSoon(P.MORE_MS, loop);
      return;
    }
    const { restarted, unreadable } = P.takeReply(sync, data, sent, opened);
    syncAway();
    if (unreadable && !sync.warned) {
      sync.warned = true;
      status(P.unreadableMessage(unreadable), true);
    }
    if (sync.state !== 'on') status(P.connectedMessage(sync.room));
    if (!sync.ready) sync.readyAt = env.now();
    Object.assign(sync, { state: 'on', fails: 0, ready: true });
    const first = sync.first;
    if (restarted || (first && data.empty === true)) hooks.syncShareAll();
    else if (hooks.fmpNeedsOps() && !liveView.has('c|ops')) syncSeeding(() => hooks.shareCfg(['ops']));
    else if (first) sync.clearLocal = new Set(sent.map(([k]) => k));
    sync.first = false;
    hooks.syncApply();
    wait = P.replyWait(data.wait, sync.outbox.size > 0);
  } catch (e) {
    if (stale()) return;
    if (sync.state !== 'lost') status(P.lostMessage(e?.message || String(e)), true);
    sync.state = 'lost';
    sync.fails += 1;
    wait = P.failWait(sync.fails);
  }
  showSync();
  sync.busy = false;
  syncSoon(wait, loop);
}

export function syncReset(room = boardRoom()) {
  sync.gen += 1;
  Object.assign(sync, { room, epoch: '', since: 0, first: true, ready: false, peers: [], warned: false, clearLocal: null,
    readyAt: 0 });
  hooks.liveForget();
  sync.outbox.clear();
  sync.inbox.clear();
  sync.store.clear();
  sync.seen.clear();
}

// Back after a long time: what is on the board now is left over, never seeded by itself.
export function syncAway() {
  const d = P.awayDecision(record, env.now(), () => [...state.strips, ...state.closed].map(s => s.id));
  if (!d) return;
  Object.assign(record, d);
  saveSync();
}

export function syncConnect(address, key, name = '') {
  void name; // every connect shows the board under its own name
  if (!env.canSeal()) {
    status('Sync needs encryption this browser does not offer here. Open the board in Tavrin or from EuroScope.', true);
    return false;
  }
  Object.assign(record, { url: address, name: '', on: true, seen: env.now(), old: [] });
  saveSync();
  sync.url = address;
  sync.key = key;
  sync.bye = null;
  syncReset();
  Object.assign(sync, { state: 'wait', fails: 0, busy: false });
  showSync();
  const loop = ++sync.loop;
  status(P.unencrypted(address) ? 'Connecting. Note: an http:// address is not encrypted.' : 'Connecting to the sync server…');
  syncTick(loop);
  return true;
}

export function syncStart() {
  readSync();
  sync.url = SETTINGS.LIVE_URL;
  sync.key = SETTINGS.LIVE_KEY;
  showSync();
  if (!record.on || !P.validAddress(record.url) || !env.canSeal()) return;
  syncAway();
  syncReset();
  sync.state = 'wait';
  syncTick(++sync.loop);
}

export function syncDisconnect() {
  syncReset();
  sync.loop += 1;
  stopTimer();
  sync.busy = false;
  record.on = false;
  sync.state = 'off';
  saveSync();
  showSync();
}

// The last exchange: what is sealed already, and word that this board is leaving.
export function syncGoodbye(off = false) {
  if (off) {
    record.on = false;
    saveSync();
  }
  if (sync.bye) return sync.bye;
  sync.loop += 1;
  stopTimer();
  if (!sync.room || !P.validAddress(sync.url) || sync.state === 'off' || sync.state === 'refused') {
    sync.bye = Promise.resolve();
    return sync.bye;
  }
  const sent = P.firstPending(sync.outbox).filter(([, c]) => c.done);
  const body = bodyOf(sent, true);
  sync.bye = post(body, P.BYE_TIMEOUT_MS, body.length < P.KEEPALIVE_MAX).then(() => {}, () => {});
  return sync.bye;
}

// Leaves the room for a while (board switch, EuroScope gone): joined again by syncRejoin.
export function syncLeaveRoom() {
  if (!record.on) return false;
  syncGoodbye(false);
  syncDisconnect();
  sync.rejoin = true;
  return true;
}

// EuroScope went away: the board leaves the live board until it is back.
export function syncEuroScopeGone() {
  if (!syncLeaveRoom()) return false;
  status('EuroScope disconnected, so this board left the live board. It joins again when EuroScope is back.', true);
  return true;
}

export function syncRejoin() {
  if (!sync.rejoin) return;
  sync.rejoin = false;
  if (!record.on) syncConnect(SETTINGS.LIVE_URL, SETTINGS.LIVE_KEY, '');
}
