// What an attacker with the room key can do to the relay, and the refusals the board knows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { connect } from 'node:net';
import { request } from 'node:http';
import { KEY, board, env, fresh, op, post, start } from './fixture.mjs';

const base = { room: 'CYWG', client: 'aaaa1111', who: 'CYWG_TWR', ver: '2.5.3', epoch: '', since: 0 };
const loose = { RELAY_RATE: 100000, RELAY_BURST: 100000 };

test('a value nested thousands deep is refused and every room goes on saving', async () => {
  const relay = await start(fresh(loose));
  const deep = '['.repeat(4109) + ']'.repeat(4109);
  const raw = `{"room":"CYWG","client":"a1","ops":[{"k":"t|0","v":${deep},"age":0}]}`;
  const r = await post(relay.url, null, { raw });
  assert.equal(r.status, 400);
  assert.match(r.text, /nested deeper/);
  // Nesting inside a text is not nesting.
  const quoted = await post(relay.url, { ...base, who: '[[[[[[[[[[[[{{{{{{{{' });
  assert.equal(quoted.status, 200);
  for (const room of ['CYWG', 'CYQT', 'XYWG']) {
    const a = board(relay.url, room, 'bbbb2222', 'TWR');
    await a.sync([op('c|arr', room)]);
    const b = board(relay.url, room, 'cccc3333', 'GND');
    await b.sync();
    assert.equal(b.seen.get('c|arr'), room);
  }
  await relay.stop();
});

test('big requests fill a room only to its cap; the room still answers, in parts', async () => {
  const relay = await start(fresh({ ...loose, RELAY_MAX_ROOM_MB: 1, RELAY_MAX_STORE_MB: 2, RELAY_MAX_REPLY_KB: 256 }));
  const big = i => ({ k: `F:dep:BIG${i}:CYWG|text`, v: { x: 'A'.repeat(29996) + 'AA==' }, age: 0 });
  const statuses = [];
  for (let n = 0; n < 12; n++) {
    const ops = Array.from({ length: 10 }, (_, j) => big(n * 10 + j));
    const r = await post(relay.url, { ...base, ops });
    statuses.push(r.status);
    if (r.status !== 200) assert.match(r.text, /holds as much as it may/);
  }
  // About 300 KB a request: three go in whole, the fourth would pass 1 MB and is refused whole.
  assert.deepEqual(statuses, [200, 200, 200, ...Array(9).fill(507)]);
  // Small changes still go in, and a board joining gets the room in replies of bounded size.
  const a = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  await a.sync([op('c|arr', '36')]);
  const joiner = board(relay.url, 'CYWG', 'cccc3333', 'OBS');
  let parts = 0;
  for (;;) {
    const r = await post(relay.url, { ...base, client: 'cccc3333', epoch: joiner.epoch, since: joiner.since });
    assert.ok(r.text.length <= 300 * 1024, `a reply of ${r.text.length} characters`);
    joiner.epoch = r.json.epoch;
    joiner.since = r.json.rev;
    if (!r.json.changes.length) break;
    for (const c of r.json.changes) joiner.seen.set(c.k, c.v);
    parts++;
  }
  assert.equal(joiner.seen.size, 31);
  assert.ok(parts >= 4, `${parts} parts`);
  // Other rooms share the store's cap.
  const other = [];
  for (const room of ['CYQT', 'CYXE', 'CYYQ', 'CYPG', 'CYBR']) {
    const r = await post(relay.url, { ...base, room, ops: Array.from({ length: 10 }, (_, j) => big(j)) });
    other.push(r.status);
    if (r.status !== 200) assert.match(r.text, /store is full/);
  }
  // 2 MB in all: the room of 0.9 MB and three more of 0.3 MB fit, the next do not.
  assert.deepEqual(other, [200, 200, 200, 507, 507]);
  await relay.stop();
});

test('made-up client ids cannot grow the reply: the list of peers has a cap, names are cut', async () => {
  const relay = await start(fresh({ ...loose, RELAY_MAX_PEERS: 50 }));
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync();
  for (let i = 0; i < 3000; i += 100) {
    await Promise.all(Array.from({ length: 100 }, (_, j) =>
      post(relay.url, { ...base, client: `x${i + j}`, who: 'N'.repeat(60) + (i + j) })));
  }
  const r = await post(relay.url, { ...base });
  assert.equal(r.status, 200);
  assert.equal(r.json.peers.length, 50);
  assert.ok(r.json.peers.every(p => p.length <= 24));
  // Boards already listed stay listed.
  assert.ok(r.json.peers.includes('CYWG_TWR'));
  assert.ok(r.text.length < 4000, `${r.text.length} characters`);
  await relay.stop();
});

function chunked(url, size, chunk = 64 * 1024) {
  return new Promise((ok, fail) => {
    const req = request(url + '/sync', { method: 'POST', headers: { 'X-Room-Key': KEY, 'Content-Type': 'application/json' } }, res => {
      let text = '';
      res.on('data', d => { text += d; });
      res.on('end', () => ok({ status: res.statusCode, text }));
    });
    req.on('error', fail);
    const piece = Buffer.alloc(chunk, 'a');
    let sent = 0;
    const more = () => {
      while (sent < size) {
        sent += chunk;
        if (!req.write(piece)) return req.once('drain', more);
      }
      req.end();
    };
    more();
  });
}

test('a body over the limit is 413 however it is framed, and the answer arrives', async () => {
  const relay = await start(fresh({ ...loose, RELAY_MAX_BODY_KB: 512 }));
  const chunk = await chunked(relay.url, 3 * 1024 * 1024);
  assert.equal(chunk.status, 413);
  assert.match(chunk.text, /larger than 524288 bytes/);
  const sized = await post(relay.url, null, { raw: 'x'.repeat(600 * 1024) });
  assert.equal(sized.status, 413);
  // Under the limit, chunked or not, it is a request like any other.
  const body = JSON.stringify({ ...base, ops: [op('c|arr', '36')] });
  const small = await new Promise((ok, fail) => {
    const req = request(relay.url + '/sync', { method: 'POST', headers: { 'X-Room-Key': KEY } }, res => {
      let t = ''; res.on('data', d => { t += d; }); res.on('end', () => ok({ status: res.statusCode, t }));
    });
    req.on('error', fail);
    req.write(body.slice(0, 20));
    req.end(body.slice(20));
  });
  assert.equal(small.status, 200, small.t);
  await relay.stop();
});

test('caps on rooms and values per room refuse the request whole', async () => {
  const relay = await start(fresh({ ...loose, RELAY_MAX_ROOMS: 2, RELAY_MAX_VALUES: 3 }));
  assert.equal((await post(relay.url, { ...base, ops: [op('t|0', 'a'), op('t|1', 'b')] })).status, 200);
  const full = await post(relay.url, { ...base, ops: [op('t|0', 'a2'), op('t|2', 'c'), op('c|arr', 'd')] });
  assert.equal(full.status, 507);
  assert.match(full.text, /as many values as it may \(3\)/);
  // Replacing held names is no growth.
  assert.equal((await post(relay.url, { ...base, ops: [op('t|0', 'a3'), op('t|2', 'c')] })).status, 200);
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'OBS');
  await b.sync();
  assert.deepEqual(Object.fromEntries(b.seen), { 't|0': 'a3', 't|1': 'b', 't|2': 'c' });
  assert.equal((await post(relay.url, { ...base, room: 'CYQT' })).status, 200);
  const third = await post(relay.url, { ...base, room: 'CYXE' });
  assert.equal(third.status, 507);
  assert.match(third.text, /rooms/);
  await relay.stop();
});

test('a client over its rate gets 429 and is let in again as its bucket fills', async () => {
  const relay = await start(fresh({ RELAY_RATE: 2, RELAY_BURST: 3, RELAY_TRUST_PROXY: true }));
  const from = ip => ({ headers: { 'X-Forwarded-For': `203.0.113.9, ${ip}` } });
  const first = [];
  for (let i = 0; i < 5; i++) first.push((await post(relay.url, base, from('198.51.100.1'))).status);
  assert.deepEqual(first, [200, 200, 200, 429, 429]);
  const refused = await post(relay.url, base, from('198.51.100.1'));
  assert.match(refused.text, /too many requests/);
  // Another address has its own bucket; the address before the proxy's own is not trusted.
  assert.equal((await post(relay.url, base, { headers: { 'X-Forwarded-For': `198.51.100.1, 198.51.100.2` } })).status, 200);
  await new Promise(ok => setTimeout(ok, 600));
  assert.equal((await post(relay.url, base, from('198.51.100.1'))).status, 200);
  await relay.stop();
});

function pass(id, expiry, secret) {
  const payload = `${id}.${expiry}`;
  return `${payload}.${createHmac('sha256', secret).update(payload).digest('base64url')}`;
}

test('refusals the board tells apart: update needed, sign in needed, not on the list', async () => {
  const secret = 'p'.repeat(40);
  const later = Math.floor(Date.now() / 1000) + 3600;
  const relay = await start(fresh({ ...loose, RELAY_MIN_VERSION: '2.5.0', RELAY_SIGN_IN: true, RELAY_PASS_SECRET: secret, RELAY_ALLOW: ['1234567', 'ops_team'] }));
  const cases = [
    // [ver, X-Pass, status, the body's first words]
    ['2.4.9', pass('1234567', later, secret), 401, /^update needed/],
    ['1.99.99', pass('1234567', later, secret), 401, /^update needed/],
    [undefined, pass('1234567', later, secret), 401, /^update needed/],
    ['2.5.0', undefined, 401, /^sign in needed/],
    ['2.5.3', '', 401, /^sign in needed/],
    ['2.5.3', pass('1234567', later, 'q'.repeat(40)), 401, /^sign in needed/],
    ['2.5.3', pass('1234567', later - 7200, secret), 401, /^sign in needed/],
    ['2.5.3', pass('1234567', later, secret).replace('1234567', '7654321'), 401, /^sign in needed/],
    ['2.5.3', pass('7654321', later, secret), 401, /^not on the list/],
    ['2.5.3', pass('1234567', later, secret), 200, /"epoch"/],
    ['2.10.0', pass('ops_team', later, secret), 200, /"epoch"/],
  ];
  for (const [ver, xpass, status, words] of cases) {
    const headers = xpass === undefined ? {} : { 'X-Pass': xpass };
    const r = await post(relay.url, { ...base, ver, ops: [op('c|arr', String(ver))] }, { headers });
    assert.equal(r.status, status, `${ver} ${xpass}`);
    assert.match(r.text, words, `${ver} ${xpass}`);
  }
  // Nothing refused was stored.
  const b = await post(relay.url, { ...base, client: 'bbbb2222' }, { headers: { 'X-Pass': pass('ops_team', later, secret) } });
  assert.deepEqual(b.json.changes, [{ k: 'c|arr', v: env('2.10.0') }]);
  await relay.stop();
});

test('connections waiting past the shedding time get 429 at once, and the relay recovers', async () => {
  const relay = await start(fresh({ ...loose, RELAY_THREADS: 2, RELAY_SHED_MS: 200 }));
  const port = Number(new URL(relay.url).port);
  // Two connections that send nothing hold both server threads.
  const stalls = await Promise.all([0, 1].map(() => new Promise(ok => {
    const s = connect(port, '127.0.0.1', () => ok(s));
  })));
  const shed = await Promise.all(Array.from({ length: 5 }, () => post(relay.url, base)));
  assert.deepEqual(shed.map(r => r.status), Array(5).fill(429));
  assert.match(shed[0].text, /busy/);
  for (const s of stalls) s.destroy();
  await new Promise(ok => setTimeout(ok, 100));
  const after = [];
  for (let i = 0; i < 5; i++) after.push((await post(relay.url, base)).status);
  assert.deepEqual(after, Array(5).fill(200));
  await relay.stop();
});

test('boards on connections of their own at the same moment are each served, none shed', async () => {
  const relay = await start(fresh(loose));
  const port = Number(new URL(relay.url).port);
  const body = JSON.stringify({ ...base, ops: [op('c|arr', '36')] });
  const raw = `POST /sync HTTP/1.1\r\nHost: x\r\nX-Room-Key: ${KEY}\r\nContent-Length: ${body.length}\r\n\r\n${body}`;
  // 32 connections opened together and kept open: each holds a server thread for its life.
  const sockets = await Promise.all(Array.from({ length: 32 }, () => new Promise(ok => {
    const s = connect(port, '127.0.0.1', () => ok(s));
  })));
  const answers = await Promise.all(sockets.map(s => new Promise(ok => {
    let got = '';
    s.on('data', d => {
      got += d;
      if (got.includes('\r\n\r\n')) ok(got.slice(9, 12));
    });
    s.write(raw);
  })));
  assert.deepEqual(answers, Array(32).fill('200'));
  for (const s of sockets) s.destroy();
  await relay.stop();
});

test('many boards connecting at once find room in the listen queue', async () => {
  const relay = await start(fresh(loose));
  const port = new URL(relay.url).port;
  const { execFileSync } = await import('node:child_process');
  // ss shows a listening socket's backlog as its Send-Q.
  const line = execFileSync('ss', ['-ltnH', `sport = :${port}`], { encoding: 'utf8' }).trim();
  const backlog = Number(line.split(/\s+/)[2]);
  assert.ok(backlog >= 512, line);
  await relay.stop();
});

test('while the store is behind, changes are refused at once, reads go on, and it recovers', async () => {
  // A disk that takes 1.5 s a commit, and shedding after 300 ms of backlog.
  const dir = fresh({ ...loose, RELAY_SHED_MS: 300 });
  const relay = await start(dir, { TAVRIN_RELAY_COMMIT_PAUSE_MS: '1500' });
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([op('c|arr', '36')]);
  const slow = post(relay.url, { ...base, client: 'bbbb2222', ops: [op('c|dep', '31')] });
  await new Promise(ok => setTimeout(ok, 600));
  const refused = await post(relay.url, { ...base, client: 'cccc3333', ops: [op('t|0', 'x')] });
  assert.equal(refused.status, 429);
  assert.match(refused.text, /busy/);
  const read = await post(relay.url, { ...base, client: 'dddd4444', epoch: a.epoch, since: a.since });
  assert.equal(read.status, 200);
  assert.equal((await slow).status, 200);
  assert.equal((await post(relay.url, { ...base, client: 'cccc3333', ops: [op('t|0', 'x')] })).status, 200);
  await relay.stop();
});
