// The exchange against a scripted server that answers exactly as each case needs, with the
// page's clock moved on by the test: waits, back-off, refusals, restarts, goodbyes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, root } from '../support/browser.mjs';
import { fakeServer, syncReply, liveBoard, openLive, cleanUp, LIVE_KEY, SECRET, SALT } from '../support/live.mjs';
import { makeSealer } from '../../src/live/seal.js';
import { brandVersion } from '../../src/core/release.js';

const RELEASE = readFileSync(join(root, 'VERSION'), 'utf8').trim();
const sealer = makeSealer(SECRET, SALT);
const stranger = makeSealer('Zz9_otherSecretOtherSecretOtherSecret012345', SALT);

let browser, server, url;
let script = () => ({ body: syncReply() });
before(async () => {
  browser = await launch();
  server = await fakeServer((body, n, entry) => script(body, n, entry));
  url = await liveBoard(server.url);
});
after(async () => {
  await browser?.close();
  await server?.close();
  cleanUp();
});

// Past the connection screen again after a reload.
const passScreen = page => page.evaluate(() => document.querySelector('#gate [data-gate="free"]')?.click());

// A board on the fake clock, with received values collected and the content seams recorded.
async function board(options = {}) {
  const base = server.requests.length;
  const b = await openLive(browser, url, { clock: true, ...options });
  await b.page.evaluate(() => {
    const p = window.__probe;
    window.__got = [];
    window.__seeded = 0;
    window.__updates = 0;
    p.hooks.syncApply = () => { for (const kv of p.live.takeInbox()) window.__got.push(kv); };
    p.hooks.syncShareAll = () => { window.__seeded += 1; };
    p.hooks.updateCheck = () => { window.__updates += 1; };
    // Linked to EuroScope: on the live board a board that is not only watches. A DEP position
    // writes no two-controllers record by itself, so only the test's own changes go out.
    p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
    p.state.cfg.position = 'DEP';
  });
  // This board's requests: the ones of its page's client ids (a closed page's goodbye may
  // still arrive from an earlier test).
  b.clients = new Set([await b.page.evaluate(() => window.__probe.live.sync.client)]);
  b.reloaded = async () => b.clients.add(await b.page.evaluate(() => window.__probe.live.sync.client));
  const mine = (r, i) => i >= base && b.clients.has(r.body?.client);
  b.mine = () => server.requests.filter(mine);
  b.nth = async i => (await server.count(i, mine)).body; // the i-th request of this board, from 1
  b.sent = () => b.mine().length;
  // Answers this board's k-th request (from 0) with `fn(body, k)`; others get a plain reply.
  b.answer = fn => {
    script = (body, n, entry) => (b.clients.has(body?.client) ? fn(body, b.mine().indexOf(entry)) : { body: syncReply() });
  };
  b.run = ms => b.page.clock.runFor(ms);
  b.settled = () => b.page.waitForFunction(() => !window.__probe.live.sync.busy, null, { polling: 10 });
  b.sync = expr => b.page.evaluate(`(() => { const l = window.__probe.live; return ${expr}; })()`);
  return b;
}

async function connect(b) {
  await b.page.evaluate(() => {
    const l = window.__probe.live;
    l.syncConnect(l.sync.url, l.sync.key, '');
  });
  await b.nth(1);
  await b.settled();
}

// The board's pause after its latest request: nothing up to `ms` less 1, a request at `ms`.
async function pauseIs(b, ms) {
  await b.settled();
  const n = b.sent();
  await b.run(ms - 1);
  await new Promise(r => setTimeout(r, 60));
  assert.equal(b.sent(), n, `no request before ${ms} ms`);
  await b.run(1);
  await b.nth(n + 1);
}

const said = b => b.page.evaluate(() => window.__probe.said.map(s => (s.err ? '! ' : '') + s.text));
const sealed = async (k, v, s = sealer) => ({ k, v: await s.seal(k, v) });

test('a request carries the key, the pass, the board and its changes; the reply\'s epoch and rev come back', async () => {
  script = () => ({ body: syncReply({ epoch: 'ep7', rev: 41 }) });
  const b = await board({ init: () => localStorage.setItem('tavrin-pass', JSON.stringify({ pass: 'p4ss' })) });
  await connect(b);
  const [first] = b.mine();
  assert.equal(first.headers['x-room-key'], LIVE_KEY);
  assert.equal(first.headers['x-pass'], 'p4ss');
  assert.equal(first.headers['content-type'], 'application/json');
  assert.match(first.body.client, /^[0-9a-z]{8,10}$/);
  assert.deepEqual({ ...first.body, client: '' }, { room: 'CYWG', client: '', who: 'DEP', ver: RELEASE, epoch: '', since: 0, ops: [] });
  await b.page.evaluate(() => {
    window.__probe.live.put('c|arr', '31', 3000);
    window.__probe.live.syncSeeding(() => window.__probe.live.put('c|dep', '36'));
    window.__probe.live.put('Not a name', 1);
  });
  await b.run(150);
  const second = await b.nth(2);
  assert.equal(second.client, first.body.client);
  assert.deepEqual([second.epoch, second.since], ['ep7', 41]);
  // Ages are counted when the body is built, 150 ms after the changes were made.
  assert.deepEqual(second.ops.map(o => [o.k, o.age, o.seed]), [['c|arr', 3150, undefined], ['c|dep', 150, true]]);
  assert.equal(await sealer.unseal('c|arr', second.ops[0].v), '31');
  await b.context.close();
});

test('pauses: the server\'s wait held to 500..15000 ms, 1 s without one, 150 ms after a change', async () => {
  const waits = [100, 60000, undefined, 2500, 'soon', 60000];
  const b = await board();
  b.answer((body, k) => ({ body: syncReply({ wait: waits[k % waits.length] }) }));
  await connect(b);
  for (const pause of [500, 15000, 1000, 2500, 1000]) await pauseIs(b, pause);
  // A change goes 150 ms after it is queued, however long the pause was to be (15 s here).
  await b.settled();
  assert.equal(waits[b.sent() - 1], 60000);
  await b.run(100);
  await b.page.evaluate(() => window.__probe.live.put('t|0', 'NOW'));
  await pauseIs(b, 150);
  await b.context.close();
});

test('failures: back-off of 1 to 5 s, one warning per loss with its reason, changes kept', async () => {
  const plan = [
    { body: syncReply() },
    { status: 429, body: 'slow down' }, { status: 503, body: 'x' }, { body: 'not json' }, { body: { epoch: 'e1' } },
    { status: 500, body: 'x' }, { status: 500, body: 'x' },
    { body: syncReply() },
    { body: syncReply({ changes: 'none' }) },
  ];
  const b = await board();
  b.answer((body, k) => plan[k] ?? { body: syncReply() });
  await connect(b);
  await b.page.evaluate(() => window.__probe.live.put('c|arr', '13'));
  await b.run(150);
  await b.nth(2);
  for (const pause of [1000, 2000, 3000, 4000, 5000]) {
    await pauseIs(b, pause);
    assert.equal(await b.page.getAttribute('#tb-liveread', 'title'), 'Live board: connection lost');
  }
  // Every failed request carried the waiting change; the success takes it off.
  assert.ok(b.mine().slice(1, 7).every(r => r.body.ops.map(o => o.k).join() === 'c|arr'));
  await pauseIs(b, 5000);
  await b.settled();
  assert.equal(await b.sync('l.sync.outbox.size'), 0);
  await pauseIs(b, 1000);
  await b.settled();
  const messages = (await said(b)).filter(t => /^!? ?Sync/.test(t));
  assert.deepEqual(messages, [
    'Sync connected. Strips are shared on CYWG.',
    '! Sync lost (the server is refusing for now). Your board still works; retrying.',
    'Sync connected. Strips are shared on CYWG.',
    '! Sync lost (that is not a sync server). Your board still works; retrying.',
  ]);
  await pauseIs(b, 1000);
  await b.context.close();
});

test('failure reasons: the status, the parser\'s own message, a reply that is not a sync server', async () => {
  const cases = [
    [{ status: 503, body: 'busy' }, /^Sync lost \(server answered 503\)\./],
    [{ body: '{"epoch":' }, /^Sync lost \((?!that is)[^)]*JSON[^)]*\)\./],
    [{ body: null }, /^Sync lost \(that is not a sync server\)\./],
    [{ body: { epoch: 'e1', rev: 1, changes: {} } }, /^Sync lost \(that is not a sync server\)\./],
  ];
  for (const [reply, want] of cases) {
    script = () => reply;
    const b = await board();
    await connect(b);
    const last = await b.page.evaluate(() => window.__probe.said.at(-1));
    assert.match(last.text, want);
    assert.equal(last.err, true);
    assert.equal(await b.sync('l.sync.state'), 'lost');
    await b.context.close();
  }
});

test('refusals: each 401 ends the connection with its own warning and nothing more is sent', async () => {
  const brand = brandVersion(RELEASE);
  const cases = [
    ['UPDATE NEEDED: 2.6.0 or later', `Live board: ${brand} is no longer supported, so it cannot connect to the live board. ` +
      'Press UPDATE (top right), or install the latest Tavrin from the website.', 1],
    ['Sign in needed', 'Sync: the live board refused this board. Get the latest Tavrin.', 0],
    ['not on the list: ask your FIR staff \n', 'Live board: not on the list: ask your FIR staff', 0],
    ['Not On The List', 'Live board: Not On The List', 0],
    ['', 'Sync: the live board refused this board\'s password. It may have been changed; get the latest board file.', 0],
    ['wrong room key', 'Sync: the live board refused this board\'s password. It may have been changed; get the latest board file.', 0],
  ];
  for (const [text, message, updates] of cases) {
    script = () => ({ status: 401, body: text });
    const b = await board();
    await connect(b);
    assert.deepEqual(await b.page.evaluate(() => window.__probe.said.at(-1)), { text: message, err: true }, text);
    assert.equal(await b.page.evaluate(() => window.__updates), updates);
    assert.equal(await b.sync('l.sync.state'), 'refused');
    assert.equal(JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1'))).on, false);
    assert.equal(await b.page.getAttribute('#tb-liveread', 'title'), 'Live board: refused');
    await b.page.evaluate(() => window.__probe.live.put('c|arr', '31'));
    await b.run(30000);
    await new Promise(r => setTimeout(r, 60));
    assert.equal(b.sent(), 1, 'no exchange after a refusal');
    await b.context.close();
  }
});

test('250 waiting changes go as 200 in the order first queued, then 50 100 ms later', async () => {
  script = () => ({ body: syncReply({ wait: 4000 }) });
  const b = await board();
  await connect(b);
  await b.page.evaluate(() => {
    for (let i = 0; i < 250; i++) window.__probe.live.put(`F:dep:T${i}:CYWG|bay`, 'cl');
    window.__probe.live.put('F:dep:T0:CYWG|bay', 'gnd'); // queued again: keeps its place, the new value
  });
  await b.run(150);
  const first = await b.nth(2);
  assert.equal(first.ops.length, 200);
  assert.deepEqual(first.ops.map(o => o.k), Array.from({ length: 200 }, (_, i) => `F:dep:T${i}:CYWG|bay`));
  assert.equal(await sealer.unseal(first.ops[0].k, first.ops[0].v), 'gnd');
  await pauseIs(b, 100);
  const second = await b.nth(3);
  assert.deepEqual(second.ops.map(o => o.k), Array.from({ length: 50 }, (_, i) => `F:dep:T${200 + i}:CYWG|bay`));
  await pauseIs(b, 4000);
  assert.equal((await b.nth(4)).ops.length, 0);
  await b.context.close();
});

test('own waiting changes stand over a reply; a change queued again in flight goes with the next exchange', async () => {
  let release;
  const held = new Promise(r => { release = r; });
  const replies = [
    async () => ({ body: syncReply({ rev: 1 }) }),
    async () => {
      await held; // the board queues c|arr again while this exchange is in flight
      return { body: syncReply({ rev: 2, changes: [await sealed('c|arr', 'THEIRS'), await sealed('t|0', 'LINE')] }) };
    },
    async () => ({ body: syncReply({ rev: 3 }) }),
    async () => ({ body: syncReply({ rev: 4, changes: [await sealed('c|arr', 'LATER')] }) }),
  ];
  const b = await board();
  b.answer((body, k) => (replies[k] ?? (() => ({ body: syncReply({ rev: 5 }) })))());
  await connect(b);
  await b.page.evaluate(() => window.__probe.live.put('c|arr', 'FIRST'));
  await b.run(150);
  await b.nth(2);
  await b.page.evaluate(() => window.__probe.live.put('c|arr', 'SECOND'));
  release();
  await b.settled();
  assert.deepEqual(await b.page.evaluate(() => window.__got), [['t|0', 'LINE']]);
  assert.equal(await b.sync('l.sync.store.get("c|arr")'), 'SECOND');
  await pauseIs(b, 100);
  const third = await b.nth(3);
  assert.deepEqual(await Promise.all(third.ops.map(o => sealer.unseal(o.k, o.v))), ['SECOND']);
  await pauseIs(b, 1000);
  await b.settled();
  assert.deepEqual(await b.page.evaluate(() => window.__got.at(-1)), ['c|arr', 'LATER']);
  await b.context.close();
});

test('a new epoch empties the store, reseeds the room and keeps the pending changes; an empty room is seeded', async () => {
  let release;
  const held = new Promise(r => { release = r; });
  const replies = [
    async () => ({ body: syncReply({ epoch: 'e1', empty: true }) }),
    async () => ({ body: syncReply({ epoch: 'e1', rev: 2, changes: [await sealed('t|0', 'OLD')] }) }),
    async () => {
      await held;
      return { body: syncReply({ epoch: 'e2', rev: 1, changes: [await sealed('t|1', 'NEW')] }) };
    },
    async () => ({ body: syncReply({ epoch: 'e2', rev: 1 }) }),
  ];
  const b = await board();
  b.answer((body, k) => (replies[k] ?? (() => ({ body: syncReply({ epoch: 'e2', rev: 1 }) })))());
  await connect(b);
  assert.equal(await b.page.evaluate(() => window.__seeded), 1, 'the first exchange found the room empty');
  await pauseIs(b, 1000);
  await b.settled();
  assert.equal(await b.sync('l.sync.store.get("t|0")'), 'OLD');
  await pauseIs(b, 1000);
  await b.page.evaluate(() => window.__probe.live.put('c|dep', '36'));
  release();
  await b.settled();
  assert.equal(await b.page.evaluate(() => window.__seeded), 2);
  assert.deepEqual(await b.sync('[...l.sync.store.entries()].sort()'), [['c|dep', '36'], ['t|1', 'NEW']]);
  assert.equal(await b.sync('l.sync.epoch'), 'e2');
  await pauseIs(b, 100);
  const next = await b.nth(4);
  assert.deepEqual([next.epoch, next.ops.map(o => o.k)], ['e2', ['c|dep']]);
  await b.context.close();
});

test('an epoch sent as a number looks like a restart on every reply', async () => {
  script = () => ({ body: syncReply({ epoch: 7 }) });
  const b = await board();
  await connect(b);
  for (const seeded of [1, 2, 3]) {
    assert.equal(await b.page.evaluate(() => window.__seeded), seeded - 1);
    await pauseIs(b, 1000);
    await b.settled();
  }
  assert.equal(await b.page.evaluate(() => window.__seeded), 3);
  await b.context.close();
});

test('changes that do not open are left out with one warning; bad names are skipped without counting', async () => {
  const replies = [
    async () => ({ body: syncReply({ changes: [{ k: 'x|y', v: { x: 'AAAA' } }, await sealed('t|0', 'GOOD'),
      { k: 't|1', v: { x: 'not base64!' } }, await sealed('t|2', 'OTHER', stranger), await sealed('c|arr', 'MOVED'),
      { k: 'c|dep', v: (await sealer.seal('c|arr', '18')) }] }) }),
    async () => ({ body: syncReply({ changes: [await sealed('t|1', 'OTHER', stranger)] }) }),
  ];
  const b = await board();
  b.answer((body, k) => (replies[k] ?? (() => ({ body: syncReply() })))());
  await connect(b);
  assert.deepEqual(await b.page.evaluate(() => window.__got), [['t|0', 'GOOD'], ['c|arr', 'MOVED']]);
  await pauseIs(b, 1000);
  await b.settled();
  const warnings = (await said(b)).filter(t => t.includes('could not be opened'));
  assert.deepEqual(warnings, ['! Sync: 3 change(s) could not be opened. They come from a board of another version; ' +
    'every controller needs the latest board.']);
  assert.deepEqual(await b.sync('[...l.sync.store.keys()].sort()'), ['c|arr', 't|0']);
  await b.context.close();
});

test('a reset during an exchange throws its reply away; the room starts over 100 ms later', async () => {
  let release;
  const held = new Promise(r => { release = r; });
  const replies = [
    async () => ({ body: syncReply({ epoch: 'e1', rev: 5 }) }),
    async () => {
      await held;
      return { body: syncReply({ epoch: 'e1', rev: 6, changes: [await sealed('t|0', 'STALE')] }) };
    },
  ];
  const b = await board();
  b.answer((body, k) => (replies[k] ?? (() => ({ body: syncReply({ epoch: 'e1', rev: 9 }) })))());
  await connect(b);
  await pauseIs(b, 1000);
  await b.page.evaluate(() => window.__probe.hooks.liveRestart()); // CLEAR BOARD
  release();
  await pauseIs(b, 100);
  const fresh = await b.nth(3);
  assert.deepEqual([fresh.epoch, fresh.since], ['', 0]);
  assert.equal(await b.sync('l.sync.store.has("t|0")'), false);
  assert.deepEqual(await b.page.evaluate(() => window.__got), []);
  await b.context.close();
});

test('goodbye: closing the window sends only what is sealed, once, and ends with exit-done', async () => {
  script = () => ({ body: syncReply() });
  const b = await board({ init: () => {
    window.__posted = [];
    Object.defineProperty(window, 'chrome', { configurable: true,
      value: { webview: { postMessage: m => window.__posted.push(m), addEventListener() {} } } });
  } });
  await connect(b);
  await b.page.evaluate(() => {
    const l = window.__probe.live;
    const plain = l.env.seal;
    l.env.seal = (k, v) => (k === 't|1' ? new Promise(() => {}) : plain(k, v)); // t|1 is never sealed
    l.put('t|0', 'READY');
    l.put('t|1', 'NOT YET');
  });
  await b.page.waitForFunction(() => window.__probe.live.sync.outbox.get('t|0')?.done, null, { polling: 10 });
  assert.equal(await b.page.evaluate(() => window.ostrelExit()), true);
  const bye = await b.nth(2);
  assert.equal(bye.bye, true);
  assert.deepEqual(bye.ops.map(o => o.k), ['t|0']);
  await b.page.waitForFunction(() => window.__posted.includes('exit-done'), null, { polling: 10 });
  assert.equal(JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1'))).on, false);
  assert.equal(await b.page.evaluate(() => window.ostrelExit()), true);
  await b.run(20000);
  await new Promise(r => setTimeout(r, 100));
  assert.equal(b.sent(), 2, 'a second goodbye and the stopped chain send nothing');
  assert.deepEqual(await b.page.evaluate(() => window.__posted), ['exit-done', 'exit-done']);
  await b.context.close();
});

test('goodbye: a board that is off sends nothing; a reload says goodbye, stays on and joins again', async () => {
  script = () => ({ body: syncReply() });
  const off = await board();
  assert.equal(await off.page.evaluate(() => window.ostrelExit()), true);
  await off.run(5000);
  await new Promise(r => setTimeout(r, 100));
  assert.equal(off.sent(), 0);
  await off.context.close();

  const b = await board();
  await connect(b);
  const client = (await b.nth(1)).client;
  await b.page.reload();
  await b.page.waitForFunction(() => !!window.__probe);
  await passScreen(b.page);
  await b.reloaded();
  const bye = await b.nth(2);
  assert.deepEqual([bye.bye, bye.client], [true, client]);
  const again = await b.nth(3); // the new page joins by itself
  assert.notEqual(again.client, client);
  assert.equal(again.bye, undefined);
  assert.equal(JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1'))).on, true);
  await b.context.close();
});

test('a training board at CYWG exchanges in XYWG and its dialog names CYWG', async () => {
  script = () => ({ body: syncReply({ peers: ['CYWG_TWR', 'TWR'] }) });
  const b = await board();
  await connect(b);
  assert.equal((await b.nth(1)).room, 'CYWG');
  await b.page.evaluate(() => window.__probe.switchBoard('training'));
  await b.run(1000);
  await b.nth(3);
  const [bye, joined] = b.mine().slice(1, 3).map(r => r.body).sort((x, y) => !!y.bye - !!x.bye);
  assert.deepEqual([bye.room, bye.bye], ['CYWG', true]);
  assert.deepEqual([joined.room, joined.epoch, joined.bye], ['XYWG', '', undefined]);
  await b.settled();
  assert.equal((await said(b)).at(-1), 'Sync connected. Strips are shared on CYWG (Training Environment).');
  await b.run(2600); // the loading screen goes
  // The suite menu is up again after the switch; the indicator is pressed under it.
  await b.page.evaluate(() => document.getElementById('tb-liveread').click());
  assert.equal(await b.page.textContent('#dlg .live-first'), 'Connected to the live board for CYWG. On now: CYWG_TWR, TWR.');
  await b.context.close();
});

test('SETUP moving to another airport keeps the connection and moves it to that airport\'s room', async () => {
  script = () => ({ body: syncReply({ epoch: 'e1', rev: 8, changes: [] }) });
  const b = await board();
  await connect(b);
  await b.page.evaluate(() => {
    window.__left = [];
    window.__probe.hooks.syncLeave = old => window.__left.push([old, window.__probe.live.sync.store.get('t|0')]);
    window.__probe.live.put('t|0', 'MINE');
  });
  await b.run(150);
  await b.nth(2);
  await b.settled();
  await b.run(2600); // the loading screen goes
  await b.page.click('#btn-setup');
  await b.page.selectOption('#su-apt', 'CYXE');
  await b.page.click('#dlg .dlg-ok');
  assert.deepEqual(await b.page.evaluate(() => window.__left), [['CYWG', 'MINE']], 'shared content sees the old store');
  const n = b.sent();
  await b.run(1000);
  const moved = await b.nth(n + 1);
  assert.deepEqual([moved.room, moved.epoch, moved.since], ['CYXE', '', 0]);
  assert.equal(await b.sync('l.liveOn()'), true);
  await b.context.close();
});

test('EuroScope gone: the board leaves with a warning and joins again when the screen is passed', async () => {
  script = () => ({ body: syncReply({ epoch: 'e1', rev: 3 }) });
  const b = await board();
  assert.equal(await b.page.evaluate(() => window.__probe.hooks.liveGone()), false, 'a board that is off has nothing to leave');
  await connect(b);
  await b.page.evaluate(() => window.__probe.hooks.liveGone());
  const bye = await b.nth(2);
  assert.equal(bye.bye, true);
  assert.equal((await said(b)).at(-1),
    '! EuroScope disconnected, so this board left the live board. It joins again when EuroScope is back.');
  assert.equal(await b.sync('l.sync.state'), 'off');
  assert.equal(JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1'))).on, false);
  await b.page.evaluate(() => window.__probe.hooks.liveRejoin());
  const again = await b.nth(3);
  assert.deepEqual([again.epoch, again.since, again.bye], ['', 0, undefined]);
  await b.settled();
  assert.equal(await b.sync('l.sync.state'), 'on');
  await b.page.evaluate(() => window.__probe.hooks.liveRejoin()); // nothing left to rejoin
  await new Promise(r => setTimeout(r, 100));
  assert.equal(b.sent(), 3);
  await b.context.close();
});

test('back after more than 3 hours: every strip and dropped strip is left over', async () => {
  // An empty room: joining one with content would clear the strips only this board has.
  script = () => ({ body: syncReply({ empty: true }) });
  const cases = [[4 * 3600e3, true], [2 * 3600e3, false]];
  for (const [ago, leftOver] of cases) {
    const b = await board({ init: ago => {
      if (!sessionStorage.getItem('set')) {
        sessionStorage.setItem('set', '1');
        localStorage.setItem('czwg-sync-v1', JSON.stringify({ on: true, seen: Date.now() - ago, old: [], name: '', url: 'x' }));
      }
    }, initArg: ago });
    await b.nth(1);
    await b.settled();
    const rec = JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1')));
    const ids = await b.page.evaluate(() => [...window.__probe.state.strips, ...window.__probe.state.closed].map(s => s.id));
    assert.ok(ids.length > 0);
    assert.deepEqual(rec.old, leftOver ? ids : []);
    assert.equal(rec.url, server.url, 'the address is always the build\'s');
    await b.context.close();
  }
});

test('a page without Web Crypto does not connect', async () => {
  const b = await board({ init: () => { Object.defineProperty(window.crypto, 'subtle', { value: undefined }); } });
  await b.page.evaluate(() => window.__probe.live.syncConnect(window.__probe.live.sync.url, '', ''));
  assert.equal((await said(b)).at(-1),
    '! Sync needs encryption this browser does not offer here. Open the board in Tavrin or from EuroScope.');
  await b.run(5000);
  await new Promise(r => setTimeout(r, 100));
  assert.equal(b.sent(), 0);
  await b.context.close();
});

test('storage that refuses the record does not stop the connection', async () => {
  script = () => ({ body: syncReply() });
  const b = await board({ init: () => {
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  } });
  await connect(b);
  assert.equal(await b.sync('l.sync.state'), 'on');
  assert.equal(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1')), null);
  await pauseIs(b, 1000);
  await b.context.close();
});

test('the LIVE dialog does what its button said, when the connection changed while it was open', async () => {
  let refuse = false;
  script = () => (refuse ? { status: 401, body: 'wrong key' } : { body: syncReply() });
  const b = await board();
  await connect(b);
  await b.run(2600); // the loading screen goes
  const open = async button => {
    await b.page.evaluate(() => document.getElementById('tb-liveread').click());
    assert.equal(await b.page.textContent('#dlg .dlg-ok'), button);
  };
  // Refused while DISCONNECT is up: pressing it must not connect again.
  await open('DISCONNECT');
  refuse = true;
  const n = b.sent();
  await b.run(1000);
  await b.nth(n + 1);
  await b.page.waitForFunction(() => window.__probe.live.sync.state === 'refused', null, { polling: 10 });
  refuse = false;
  await b.page.click('#dlg .dlg-ok');
  await b.run(5000);
  await new Promise(r => setTimeout(r, 100));
  assert.equal(b.sent(), n + 1, 'DISCONNECT sent nothing');
  assert.equal(await b.sync('l.liveOn()'), false);
  // Joined again by itself while CONNECT is up: pressing it must not disconnect.
  await open('CONNECT');
  await b.page.evaluate(() => window.__probe.live.syncConnect(window.__probe.live.sync.url, window.__probe.live.sync.key, ''));
  await b.nth(n + 2);
  await b.settled();
  const before = (await said(b)).length;
  await b.page.click('#dlg .dlg-ok');
  assert.deepEqual(await b.sync('[l.liveOn(), l.sync.state]'), [true, 'on']);
  assert.deepEqual((await said(b)).slice(before), [], 'CONNECT neither disconnected nor connected again');
  await b.context.close();
});

test('time limits: an exchange is given up after 8 s, the goodbye after 2.5 s and kept alive only when small', async () => {
  const b = await board();
  await connect(b);
  // The page's fetch, held until its time limit aborts it; what it was asked for is kept.
  await b.page.evaluate(() => {
    const l = window.__probe.live;
    window.__asked = [];
    l.env.fetch = (address, init) => new Promise((ok, fail) => {
      const asked = { address, keepalive: init.keepalive, bye: JSON.parse(init.body).bye === true, abortedAt: 0 };
      window.__asked.push(asked);
      init.signal.addEventListener('abort', () => {
        asked.abortedAt = Date.now();
        fail(new DOMException('aborted', 'AbortError'));
      });
    });
  });
  const asked = () => b.page.evaluate(() => window.__asked.map(a => ({ ...a, abortedAt: a.abortedAt && a.abortedAt - window.__t0 })));
  await b.run(1000);
  await b.page.evaluate(() => { window.__t0 = Date.now(); });
  await b.run(7999);
  assert.deepEqual(await asked(), [{ address: server.url + '/sync', keepalive: false, bye: false, abortedAt: 0 }]);
  await b.run(1);
  await b.settled();
  assert.equal((await said(b)).at(-1), '! Sync lost (no answer in 8 s). Your board still works; retrying.');

  await b.page.evaluate(() => {
    const l = window.__probe.live;
    l.put('t|0', 'x'.repeat(100));
    for (let i = 0; i < 150; i++) l.put(`F:dep:B${i}:CYWG|d.rmk`, 'x'.repeat(400)); // a body over 60000 characters
  });
  await b.page.waitForFunction(() => [...window.__probe.live.sync.outbox.values()].every(c => c.done), null, { polling: 10 });
  await b.page.evaluate(() => { window.__t0 = Date.now(); window.__asked.length = 0; window.__probe.live.syncGoodbye(false); });
  await b.run(2499);
  assert.deepEqual(await asked(), [{ address: server.url + '/sync', keepalive: false, bye: true, abortedAt: 0 }]);
  await b.run(1);
  assert.deepEqual((await asked()).map(a => a.abortedAt), [2500]);

  // A small goodbye outlives the page.
  await b.page.evaluate(() => {
    const l = window.__probe.live;
    l.syncConnect(l.sync.url, l.sync.key, '');
    window.__asked.length = 0;
    l.put('t|1', 'LAST');
  });
  await b.page.waitForFunction(() => window.__probe.live.sync.outbox.get('t|1')?.done, null, { polling: 10 });
  await b.page.evaluate(() => { window.__probe.live.syncGoodbye(false); });
  assert.deepEqual((await asked()).filter(a => a.bye).map(a => a.keepalive), [true]);
  await b.context.close();
});

test('the stored name shows until the next connect empties it; the password is never stored', async () => {
  script = () => ({ body: syncReply() });
  const b = await board({ init: () => {
    if (!sessionStorage.getItem('set')) {
      sessionStorage.setItem('set', '1');
      localStorage.setItem('czwg-sync-v1', JSON.stringify({ on: true, seen: Date.now(), old: [], name: 'Sam K', key: 'old' }));
    }
  } });
  assert.equal((await b.nth(1)).who, 'Sam K', 'a board that was on joins by itself under its stored name');
  await b.settled();
  await b.page.evaluate(() => {
    const l = window.__probe.live;
    l.syncDisconnect();
    l.syncConnect(l.sync.url, l.sync.key, 'Ignored');
  });
  assert.equal((await b.nth(2)).who, 'DEP');
  const stored = JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1')));
  assert.deepEqual([stored.name, stored.on, stored.url, 'key' in stored], ['', true, server.url, false]);
  assert.ok(!JSON.stringify(stored).includes(LIVE_KEY));
  await b.context.close();
});
