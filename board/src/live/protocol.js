// The live board exchange's decisions: value names, rooms, what a request carries, what a
// reply means, how long to wait. No DOM, no fetch, no timers: sync.js does the effects.

export const SYNC_AWAY = 10_800_000;
export const MAX_OPS = 200;
export const SYNC_TIMEOUT_MS = 8000;
export const BYE_TIMEOUT_MS = 2500;
export const KEEPALIVE_MAX = 60000;
export const NUDGE_MS = 150;
export const MORE_MS = 100;
export const IDLE_MS = 1000;
export const WAIT_MIN = 500;
export const WAIT_MAX = 15000;
export const SEEN_EVERY = 60_000;
export const PEER_CHARS = 24;

const STRIP = 'F:(?:dep|arr):[A-Z0-9_-]{1,12}:[A-Z0-9]{0,4}|M:[a-z0-9]{1,16}';
const BAYS = 'arr|twr|rwb|air|gnd|cl|info|local|pdc|seq|pst';
const HOLD_BAYS = 'arr|twr|rwb|air|gnd|cl|local|pdc|seq|pst';
export const SKEY = new RegExp(`^(?:${STRIP})$`);
export const SPROP = new RegExp(`^(?:(?:${STRIP})\\|(?:make|bay|gone|text|accepted|d\\.[a-z]{1,8}|fl\\.[a-z0-9]{1,6})` +
  `|o\\|(?:${BAYS})|h\\|(?:${HOLD_BAYS})|t\\|[0-2]|a\\|(?:del|gnd|twr)|c\\|(?:arr|dep|ops))$`);

export const isName = k => typeof k === 'string' && SPROP.test(k);

// 8 to 10 characters of 0-9 and a-z, made once per page.
export function clientId(random = Math.random) {
  return Math.floor(random() * 36 ** 10).toString(36).padStart(8, '0');
}

// The operations room is the airport; the Training Environment's has X for its first letter.
export function roomOf(icao, mode) {
  const code = String(icao ?? '');
  return mode === 'training' && code ? 'X' + code.slice(1) : code;
}

export function roomName(room) {
  const r = String(room ?? '');
  return r.startsWith('X') ? `C${r.slice(1)} (Training Environment)` : r;
}

// The name a board shows on the live board: never a EuroScope-looking name unless it is one.
export function nameOf({ name, login, position }) {
  if (name) return String(name);
  if (login) return String(login);
  return String(position ?? '').replace(/_/g, ' ');
}

export function parseAddress(address) {
  const text = String(address ?? '').trim();
  if (!text) return null;
  try {
    const url = new URL(/^[a-z][a-z0-9+.-]*:/i.test(text) ? text : 'https://' + text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
  } catch {
    return null;
  }
}

export const validAddress = address => !!parseAddress(address);

// True for a plain http address off this computer: what goes over it can be read on the way.
export function unencrypted(address) {
  const url = parseAddress(address);
  return !!url && url.protocol === 'http:' && url.hostname !== 'localhost' && url.hostname !== '127.0.0.1';
}

// The first `max` pending changes, in the order their names were first queued.
export function firstPending(outbox, max = MAX_OPS, ready = () => true) {
  const out = [];
  for (const [k, c] of outbox) {
    if (out.length >= max) break;
    if (ready(c)) out.push([k, c]);
  }
  return out;
}

export function opOf(k, c, now) {
  const op = { k };
  if (c.v !== undefined) op.v = c.v;
  op.age = Math.max(0, now - c.at);
  if (c.seed) op.seed = true;
  return op;
}

export function requestBody({ room, client, who, ver, epoch, since, sent, now, bye = false }) {
  const body = { room, client, who, ver, epoch, since, ops: sent.map(([k, c]) => opOf(k, c, now)) };
  if (bye) body.bye = true;
  return body;
}

// What a 401 body says: the kind of refusal and the warning for it.
export function refusal(text, brand) {
  const body = String(text ?? '');
  const head = body.toLowerCase();
  if (head.startsWith('update needed')) {
    return { kind: 'update', message: `Live board: ${brand} is no longer supported, so it cannot connect to the live board. ` +
      'Press UPDATE (top right), or install the latest Tavrin from the website.' };
  }
  if (head.startsWith('sign in needed')) return { kind: 'sign-in', message: 'Sync: the live board refused this board. Get the latest Tavrin.' };
  if (head.startsWith('not on the list')) return { kind: 'list', message: 'Live board: ' + body.trim() };
  return { kind: 'key', message: 'Sync: the live board refused this board\'s password. It may have been changed; get the latest board file.' };
}

// The failure text of a status that is not a success and not 401.
export function statusFailure(status) {
  return status === 429 ? 'the server is refusing for now' : 'server answered ' + status;
}

// The pause after a successful exchange.
export function replyWait(wait, more) {
  if (more) return MORE_MS;
  return typeof wait === 'number' && Number.isFinite(wait) ? Math.min(WAIT_MAX, Math.max(WAIT_MIN, wait)) : IDLE_MS;
}

// The pause after `fails` failures in a row: 1, 2, 3, 4, 5, 5, ... seconds.
export const failWait = fails => Math.min(5000, 1000 * Math.max(1, fails));

export const lostMessage = why => `Sync lost (${why}). Your board still works; retrying.`;
export const connectedMessage = room => `Sync connected. Strips are shared on ${roomName(room)}.`;
export const unreadableMessage = n =>
  `Sync: ${n} change(s) could not be opened. They come from a board of another version; every controller needs the latest board.`;

// Takes a reply in (the parts that touch only the sync record): drops the sent changes not
// queued again, reseeds the store after a server restart, and fills inbox and store.
// `opened` maps a change's index to its value (undefined when it did not open).
export function takeReply(sync, data, sent, opened) {
  if (!data || typeof data !== 'object' || !Array.isArray(data.changes)) throw new Error('that is not a sync server');
  for (const [k, c] of sent) if (sync.outbox.get(k)?.seq === c.seq) sync.outbox.delete(k);
  const restarted = !!sync.epoch && data.epoch !== sync.epoch;
  if (restarted) {
    sync.store.clear();
    sync.seen.clear();
    for (const [k, c] of sync.outbox) sync.store.set(k, c.value);
  }
  sync.epoch = data.epoch == null ? '' : String(data.epoch);
  sync.since = data.rev ?? 0;
  let unreadable = 0;
  data.changes.forEach((ch, i) => {
    const k = ch?.k;
    if (!isName(k) || sync.outbox.has(k)) return;
    const v = opened.get(i);
    if (v === undefined) {
      unreadable += 1;
      return;
    }
    sync.inbox.set(k, v);
    sync.store.set(k, v);
  });
  sync.peers = Array.isArray(data.peers) ? data.peers.map(p => String(p).slice(0, PEER_CHARS)) : [];
  return { restarted, unreadable };
}

// The stored connection record over its defaults; the address always the build's.
export function readRecord(raw, url) {
  const r = raw && typeof raw === 'object' && !Array.isArray(raw) ? raw : {};
  return {
    on: r.on === true,
    seen: typeof r.seen === 'number' && Number.isFinite(r.seen) ? r.seen : 0,
    old: Array.isArray(r.old) ? r.old.filter(x => typeof x === 'string') : [],
    name: typeof r.name === 'string' ? r.name : '',
    url,
  };
}

// Back after a long time: which strips are left over, and the new `seen`. Null: no change.
export function awayDecision(record, now, stripIds) {
  if (record.seen && now - record.seen > SYNC_AWAY) return { old: stripIds(), seen: now };
  if (!record.seen || now - record.seen > SEEN_EVERY) return { seen: now };
  return null;
}

// The indicator's tooltip.
export function liveTip({ on, state, peers }) {
  let text;
  if (state === 'refused') text = 'refused';
  else if (!on) text = 'not connected';
  else if (state === 'on') text = `connected, ${peers.length} on`;
  else if (state === 'lost') text = 'connection lost';
  else text = 'connecting…';
  return 'Live board: ' + text;
}
