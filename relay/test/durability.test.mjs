// What the relay keeps: answered changes survive kill -9, a stop keeps the store, a lost
// store is a new epoch, idle rooms are pruned.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { board, fresh, op, post, start } from './fixture.mjs';

test('every answered change is there after kill -9 in the middle of a write burst', async () => {
  const dir = fresh({ RELAY_RATE: 100000, RELAY_BURST: 100000 });
  // A slow disk: every commit takes 20 ms more, so changes are in memory when the kill comes.
  let relay = await start(dir, { TAVRIN_RELAY_COMMIT_PAUSE_MS: '20' });
  const answered = new Map(); // name -> tag of the answered change
  let stop = false;
  const writer = async w => {
    for (let i = 0; !stop; i++) {
      const ops = [0, 1, 2].map(j => op(`F:dep:W${w}N${i}X${j}:CYWG|bay`, `w${w}-${i}-${j}`));
      const body = { room: 'CYWG', client: `w${w}`, who: `W${w}`, epoch: '', since: 0, ops };
      let r;
      try { r = await post(relay.url, body); } catch { return; } // the relay is gone
      // An answer read after the kill was still sent by the relay before it.
      if (r.status === 200) for (const [j, o] of ops.entries()) answered.set(o.k, `w${w}-${i}-${j}`);
      // Killed the moment enough is answered, with the other writers' requests in flight.
      if (answered.size >= 1500 && !stop) {
        stop = true;
        relay.child.kill('SIGKILL');
      }
    }
  };
  const a = board(relay.url, 'CYWG', 'aaaa0000', 'CYWG_TWR');
  await a.sync();
  const writers = Array.from({ length: 64 }, (_, w) => writer(w));
  await Promise.all(writers);
  await relay.exited;

  relay = await start(dir);
  const b = board(relay.url, 'CYWG', 'bbbb0000', 'CYWG_GND');
  while ((await b.sync()).changes.length) { /* a long room comes in parts */ }
  const missing = [...answered].filter(([k, tag]) => b.seen.get(k) !== tag).map(([k]) => k);
  assert.deepEqual(missing, []);
  // The room is the same room: a board that kept its epoch is not sent everything again.
  a.url = relay.url;
  assert.equal((await a.sync()).epoch, b.epoch);
  await relay.stop();
});

test('SIGTERM stops at once, idle connections or not, with the store intact', async () => {
  const dir = fresh();
  let relay = await start(dir);
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([op('c|arr', '36'), op('c|dep', '31')]);
  // A connection that never sends a request holds a server thread until its read times out.
  const port = Number(new URL(relay.url).port);
  const idle = connect(port, '127.0.0.1');
  await new Promise(ok => idle.once('connect', ok));
  const signalled = Date.now();
  const { code } = await relay.stop();
  const took = Date.now() - signalled;
  idle.destroy();
  assert.equal(code, 0);
  assert.match(relay.output(), /stopped/);
  // The read time-out of an idle connection is 5 s; the stop does not wait for it.
  assert.ok(took < 4000, `stopped after ${took} ms`);

  relay = await start(dir);
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  await b.sync();
  assert.equal(b.epoch, a.epoch);
  assert.deepEqual(Object.fromEntries(b.seen), { 'c|arr': '36', 'c|dep': '31' });
  await relay.stop();
});

test('a deleted store is a new epoch: boards that held the old one get the room from the start', async () => {
  const dir = fresh();
  let relay = await start(dir);
  const a = board(relay.url, 'CYWG', 'aaaa1111', 'CYWG_TWR');
  await a.sync([op('c|arr', '36')]);
  const old = a.epoch;
  await relay.stop();
  rmSync(join(dir, 'data'), { recursive: true });

  relay = await start(dir);
  a.url = relay.url;
  const r = await a.sync();
  assert.notEqual(r.epoch, old);
  assert.equal(r.empty, true);
  // The board reseeds; another board of the new epoch gets it.
  await a.sync([op('c|arr', '36', 0, true)]);
  const b = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_GND');
  await b.sync();
  assert.equal(b.seen.get('c|arr'), '36');
  await relay.stop();
});

test('a room nobody used for the prune time is forgotten; a room in use is kept', async () => {
  const dir = fresh({ RELAY_PRUNE_DAYS: 2.5 / 86400 });
  let relay = await start(dir);
  const idle = board(relay.url, 'CYQT', 'aaaa1111', 'CYQT_TWR');
  await idle.sync([op('c|arr', '25')]);
  await sleep(3000);
  const used = board(relay.url, 'CYWG', 'bbbb2222', 'CYWG_TWR');
  await used.sync([op('c|arr', '36')]);
  await relay.stop();

  relay = await start(dir);
  idle.url = used.url = relay.url;
  const before = idle.epoch;
  const gone = await idle.sync();
  assert.notEqual(gone.epoch, before);
  assert.equal(gone.empty, true);
  const kept = board(relay.url, 'CYWG', 'cccc3333', 'CYWG_GND');
  await kept.sync();
  assert.equal(kept.epoch, used.epoch);
  assert.equal(kept.seen.get('c|arr'), '36');
  await relay.stop();
});
