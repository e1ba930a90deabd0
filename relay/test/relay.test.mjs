// The relay run as a program on an ephemeral port, spoken to the way boards speak to it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { request } from 'node:http';
import { KEY, board, env, fresh, op, post, start } from './fixture.mjs';

test('two boards of one room see each other, other rooms stay apart', async () => {
  const relay = await start(fresh());
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  const t = board(relay.url, 'XYWG', 'cccc3333', 'GND');

  const first = await a.sync();
  assert.equal(first.empty, true);
  assert.equal(typeof first.epoch, 'string');
  assert.deepEqual(first.changes, []);

  await a.sync([op('F:dep:ACA123:CYWG|bay', 'cl'), op('c|arr', '36')]);
  const got = await b.sync();
  assert.equal(got.empty, false);
  assert.deepEqual(Object.fromEntries(b.seen), { 'F:dep:ACA123:CYWG|bay': 'cl', 'c|arr': '36' });
  assert.deepEqual(new Set(got.peers), new Set(['CYWG_TWR', 'CYWG_GND']));

  await b.sync([op('F:dep:ACA123:CYWG|bay', 'gnd')]);
  const back = await a.sync();
  // Only what changed since the last exchange comes back, as the envelope it was sent in.
  assert.deepEqual(back.changes, [{ k: 'F:dep:ACA123:CYWG|bay', v: env('gnd') }]);
  assert.deepEqual((await a.sync()).changes, []);

  const training = await t.sync();
  assert.equal(training.empty, true);
  assert.deepEqual(training.changes, []);
  assert.deepEqual(training.peers, ['GND']);
  assert.notEqual(training.epoch, first.epoch);

  // The goodbye takes a board off the list at once.
  await b.sync([], { bye: true });
  assert.deepEqual((await a.sync()).peers, ['CYWG_TWR']);
  await relay.stop();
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
    await who.sync([op(k, v, age, seed)]);
    const c = board(relay.url, 'CYWG', 'cccc3333', 'OBS');
    await c.sync();
    assert.equal(c.seen.get(k), holds, `after ${v}`);
  }
  // A seed fills a name the room does not hold; a change without an envelope is not stored.
  await a.sync([op('c|dep', 'seeded', 0, true), { k: 'c|ops', age: 0 }]);
  const c = board(relay.url, 'CYWG', 'dddd4444', 'OBS');
  await c.sync();
  assert.equal(c.seen.get('c|dep'), 'seeded');
  assert.equal(c.seen.has('c|ops'), false);
  // Sending again what the room holds is not a change the others get again.
  const since = c.since;
  await a.sync([op('c|dep', 'seeded')]);
  assert.deepEqual((await c.sync()).changes, []);
  assert.equal(c.since, since);
  await relay.stop();
});

test('a wrong or missing room key is refused and changes nothing', async () => {
  const relay = await start(fresh());
  const body = { room: 'CYWG', client: 'aaaa1111', who: 'X', epoch: '', since: 0, ops: [op('t|0', 'bad')] };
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
  await relay.stop();
});

test('malformed requests are refused with a clear reason and nothing is lost', async () => {
  const relay = await start(fresh());
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([op('t|1', 'kept')]);
  const ok = { room: 'CYWG', client: 'bbbb2222', who: 'X', epoch: '', since: 0 };
  const good = op('t|1', 'overwritten');
  const withOp = o => JSON.stringify({ ...ok, ops: [good, o] });
  const cases = [
    ['{"room":"CYWG",', 400, /malformed JSON/],
    ['[1,2]', 400, /object/],
    [JSON.stringify({ ...ok, room: 'cywg' }), 400, /room/],
    [JSON.stringify({ ...ok, room: undefined }), 400, /room/],
    [JSON.stringify({ ...ok, client: 'A B' }), 400, /client/],
    [JSON.stringify({ ...ok, who: 7 }), 400, /who/],
    [JSON.stringify({ ...ok, epoch: 12 }), 400, /epoch/],
    [JSON.stringify({ ...ok, ops: 'x' }), 400, /ops/],
    [JSON.stringify({ ...ok, since: -1 }), 400, /since/],
    [JSON.stringify({ ...ok, since: 1.5 }), 400, /since/],
    // One bad op refuses the whole request: the good one before it is not stored either.
    [withOp(op('X|bay', 'e')), 400, /value name/],
    [withOp(op('F:dep:ACA1:CYWG|d.toolongname', 'e')), 400, /value name/],
    [withOp({ ...op('t|2', 'e'), age: 'old' }), 400, /age/],
    [withOp({ ...op('t|2', 'e'), age: -5 }), 400, /age/],
    [withOp({ k: 't|2', v: 'plain text', age: 0 }), 400, /sealed envelope/],
    [withOp({ k: 't|2', v: { x: 'not base64!'.repeat(8) }, age: 0 }), 400, /sealed envelope/],
    [withOp({ k: 't|2', v: { x: 'AAAA' }, age: 0 }), 400, /sealed envelope/],
    [withOp({ k: 't|2', v: { ...env('e'), y: 1 }, age: 0 }), 400, /sealed envelope/],
    [withOp({ k: 't|2', v: { x: 'A'.repeat(30004) }, age: 0 }), 413, /30000/],
    [JSON.stringify({ ...ok, ops: Array.from({ length: 201 }, () => good) }), 400, /200/],
    [JSON.stringify({ ...ok, ops: [{ ...good, v: { x: 'x'.repeat(3 * 1024 * 1024) } }] }), 413, /larger than/],
  ];
  for (const [raw, status, reason] of cases) {
    const r = await post(relay.url, null, { raw });
    assert.equal(r.status, status, raw.slice(0, 80));
    assert.match(r.text, reason, raw.slice(0, 80));
  }
  // An envelope of exactly 30000 characters is a value.
  const longest = { x: 'A'.repeat(29996) + 'AA==' };
  assert.equal((await post(relay.url, { ...ok, ops: [{ k: 't|2', v: longest, age: 0 }] })).status, 200);

  const wrongPath = await fetch(relay.url + '/other', { method: 'POST', headers: { 'X-Room-Key': KEY } });
  assert.equal(wrongPath.status, 404);
  const get = await fetch(relay.url + '/sync', { headers: { 'X-Room-Key': KEY } });
  assert.equal(get.status, 405);

  const c = board(relay.url, 'CYWG', 'cccc3333', 'OBS');
  await c.sync();
  assert.deepEqual([...c.seen.keys()].sort(), ['t|1', 't|2']);
  assert.equal(c.seen.get('t|1'), 'kept');
  await relay.stop();
});

function preflight(url, origin) {
  return new Promise((ok, fail) => {
    const req = request(url + '/sync', {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type,x-room-key,x-pass' },
    }, res => { res.resume(); res.on('end', () => ok(res)); });
    req.on('error', fail);
    req.end();
  });
}

test('a browser board is let in from the served board and from a file, no other site', async () => {
  const relay = await start(fresh());
  const body = JSON.stringify({ room: 'CYWG', client: 'a1', who: 'W', epoch: '', since: 0, ops: [] });
  for (const origin of ['null', 'http://127.0.0.1:17852', 'http://localhost:17852']) {
    const pre = await preflight(relay.url, origin);
    assert.equal(pre.statusCode, 204, origin);
    assert.equal(pre.headers['access-control-allow-origin'], origin);
    assert.match(pre.headers['access-control-allow-headers'], /X-Room-Key/i);
    assert.match(pre.headers['access-control-allow-headers'], /X-Pass/i);
    assert.equal(pre.headers['access-control-allow-credentials'], undefined);
    const r = await fetch(relay.url + '/sync', { method: 'POST', headers: { 'X-Room-Key': KEY, Origin: origin }, body });
    assert.equal(r.status, 200);
    assert.equal(r.headers.get('access-control-allow-origin'), origin);
    assert.equal(r.headers.get('cache-control'), 'no-store');
  }
  for (const origin of ['https://evil.example', 'http://127.0.0.1:17852.evil.example']) {
    const pre = await preflight(relay.url, origin);
    assert.equal(pre.statusCode, 403, origin);
    assert.equal(pre.headers['access-control-allow-origin'], undefined);
    const r = await fetch(relay.url + '/sync', { method: 'POST', headers: { 'X-Room-Key': KEY, Origin: origin }, body });
    assert.equal(r.status, 403);
    assert.equal(r.headers.get('access-control-allow-origin'), null);
  }
  await relay.stop();
});

test('the store survives a restart with the same epoch; a lost store gives a new one', async () => {
  const dir = fresh();
  let relay = await start(dir);
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([op('o|gnd', 'order'), op('M:abc|text', 'memo')]);
  await a.sync([op('o|gnd', 'order2')]);
  const { epoch, since } = a;
  await relay.stop();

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
  await b.sync([op('M:abc|text', 'memo2')]);
  assert.deepEqual((await a.sync()).changes, [{ k: 'M:abc|text', v: env('memo2') }]);
  await relay.stop();

  // An unreadable store is kept aside; the relay starts empty under a new epoch, and a board
  // that held the old epoch is sent everything from the start.
  writeFileSync(join(dir, 'data', 'relay.sqlite'), 'this is not a store '.repeat(400));
  relay = await start(dir);
  a.url = relay.url;
  const lost = await a.sync();
  assert.notEqual(lost.epoch, epoch);
  assert.equal(lost.empty, true);
  assert.match(relay.output(), /unreadable/);
  await relay.stop();
  assert.equal(readFileSync(join(dir, 'data', 'relay.sqlite')).subarray(0, 15).toString(), 'SQLite format 3');
});
