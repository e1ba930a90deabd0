// Connections as clients really hold them: slow, pipelined, asking before a body, never
// reading their answers. One board's connection never holds up another's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { KEY, board, fresh, op, start } from './fixture.mjs';

const base = { room: 'CYWG', client: 'aaaa1111', who: 'CYWG_TWR', ver: '2.5.3', epoch: '', since: 0 };
const loose = { RELAY_RATE: 100000, RELAY_BURST: 100000 };

function raw(body, headers = '') {
  return `POST /sync HTTP/1.1\r\nHost: x\r\nX-Room-Key: ${KEY}\r\n${headers}Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
}

function open(url) {
  const port = Number(new URL(url).port);
  return new Promise(ok => { const s = connect(port, '127.0.0.1', () => ok(s)); });
}

// Everything the connection gets until `done(text)` says it is enough, or the relay closes.
function collect(s, done = () => false) {
  return new Promise(ok => {
    let got = '';
    s.on('data', d => { got += d; if (done(got)) ok(got); });
    s.on('close', () => ok(got));
  });
}

// The whole answers in `text`, in order: status and body (framed by Content-Length).
function answers(text) {
  const out = [];
  for (;;) {
    const end = text.indexOf('\r\n\r\n');
    if (end < 0) return out;
    const head = text.slice(0, end);
    const status = Number(head.slice(9, 12));
    const length = Number(/content-length: (\d+)/i.exec(head)?.[1] ?? 0);
    if (text.length < end + 4 + length) return out;
    out.push({ status, body: text.slice(end + 4, end + 4 + length) });
    text = text.slice(end + 4 + length);
  }
}
const statuses = text => answers(text).map(a => a.status);

test('pipelined requests are answered in order on the one connection', async () => {
  const relay = await start(fresh(loose));
  const s = await open(relay.url);
  const got = collect(s, t => answers(t).length === 3);
  // The second is malformed JSON: a 400 that keeps the connection for the third.
  s.write(raw(JSON.stringify({ ...base, ops: [op('c|arr', '36')] })) + raw('{"room":') +
    raw(JSON.stringify({ ...base, client: 'bbbb2222' })));
  const [first, second, third] = answers(await got);
  assert.deepEqual([first.status, second.status, third.status], [200, 400, 200]);
  assert.match(second.body, /malformed JSON/);
  assert.equal(JSON.parse(third.body).changes[0].k, 'c|arr');
  s.destroy();
  await relay.stop();
});

test('an answer carries only its own request\'s origin, not the last one on the connection', async () => {
  const relay = await start(fresh(loose));
  const s = await open(relay.url);
  const got = collect(s, t => answers(t).length === 2);
  s.write(raw(JSON.stringify(base), 'Origin: null\r\n') + 'NOT HTTP\r\n\r\n');
  const text = await got;
  const [first, second] = text.split(/(?=HTTP\/1\.1 )/);
  assert.deepEqual(statuses(text), [200, 400]);
  assert.match(first, /access-control-allow-origin: null/i);
  assert.doesNotMatch(second, /access-control-allow-origin/i);
  s.destroy();
  await relay.stop();
});

test('a client that asks before sending its body hears 100, or 413 when the body is too large', async () => {
  const relay = await start(fresh({ ...loose, RELAY_MAX_BODY_KB: 16 }));
  const body = JSON.stringify(base);
  const s = await open(relay.url);
  const first = collect(s, t => t.includes('HTTP/1.1 100'));
  s.write(raw(body, 'Expect: 100-continue\r\n').slice(0, -body.length));
  assert.match(await first, /^HTTP\/1\.1 100 Continue\r\n\r\n/);
  const answer = collect(s, t => answers(t).length === 1);
  s.write(body);
  assert.deepEqual(statuses(await answer), [200]);
  s.destroy();

  const big = await open(relay.url);
  const refused = collect(big);
  big.write(`POST /sync HTTP/1.1\r\nHost: x\r\nX-Room-Key: ${KEY}\r\nExpect: 100-continue\r\nContent-Length: ${17 * 1024}\r\n\r\n`);
  const text = await refused;
  assert.deepEqual(statuses(text), [413]);
  assert.match(text, /larger than 16384 bytes/);
  await relay.stop();
});

test('a board sending a byte at a time and one never reading its answers hold up nobody', async () => {
  const relay = await start(fresh(loose));
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  // Enough in the room that unread answers fill the connection's buffers.
  for (let i = 0; i < 6; i++) {
    await a.sync(Array.from({ length: 10 }, (_, j) => ({ k: `F:dep:BIG${i}X${j}:CYWG|text`, v: { x: 'A'.repeat(29996) + 'AA==' }, age: 0 })));
  }
  const deaf = await open(relay.url);
  deaf.pause();
  const ask = raw(JSON.stringify({ ...base, client: 'dddd4444' }));
  for (let i = 0; i < 20; i++) deaf.write(ask);
  const slow = await open(relay.url);
  const slowAnswer = collect(slow, t => answers(t).length === 1);
  const request = raw(JSON.stringify({ ...base, client: 'ssss5555', ops: [op('c|dep', '31')] }));
  // Half the request a byte at a time; the rest only once the other board is done.
  const half = Math.floor(request.length / 2);
  for (let i = 0; i < half; i++) {
    slow.write(request[i]);
    await new Promise(ok => setTimeout(ok, 1));
  }
  // Meanwhile every other board is served at once.
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  for (let n = 0; n < 20; n++) await b.sync([op('c|arr', String(n))]);
  assert.equal(b.seen.get('c|arr'), '19');
  for (let i = half; i < request.length; i++) slow.write(request[i]);
  assert.deepEqual(statuses(await slowAnswer), [200]);
  slow.destroy();
  deaf.destroy();
  const c = board(relay.url, 'CYWG', 'cccc3333', 'OBS');
  while ((await c.sync()).changes.length) { /* the room comes in parts */ }
  assert.equal(c.seen.get('c|dep'), '31');
  await relay.stop();
});

test('a connection that starts a request and stops is closed after the idle time', async () => {
  const relay = await start(fresh(loose));
  const s = await open(relay.url);
  const closed = new Promise(ok => s.on('close', ok));
  const started = Date.now();
  s.write('POST /sync HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n{"ro');
  s.resume();
  await closed;
  const took = Date.now() - started;
  assert.ok(took < 8000, `closed after ${took} ms`);
  // The relay serves on.
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync();
  await relay.stop();
});

test('out of descriptors, the relay waits without spinning and serves again as connections end', async () => {
  const { chmodSync, readFileSync, writeFileSync } = await import('node:fs');
  const { join } = await import('node:path');
  const { relayBinary } = await import('../launch.mjs');
  const dir = fresh(loose);
  // The relay under a limit of 64 descriptors.
  const wrapper = join(dir, 'relay.sh');
  writeFileSync(wrapper, `#!/bin/sh\nulimit -n 64\nexec "${relayBinary()}" "$@"\n`);
  chmodSync(wrapper, 0o755);
  const saved = process.env.TAVRIN_RELAY;
  process.env.TAVRIN_RELAY = wrapper;
  let relay;
  try { relay = await start(dir); } finally {
    if (saved === undefined) delete process.env.TAVRIN_RELAY; else process.env.TAVRIN_RELAY = saved;
  }
  const cpu = () => {
    const f = readFileSync(`/proc/${relay.child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(f[11]) + Number(f[12]); // clock ticks in user and system
  };
  const idle = await Promise.all(Array.from({ length: 80 }, () => open(relay.url)));
  const before = cpu();
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  // Answered once the idle connections have timed out and given their descriptors back.
  await a.sync([op('c|arr', '36')]);
  const spent = cpu() - before;
  assert.ok(spent < 100, `${spent} ticks of CPU while waiting`);
  for (const s of idle) s.destroy();
  assert.equal(a.seen.get('c|arr'), '36');
  await relay.stop();
});

test('a connection waiting for its turn is read only a little ahead, however much it sends', async () => {
  const { readFileSync } = await import('node:fs');
  const relay = await start(fresh({ ...loose, RELAY_THREADS: 2, RELAY_SHED_MS: 3000 }));
  const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${relay.child.pid}/status`, 'utf8'))[1]) * 1024;
  const stalls = [await open(relay.url), await open(relay.url)];
  const flood = await open(relay.url);
  flood.on('error', () => {});
  flood.write(raw(JSON.stringify(base)));
  // Then 100 MB more, as fast as the relay takes it, for 1.5 s.
  const piece = Buffer.alloc(1 << 20, 'x');
  const until = Date.now() + 1500;
  let sent = 0;
  while (Date.now() < until && sent < 100) {
    if (!flood.write(piece)) await Promise.race([new Promise(ok => flood.once('drain', ok)), new Promise(ok => setTimeout(ok, 50))]);
    sent++;
  }
  const held = rss();
  assert.ok(held < 64 * 1024 * 1024, `the relay holds ${Math.round(held / 1048576)} MB after ${sent} MB were sent`);
  for (const s of [...stalls, flood]) s.destroy();
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync();
  await relay.stop();
});

test('a whole request waiting for its turn past the idle time is still answered 429', async () => {
  // The shedding time is longer than the idle time here.
  const relay = await start(fresh({ ...loose, RELAY_THREADS: 2, RELAY_SHED_MS: 6500 }));
  // Two connections hold both slots, each sending a byte of a head now and then.
  const holders = await Promise.all([0, 1].map(() => open(relay.url)));
  const head = 'POST /sync HTTP/1.1\r\nX: ';
  let i = 0;
  const drip = setInterval(() => { for (const h of holders) h.write(head[i] ?? 'a'); i++; }, 1000);
  const s = await open(relay.url);
  const got = collect(s, t => answers(t).length === 1);
  s.write(raw(JSON.stringify(base)));
  const text = await got;
  clearInterval(drip);
  assert.deepEqual(statuses(text), [429], JSON.stringify(text));
  assert.match(answers(text)[0].body, /busy/);
  for (const h of [...holders, s]) h.destroy();
  await relay.stop();
});

test('an accept that fails for want of memory with no connection open does not stop the relay taking them', async () => {
  const lib = join(mkdtempSync(join(tmpdir(), 'tavrin-accept-')), 'accept-fails.so');
  execFileSync('cc', ['-shared', '-fPIC', '-o', lib, new URL('./accept-fails.c', import.meta.url).pathname, '-ldl']);
  // A sanitizer build wants its runtime first; the shim only wraps one call.
  const relay = await start(fresh(loose), { LD_PRELOAD: lib, ASAN_OPTIONS: 'verify_asan_link_order=0' });
  const s = await open(relay.url);
  const got = collect(s, t => answers(t).length === 1);
  s.write(raw(JSON.stringify(base)));
  const timer = setTimeout(() => s.destroy(), 4000);
  const text = await got;
  clearTimeout(timer);
  assert.deepEqual(statuses(text), [200]);
  s.destroy();
  await relay.stop();
});
