#!/usr/bin/env node
// The relay: the live board server. Boards of one room POST /sync with their changes and get
// back what the others changed; per value name the change made latest wins. Values are sealed
// by the boards and stored as they come. The store lives in memory and is written to
// DIR/relay-store.json (temp file + rename) before a change is answered, so a restart loses
// nothing.
//   node relay/server.mjs [--settings FILE] [--data DIR] [--port N]
import http from 'node:http';
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadSettings, settingsPath } from '../tools/settings.mjs';

export const MAX_BODY = 2 * 1024 * 1024;
export const MAX_OPS = 200;
const MAX_VALUE = 64 * 1024;
const PEER_TIMEOUT = 30_000;
const WAIT = 1000;
const STORE_FILE = 'relay-store.json';

const SKEY = '(?:F:(?:dep|arr):[A-Z0-9_-]{1,12}:[A-Z0-9]{0,4}|M:[a-z0-9]{1,16})';
export const SPROP = new RegExp('^(?:' + SKEY +
  '\\|(?:make|bay|gone|text|accepted|d\\.[a-z]{1,8}|fl\\.[a-z0-9]{1,6})' +
  '|o\\|(?:arr|twr|rwb|air|gnd|cl|info|local|pdc|seq|pst)' +
  '|h\\|(?:arr|twr|rwb|air|gnd|cl|local|pdc|seq|pst)' +
  '|t\\|[0-2]|a\\|(?:del|gnd|twr)|c\\|(?:arr|dep|ops))$');
const ROOM = /^[A-Z0-9]{4}$/;
const CLIENT = /^[0-9a-z]{1,32}$/;

class HttpError extends Error {
  constructor(status, message) { super(message); this.status = status; }
}

// The store: rooms of values, each value with the moment of its change and the room revision
// at which it was stored. The epoch is new whenever the data is lost.
export class Store {
  constructor(dir) {
    this.file = dir ? join(dir, STORE_FILE) : null;
    this.rooms = new Map();
    this.epoch = '';
    if (this.file) {
      mkdirSync(dir, { recursive: true });
      this.load();
    }
    if (!this.epoch) {
      this.epoch = randomBytes(8).toString('hex');
      this.save();
    }
  }

  load() {
    let text;
    try {
      text = readFileSync(this.file, 'utf8');
    } catch (e) {
      if (e.code === 'ENOENT') return;
      throw new Error(`cannot read the store ${this.file}: ${e.message}`);
    }
    let data;
    try {
      data = JSON.parse(text);
    } catch (e) {
      // A store that cannot be read is kept aside, never overwritten.
      const aside = `${this.file}.unreadable-${Date.now()}`;
      renameSync(this.file, aside);
      console.error(`relay: the store was unreadable (${e.message}); kept as ${aside}, starting empty`);
      return;
    }
    this.epoch = typeof data.epoch === 'string' ? data.epoch : '';
    for (const [name, room] of Object.entries(data.rooms ?? {})) {
      const values = new Map();
      for (const [k, e] of Object.entries(room.values ?? {})) values.set(k, e);
      this.rooms.set(name, { rev: room.rev | 0, values, peers: new Map() });
    }
  }

  save() {
    if (!this.file) return;
    const rooms = {};
    for (const [name, room] of this.rooms) {
      rooms[name] = { rev: room.rev, values: Object.fromEntries(room.values) };
    }
    const tmp = `${this.file}.tmp-${process.pid}`;
    writeFileSync(tmp, JSON.stringify({ epoch: this.epoch, rooms }));
    renameSync(tmp, this.file);
  }

  room(name) {
    let room = this.rooms.get(name);
    if (!room) {
      room = { rev: 0, values: new Map(), peers: new Map() };
      this.rooms.set(name, room);
    }
    return room;
  }

  // One exchange of a board: its changes go in, the values changed after `since` come out.
  sync(req, now = Date.now()) {
    const room = this.room(req.room);
    let changed = false;
    for (const op of req.ops) {
      if (op.v === undefined) continue; // the board could not seal it
      const at = now - op.age;
      const held = room.values.get(op.k);
      if (held && (op.seed || held.at > at)) continue;
      room.rev += 1;
      room.values.set(op.k, { v: op.v, at, rev: room.rev });
      changed = true;
    }
    if (changed) this.save();

    for (const [id, peer] of room.peers) {
      if (now - peer.last > PEER_TIMEOUT) room.peers.delete(id);
    }
    if (req.bye) room.peers.delete(req.client);
    else room.peers.set(req.client, { who: req.who, last: now });

    // A board of another epoch has nothing the store can build on: it gets everything.
    const since = req.epoch === this.epoch ? req.since : 0;
    const changes = [];
    for (const [k, e] of room.values) {
      if (e.rev > since) changes.push({ rev: e.rev, k, v: e.v });
    }
    changes.sort((a, b) => a.rev - b.rev);
    return {
      epoch: this.epoch,
      rev: room.rev,
      changes: changes.map(({ k, v }) => ({ k, v })),
      peers: [...room.peers.values()].map(p => p.who),
      empty: room.values.size === 0,
      wait: WAIT,
    };
  }
}

// Checks a whole request before anything of it is stored.
export function parseSync(text) {
  let body;
  try {
    body = JSON.parse(text);
  } catch (e) {
    throw new HttpError(400, `malformed JSON: ${e.message}`);
  }
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(400, 'the body must be a JSON object');
  const { room, client, who = '', epoch = '', since = 0, ops = [], bye = false } = body;
  if (typeof room !== 'string' || !ROOM.test(room)) throw new HttpError(400, 'room must be a 4-character airport code');
  if (typeof client !== 'string' || !CLIENT.test(client)) throw new HttpError(400, 'client must be 1 to 32 of 0-9 and a-z');
  if (typeof who !== 'string') throw new HttpError(400, 'who must be text');
  if (typeof epoch !== 'string') throw new HttpError(400, 'epoch must be text');
  if (typeof since !== 'number' || !Number.isInteger(since) || since < 0) throw new HttpError(400, 'since must be a whole number');
  if (!Array.isArray(ops)) throw new HttpError(400, 'ops must be an array');
  if (ops.length > MAX_OPS) throw new HttpError(400, `at most ${MAX_OPS} ops in one exchange`);
  const clean = ops.map((op, i) => {
    if (!op || typeof op !== 'object') throw new HttpError(400, `ops[${i}] must be an object`);
    if (typeof op.k !== 'string' || !SPROP.test(op.k)) throw new HttpError(400, `ops[${i}].k is not a value name`);
    const age = op.age ?? 0;
    if (typeof age !== 'number' || !Number.isFinite(age) || age < 0) throw new HttpError(400, `ops[${i}].age must be a number of milliseconds`);
    if (op.v !== undefined && JSON.stringify(op.v).length > MAX_VALUE) throw new HttpError(400, `ops[${i}].v is too large`);
    return { k: op.k, v: op.v, age, seed: op.seed === true };
  });
  return { room, client, who: who.slice(0, 64), epoch, since, ops: clean, bye: bye === true };
}

function keyMatches(given, key) {
  if (typeof given !== 'string') return false;
  // Hashes of equal length, so the comparison time says nothing about the key.
  const a = createHash('sha256').update(given).digest();
  const b = createHash('sha256').update(key).digest();
  return timingSafeEqual(a, b);
}

function readBody(req) {
  return new Promise((done, fail) => {
    const declared = Number(req.headers['content-length']);
    if (declared > MAX_BODY) return fail(new HttpError(413, 'request body too large'));
    const parts = [];
    let size = 0;
    req.on('data', chunk => {
      size += chunk.length;
      if (size > MAX_BODY) {
        fail(new HttpError(413, 'request body too large'));
        req.destroy();
      } else parts.push(chunk);
    });
    req.on('end', () => done(Buffer.concat(parts).toString('utf8')));
    req.on('error', fail);
  });
}

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type, X-Room-Key, X-Pass',
  'Access-Control-Max-Age': '600',
};

function send(res, status, body) {
  const json = typeof body !== 'string';
  const text = json ? JSON.stringify(body) : body + '\n';
  res.writeHead(status, {
    ...CORS,
    'Content-Type': json ? 'application/json' : 'text/plain; charset=utf-8',
    'Cache-Control': 'no-store',
    'Content-Length': Buffer.byteLength(text),
  });
  res.end(text);
}

export function createRelay({ key, store }) {
  if (typeof key !== 'string' || !key) throw new Error('the relay needs a room key');
  return http.createServer(async (req, res) => {
    const path = (req.url ?? '').split('?')[0];
    try {
      if (req.method === 'OPTIONS') {
        res.writeHead(204, CORS);
        return res.end();
      }
      if (path !== '/sync') throw new HttpError(404, 'not found');
      if (req.method !== 'POST') throw new HttpError(405, 'use POST');
      if (!keyMatches(req.headers['x-room-key'], key)) throw new HttpError(401, 'wrong room key');
      const body = parseSync(await readBody(req));
      send(res, 200, store.sync(body));
    } catch (e) {
      const status = e instanceof HttpError ? e.status : 500;
      if (status === 500) console.error(`relay: ${req.method} ${path}: ${e.stack ?? e}`);
      if (!res.headersSent) {
        if (status === 413) res.setHeader('Connection', 'close');
        send(res, status, status === 500 ? 'internal error' : e.message);
      }
    }
  });
}

function parseArgs(argv) {
  const opts = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--settings' || a === '--data' || a === '--port') {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      opts[a.slice(2)] = argv[++i];
    } else throw new Error(`unknown argument ${a}`);
  }
  return opts;
}

async function main() {
  const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
  const opts = parseArgs(process.argv.slice(2));
  const settings = loadSettings(resolve(opts.settings ?? settingsPath()));
  let port = new URL(settings.LIVE_URL).port || (settings.LIVE_URL.startsWith('https:') ? 443 : 80);
  if (opts.port !== undefined) port = opts.port;
  port = Number(port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`not a port: ${opts.port}`);
  const store = new Store(resolve(opts.data ?? join(root, 'build', 'relay-data')));
  const server = createRelay({ key: settings.LIVE_KEY, store });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', ok);
  });
  console.log(`relay: listening on http://127.0.0.1:${server.address().port}`);
  const stop = () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch(e => {
    console.error(`relay: ${e.message}`);
    process.exit(1);
  });
}
