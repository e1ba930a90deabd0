// What the relay tests share: a settings file of their own, the relay on an ephemeral port,
// requests as boards make them, and envelopes of the sealed shape.
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startRelay } from '../launch.mjs';

export const KEY = 'k3y9room0pass7xz';
const running = new Set();
const dirs = [];

after(() => {
  for (const r of running) r.child.kill('SIGKILL');
  for (const d of dirs) rmSync(d, { recursive: true, force: true });
});

// A fresh folder with settings; `extra` adds relay keys.
export function fresh(extra = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'tavrin-relay-'));
  dirs.push(dir);
  writeSettings(dir, extra);
  return dir;
}

export function writeSettings(dir, extra = {}) {
  const point = Buffer.alloc(65, 7);
  point[0] = 4;
  writeFileSync(join(dir, 'settings.json'), JSON.stringify({
    LIVE_URL: 'http://127.0.0.1:17870',
    LIVE_KEY: KEY,
    SYNC_SECRET: 'x'.repeat(43),
    SYNC_SALT: 'relay-test-salt17',
    UPDATE_PUBLIC_KEY: point.toString('base64'),
    UPDATE_SERVER: 'http://127.0.0.1:17870',
    VATSIM_DATA_URL: 'http://127.0.0.1:1',
    METAR_URL: 'http://127.0.0.1:1',
    ...extra,
  }));
}

export async function start(dir, env = {}) {
  const relay = await startRelay({ settings: join(dir, 'settings.json'), data: join(dir, 'data'), env });
  running.add(relay);
  relay.exited.then(() => running.delete(relay));
  return relay;
}

// An envelope of the sealed shape carrying `tag` (the relay never opens one).
export function env(tag) {
  const bytes = Buffer.concat([Buffer.alloc(12, 1), Buffer.from(String(tag)), Buffer.alloc(16, 2)]);
  return { x: bytes.toString('base64') };
}
export function tagOf(envelope) {
  const b = Buffer.from(envelope.x, 'base64');
  return b.subarray(12, b.length - 16).toString();
}

export async function post(url, body, { key = KEY, raw, headers = {} } = {}) {
  const h = { 'Content-Type': 'application/json', ...headers };
  if (key !== null) h['X-Room-Key'] = key;
  const res = await fetch(url + '/sync', { method: 'POST', headers: h, body: raw ?? JSON.stringify(body) });
  const text = await res.text();
  return { status: res.status, text, headers: res.headers,
    json: res.headers.get('content-type')?.startsWith('application/json') ? JSON.parse(text) : undefined };
}

// A board: keeps epoch and revision across exchanges as the board does; `seen` holds the
// tags of the values it got.
export function board(url, room, client, who) {
  const b = {
    url, epoch: '', since: 0, seen: new Map(), peers: [],
    async sync(ops = [], extra = {}) {
      const r = await post(b.url, { room, client, who, ver: '2.5.3', epoch: b.epoch, since: b.since, ops, ...extra });
      assert.equal(r.status, 200, r.text);
      b.epoch = r.json.epoch;
      b.since = r.json.rev;
      b.peers = r.json.peers;
      for (const c of r.json.changes) b.seen.set(c.k, tagOf(c.v));
      return r.json;
    },
  };
  return b;
}

// One change as a board sends it, its value sealed as `tag`.
export function op(k, tag, age = 0, seed = false) {
  return { k, v: env(tag), age, ...(seed ? { seed } : {}) };
}
