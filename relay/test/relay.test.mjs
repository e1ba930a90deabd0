// The relay run as a program on an ephemeral port, spoken to the way boards speak to it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { request } from 'node:http';

const server = join(import.meta.dirname, '..', 'server.mjs');
const KEY = 'k3y9room0pass7xz';
const running = new Set();
const dirs = [];

function makeSettings(dir) {
  const point = Buffer.alloc(65, 7);
  point[0] = 4;
  const path = join(dir, 'settings.json');
  writeFileSync(path, JSON.stringify({
    LIVE_URL: 'http://127.0.0.1:17870',
    LIVE_KEY: KEY,
    SYNC_SECRET: 'x'.repeat(43),
    SYNC_SALT: 'relay-test-salt17',
    UPDATE_PUBLIC_KEY: point.toString('base64'),
    UPDATE_SERVER: 'http://127.0.0.1:17870',
    VATSIM_DATA_URL: 'http://127.0.0.1:1',
    METAR_URL: 'http://127.0.0.1:1',
  }));
  return path;
}

function start(dir) {
  const child = spawn(process.execPath, [server, '--settings', join(dir, 'settings.json'),
    '--data', join(dir, 'data'), '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(child);
  let out = '';
  child.stderr.on('data', d => { out += d; });
  return new Promise((ok, fail) => {
    child.stdout.on('data', d => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) ok({ child, url: m[1], output: () => out });
    });
    child.on('exit', code => fail(new Error(`relay exited (${code}): ${out}`)));
  });
}

function stop(relay) {
  return new Promise(ok => {
    relay.child.on('exit', () => { running.delete(relay.child); ok(); });
    relay.child.kill('SIGTERM');
  });
}

after(() => {
  for (const c of running) c.kill('SIGKILL');
  for (const d of dirs) rmSync(d, { recursive: true, force: true });
});

async function post(url, body, { key = KEY, raw } = {}) {
  const headers = { 'Content-Type': 'application/json' };
  if (key !== null) headers['X-Room-Key'] = key;
  const res = await fetch(url + '/sync', { method: 'POST', headers, body: raw ?? JSON.stringify(body) });
  const text = await res.text();
  return { status: res.status, text, json: res.headers.get('content-type')?.startsWith('application/json') ? JSON.parse(text) : undefined };
}

// A board: keeps epoch and revision across exchanges, as the board does.
function board(url, room, client, who) {
  const b = {
    url, epoch: '', since: 0, seen: new Map(), peers: [],
    async sync(ops = [], extra = {}) {
      const r = await post(b.url, { room, client, who, ver: '2.5.3', epoch: b.epoch, since: b.since, ops, ...extra });
      assert.equal(r.status, 200, r.text);
      b.epoch = r.json.epoch;
      b.since = r.json.rev;
      b.peers = r.json.peers;
      for (const c of r.json.changes) b.seen.set(c.k, c.v);
      return r.json;
    },
  };
  return b;
}

function fresh() {
  const dir = mkdtempSync(join(tmpdir(), 'tavrin-relay-'));
  dirs.push(dir);
  makeSettings(dir);
  return dir;
}

test('two boards of one room see each other, other rooms stay apart', async () => {
  const relay = await start(fresh());
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  const t = board(relay.url, 'XYWG', 'cccc3333', 'GND');

  const first = await a.sync();
  assert.equal(first.empty, true);
  assert.equal(typeof first.epoch, 'string');
  assert.deepEqual(first.changes, []);

  await a.sync([{ k: 'F:dep:ACA123:CYWG|bay', v: 'env-cl', age: 0 }, { k: 'c|arr', v: 'env-36', age: 0 }]);
  const got = await b.sync();
  assert.equal(got.empty, false);
  assert.deepEqual(Object.fromEntries(b.seen), { 'F:dep:ACA123:CYWG|bay': 'env-cl', 'c|arr': 'env-36' });
  assert.deepEqual(new Set(got.peers), new Set(['CYWG_TWR', 'CYWG_GND']));

  await b.sync([{ k: 'F:dep:ACA123:CYWG|bay', v: 'env-gnd', age: 0 }]);
  const back = await a.sync();
  // Only what changed since the last exchange comes back.
  assert.deepEqual(back.changes, [{ k: 'F:dep:ACA123:CYWG|bay', v: 'env-gnd' }]);
  assert.deepEqual((await a.sync()).changes, []);

  const training = await t.sync();
  assert.equal(training.empty, true);
  assert.deepEqual(training.changes, []);
  assert.deepEqual(training.peers, ['GND']);

  // The goodbye takes a board off the list at once.
  await b.sync([], { bye: true });
  assert.deepEqual((await a.sync()).peers, ['CYWG_TWR']);
  await stop(relay);
});

test('the change made latest wins, and a seed never replaces a value', async () => {
  const relay = await start(fresh());
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  const k = 'F:arr:WJA45:KMSP|d.alt';
  const cases = [
    // [who sends, value, age, seed, value the room then holds]
    [a, 'one', 0, false, 'one'],
    [b, 'from-euroscope', 3000, false, 'one'], // made 3 s before a's change
    [b, 'two', 0, false, 'two'],
    [a, 'seed', 0, true, 'two'],
    [a, 'stale', 60_000, false, 'two'],
    [a, 'three', 0, false, 'three'],
  ];
  for (const [who, v, age, seed, holds] of cases) {
    await who.sync([{ k, v, age, ...(seed ? { seed } : {}) }]);
    const c = board(relay.url, 'CYWG', 'cccc3333', 'OBS');
    await c.sync();
    assert.equal(c.seen.get(k), holds, `after ${v}`);
  }
  // A seed fills a name the room does not hold; a change without an envelope is not stored.
  await a.sync([{ k: 'c|dep', v: 'seeded', age: 0, seed: true }, { k: 'c|ops', age: 0 }]);
  const c = board(relay.url, 'CYWG', 'dddd4444', 'OBS');
  await c.sync();
  assert.equal(c.seen.get('c|dep'), 'seeded');
  assert.equal(c.seen.has('c|ops'), false);
  await stop(relay);
});

test('a wrong or missing room key is refused and changes nothing', async () => {
  const relay = await start(fresh());
  const body = { room: 'CYWG', client: 'aaaa1111', who: 'X', epoch: '', since: 0, ops: [{ k: 't|0', v: 'bad', age: 0 }] };
  for (const key of [null, '', 'wrong', KEY.toUpperCase(), KEY + 'x', KEY.slice(0, -1)]) {
    const r = await post(relay.url, body, { key });
    assert.equal(r.status, 401, `key ${key}`);
    // Not one of the words that mean something else to the board.
    assert.doesNotMatch(r.text, /^(update needed|sign in needed|not on the list)/i);
  }
  const a = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_TWR');
  const r = await a.sync();
  assert.equal(r.empty, true);
  assert.deepEqual(r.peers, ['CYWG_TWR']);
  assert.doesNotMatch(relay.output(), new RegExp(KEY));
  await stop(relay);
});

test('malformed requests are refused with a clear reason and nothing is lost', async () => {
  const relay = await start(fresh());
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([{ k: 't|1', v: 'kept', age: 0 }]);
  const ok = { room: 'CYWG', client: 'bbbb2222', who: 'X', epoch: '', since: 0 };
  const good = { k: 't|1', v: 'overwritten', age: 0 };
  const cases = [
    ['{"room":"CYWG",', 400, /malformed JSON/],
    ['[1,2]', 400, /object/],
    [JSON.stringify({ ...ok, room: 'cywg' }), 400, /room/],
    [JSON.stringify({ ...ok, room: undefined }), 400, /room/],
    [JSON.stringify({ ...ok, client: 'A B' }), 400, /client/],
    [JSON.stringify({ ...ok, ops: 'x' }), 400, /ops/],
    [JSON.stringify({ ...ok, since: -1 }), 400, /since/],
    // One bad op refuses the whole request: the good one before it is not stored either.
    [JSON.stringify({ ...ok, ops: [good, { k: 'X|bay', v: 'e', age: 0 }] }), 400, /value name/],
    [JSON.stringify({ ...ok, ops: [good, { k: 't|2', v: 'e', age: 'old' }] }), 400, /age/],
    [JSON.stringify({ ...ok, ops: Array.from({ length: 201 }, () => good) }), 400, /200/],
    [JSON.stringify({ ...ok, ops: [{ ...good, v: 'x'.repeat(3 * 1024 * 1024) }] }), 413, /too large/],
  ];
  for (const [raw, status, reason] of cases) {
    const r = await post(relay.url, null, { raw });
    assert.equal(r.status, status, raw.slice(0, 80));
    assert.match(r.text, reason);
  }
  const wrongPath = await fetch(relay.url + '/other', { method: 'POST', headers: { 'X-Room-Key': KEY } });
  assert.equal(wrongPath.status, 404);
  const get = await fetch(relay.url + '/sync', { headers: { 'X-Room-Key': KEY } });
  assert.equal(get.status, 405);

  const c = board(relay.url, 'CYWG', 'cccc3333', 'OBS');
  await c.sync();
  assert.deepEqual(Object.fromEntries(c.seen), { 't|1': 'kept' });
  await stop(relay);
});

test('a browser board is let in across origins', async () => {
  const relay = await start(fresh());
  const pre = await new Promise((ok, fail) => {
    const req = request(relay.url + '/sync', {
      method: 'OPTIONS',
      headers: { Origin: 'null', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type,x-room-key,x-pass' },
    }, ok);
    req.on('error', fail);
    req.end();
  });
  assert.equal(pre.statusCode, 204);
  assert.equal(pre.headers['access-control-allow-origin'], '*');
  assert.match(pre.headers['access-control-allow-headers'], /X-Room-Key/i);
  assert.match(pre.headers['access-control-allow-headers'], /X-Pass/i);
  const r = await fetch(relay.url + '/sync', { method: 'POST', headers: { 'X-Room-Key': KEY, Origin: 'null' },
    body: JSON.stringify({ room: 'CYWG', client: 'a1', who: 'W', epoch: '', since: 0, ops: [] }) });
  assert.equal(r.status, 200);
  assert.equal(r.headers.get('access-control-allow-origin'), '*');
  assert.equal(r.headers.get('cache-control'), 'no-store');
  await stop(relay);
});

test('the store survives a restart with the same epoch; a lost store gives a new one', async () => {
  const dir = fresh();
  let relay = await start(dir);
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([{ k: 'o|gnd', v: 'order', age: 0 }, { k: 'M:abc|text', v: 'memo', age: 0 }]);
  await a.sync([{ k: 'o|gnd', v: 'order2', age: 0 }]);
  const { epoch, since } = a;
  await stop(relay);

  relay = await start(dir);
  a.url = relay.url;
  const again = await a.sync();
  assert.equal(again.epoch, epoch);
  assert.equal(again.rev, since);
  assert.deepEqual(again.changes, []);
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  await b.sync();
  assert.deepEqual(Object.fromEntries(b.seen), { 'M:abc|text': 'memo', 'o|gnd': 'order2' });
  // Revisions go on from where they were: a new change reaches a board that kept its `since`.
  await b.sync([{ k: 'M:abc|text', v: 'memo2', age: 0 }]);
  assert.deepEqual((await a.sync()).changes, [{ k: 'M:abc|text', v: 'memo2' }]);
  await stop(relay);

  // An unreadable store is kept aside; the relay starts empty under a new epoch, and a board
  // that held the old epoch is sent everything from the start.
  writeFileSync(join(dir, 'data', 'relay-store.json'), '{"epoch":');
  relay = await start(dir);
  a.url = relay.url;
  const lost = await a.sync();
  assert.notEqual(lost.epoch, epoch);
  assert.equal(lost.empty, true);
  assert.match(relay.output(), /unreadable/);
  await stop(relay);
  assert.match(readFileSync(join(dir, 'data', 'relay-store.json'), 'utf8'), /"epoch"/);
});
