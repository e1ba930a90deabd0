// Boards in one room through the relay: each board its own Chromium context and storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { startRelay, openLive, liveSuite } from '../support/live.mjs';

// The browser, the relay (restarted by a test below, so read through `live`) and the board.
const live = liveSuite();

// Received values are handed to the content seam; here it keeps them on the page. A board
// stands as linked to EuroScope unless told (on the live board an unlinked one only watches).
const collect = linked => {
  window.__got = new Map();
  window.__probe.hooks.syncApply = () => {
    for (const [k, v] of window.__probe.live.takeInbox()) window.__got.set(k, v);
  };
  if (linked) window.__probe.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
};

async function board({ linked = true } = {}) {
  const b = await openLive(live.browser, live.url);
  await b.page.evaluate(collect, linked);
  return b;
}

const connect = page => page.evaluate(() => {
  const l = window.__probe.live;
  l.syncConnect(l.sync.url, l.sync.key, '');
});
const connected = page => page.waitForFunction(() => window.__probe.live.sync.state === 'on', null, { polling: 20 });
const got = (page, k, v) => page.waitForFunction(([k, v]) => JSON.stringify(window.__got.get(k)) === JSON.stringify(v),
  [k, v], { polling: 20, timeout: 8000 });
const put = (page, ...args) => page.evaluate(a => window.__probe.live.put(...a), args);

test('two boards: connected from the LIVE dialog, a value put on one shows on the other, and back', async () => {
  const a = await board(), b = await board();
  assert.equal(await a.page.getAttribute('#tb-liveread', 'title'), 'Live board: not connected');
  await a.page.click('#tb-liveread');
  assert.equal(await a.page.textContent('#dlg .live-first'), 'Not connected. Your board is your own.');
  assert.equal(await a.page.textContent('#dlg .live-ask'), 'Connect to the live board for CYWG?');
  assert.equal(await a.page.textContent('#dlg .live-small'), 'Controllers on the same airport share one board. Anyone can ' +
    'change a strip; the latest change wins. Station settings stay your own. You appear as TWR.');
  await a.page.click('#dlg .dlg-ok');
  await connected(a.page);
  assert.equal(await a.page.$eval('#liveread', e => e.classList.contains('live-on')), true);
  assert.equal(JSON.parse(await a.page.evaluate(() => localStorage.getItem('czwg-sync-v1'))).on, true);
  await connect(b.page);
  await connected(b.page);

  await put(a.page, 'F:dep:ACA123:CYWG|bay', 'gnd');
  await got(b.page, 'F:dep:ACA123:CYWG|bay', 'gnd');
  await put(b.page, 'c|ops', { sp: '4', wx: { CYWG: 'IFR' } });
  await got(a.page, 'c|ops', { sp: '4', wx: { CYWG: 'IFR' } });
  await b.page.waitForFunction(() => window.__probe.live.sync.peers.length === 2, null, { polling: 50 });
  assert.equal(await b.page.getAttribute('#tb-liveread', 'title'), 'Live board: connected, 2 on');

  await b.page.click('#tb-liveread');
  assert.equal(await b.page.textContent('#dlg .live-first'), 'Connected to the live board for CYWG. On now: TWR, TWR.');
  assert.equal(await b.page.textContent('#dlg .dlg-ok'), 'DISCONNECT');
  await b.page.click('#dlg .dlg-ok');
  assert.equal(await b.page.textContent('#status'), 'Disconnected from the live board. This board is your own again.');
  assert.equal(await b.page.$eval('#liveread', e => e.classList.contains('live-off')), true);
  assert.equal(JSON.parse(await b.page.evaluate(() => localStorage.getItem('czwg-sync-v1'))).on, false);
  assert.deepEqual([...a.errors, ...b.errors], []);
  await a.context.close();
  await b.context.close();
});

test('three boards: every value reaches the other two, the latest change of a name wins everywhere', async () => {
  const boards = [await board(), await board(), await board()];
  for (const { page } of boards) await connect(page);
  for (const { page } of boards) await connected(page);
  const names = ['t|0', 't|1', 't|2'];
  await Promise.all(boards.map(({ page }, i) => put(page, names[i], `LINE ${i}`)));
  for (const [i, { page }] of boards.entries()) {
    for (const [j, k] of names.entries()) if (j !== i) await got(page, k, `LINE ${j}`);
  }
  // The same name changed on two boards: the later change stands on all three.
  await put(boards[0].page, 'c|dep', '18');
  await got(boards[2].page, 'c|dep', '18');
  await put(boards[1].page, 'c|dep', '36');
  for (const { page } of [boards[0], boards[2]]) await got(page, 'c|dep', '36');
  // A change made from EuroScope is 3000 ms old: it loses to this moment's change.
  await put(boards[2].page, 'c|dep', '18', 3000);
  await boards[2].page.waitForFunction(() => window.__probe.live.sync.outbox.size === 0, null, { polling: 20 });
  const late = await board();
  await connect(late.page);
  await got(late.page, 'c|dep', '36');
  for (const b of [...boards, late]) await b.context.close();
});

test('a view-only board (not linked to EuroScope) writes nothing but the two-controllers record', async () => {
  const a = await board({ linked: false }), watcher = await board();
  await connect(a.page);
  await connected(a.page);
  assert.equal(await put(a.page, 'F:dep:VIEW1:CYWG|bay', 'gnd'), false);
  assert.equal(await put(a.page, 'a|gnd', { on: 'CYWG_GND', rq: 'CYWG_1_GND' }, 0, true), true);
  assert.equal(await a.page.evaluate(() => window.__probe.live.sync.store.has('F:dep:VIEW1:CYWG|bay')), false);
  await connect(watcher.page);
  await got(watcher.page, 'a|gnd', { on: 'CYWG_GND', rq: 'CYWG_1_GND' });
  assert.equal(await watcher.page.evaluate(() => window.__got.has('F:dep:VIEW1:CYWG|bay')), false);
  await a.context.close();
  await watcher.context.close();
});

test('the relay losing its store: a new epoch, every board reseeds and keeps its pending changes', async () => {
  const a = await board(), b = await board();
  for (const { page } of [a, b]) {
    await page.evaluate(() => {
      window.__probe.state.cfg.icao = 'CYQR'; // a room of its own, empty
      window.__seeded = 0;
      window.__probe.hooks.syncShareAll = () => {
        window.__seeded += 1;
        window.__probe.live.syncSeeding(() => window.__probe.live.put('t|1', 'SEEDED'));
      };
    });
  }
  await connect(a.page);
  await connected(a.page);
  assert.equal(await a.page.evaluate(() => window.__seeded), 1, 'the first board into an empty room seeds it');
  await a.page.waitForFunction(() => window.__probe.live.sync.outbox.size === 0, null, { polling: 20 });
  await connect(b.page);
  await connected(b.page);
  assert.equal(await b.page.evaluate(() => window.__seeded), 0, 'a room that holds values is not seeded again');
  await put(a.page, 'c|arr', '31');
  await got(b.page, 'c|arr', '31');
  const epoch = await a.page.evaluate(() => window.__probe.live.sync.epoch);

  // Restarted with its store: same epoch, nothing seeded.
  const port = new URL(live.relay.url).port;
  const data = live.relay.data;
  await live.relay.stop();
  live.relay = await startRelay({ data, port });
  await a.page.waitForFunction(() => window.__probe.live.sync.state === 'on' && window.__probe.live.sync.fails === 0,
    null, { polling: 50, timeout: 10000 });
  await put(a.page, 't|0', 'AFTER RESTART');
  await got(b.page, 't|0', 'AFTER RESTART');
  assert.equal(await a.page.evaluate(() => window.__probe.live.sync.epoch), epoch);
  assert.equal(await a.page.evaluate(() => window.__seeded), 1);

  // Restarted without it: a new epoch; both boards reseed, and drop what the server lost.
  await live.relay.stop();
  rmSync(data, { recursive: true, force: true });
  await put(b.page, 'c|dep', '13'); // made while the server is away: it waits and is not lost
  live.relay = await startRelay({ data, port });
  for (const { page } of [a, b]) {
    await page.waitForFunction(e => window.__probe.live.sync.epoch !== e && window.__probe.live.sync.state === 'on', epoch,
      { polling: 50, timeout: 12000 });
  }
  await got(a.page, 'c|dep', '13');
  for (const { page } of [a, b]) {
    await page.waitForFunction(() => window.__probe.live.sync.outbox.size === 0, null, { polling: 50 });
    assert.deepEqual(await page.evaluate(() => [...window.__probe.live.sync.store.keys()].sort()), ['c|dep', 't|1']);
  }
  assert.equal(await a.page.evaluate(() => window.__seeded), 2);
  assert.equal(await b.page.evaluate(() => window.__seeded), 1);
  await a.context.close();
  await b.context.close();
});

test('a board on the live board is an online position on the others: its bays go to it', async () => {
  const gnd = await board(), twr = await board();
  await gnd.page.evaluate(() => {
    window.__probe.hooks.login = () => 'CYXE_GND';
    window.__probe.state.cfg.icao = 'CYXE';
  });
  await twr.page.evaluate(() => {
    window.__probe.hooks.login = () => 'CYXE_TWR';
    window.__probe.state.cfg.icao = 'CYXE';
    window.__probe.render();
  });
  const gndTag = () => twr.page.$eval('#bay-gnd .owner', e => e.textContent);
  await twr.page.waitForSelector('#loading', { state: 'detached' });
  assert.equal(await gndTag(), 'TWR', 'alone, TWR covers GND\'s bays');
  await connect(gnd.page);
  await connect(twr.page);
  await twr.page.waitForFunction(() => window.__probe.live.sync.peers.includes('CYXE_GND'), null, { polling: 50 });
  await twr.page.waitForFunction(() => document.querySelector('#bay-gnd .owner')?.textContent === 'GND', null,
    { polling: 50, timeout: 8000 });
  assert.equal(await twr.page.getAttribute('#tb-liveread', 'title'), 'Live board: connected, 2 on');
  await gnd.context.close(); // its goodbye takes it off the room at once
  await twr.page.waitForFunction(() => document.querySelector('#bay-gnd .owner')?.textContent === 'TWR', null,
    { polling: 50, timeout: 8000 });
  await twr.context.close();
});
