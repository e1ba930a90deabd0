// The feed file in SETUP with a realistic feed, files that are not feeds, and the linked
// board's minute read of the network feed from a loopback stand-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync, writeFileSync, mkdirSync, createWriteStream } from 'node:fs';
import { join } from 'node:path';
import { launch, openBoard, ready, buildProbe, probeUrl, probeFile, root } from '../support/browser.mjs';
import { makeFeed } from '../../../tools/vatsim-feed.mjs';

const dir = join(root, 'build', 'test-files', 'feed');
let browser, generated;
before(async () => {
  mkdirSync(dir, { recursive: true });
  generated = makeFeed({ pilots: 1500, seed: 11 });
  writeFileSync(join(dir, 'vatsim-data.json'), JSON.stringify(generated.feed));
  browser = await launch();
  await buildProbe();
});
after(async () => { await browser?.close(); });

const stripsOf = page => page.evaluate(() => window.__probe.state.strips.map(s => `${s.d.cs}:${s.bay}`).sort());
const said = page => page.evaluate(() => ({ text: document.getElementById('status').textContent,
  err: /err/.test(document.getElementById('status').className) }));

async function feedFile(page, file) {
  await page.click('#btn-setup');
  await page.waitForSelector('#dlg[open] #su-feed');
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#su-feed')]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 20000 });
  return said(page);
}

test('FEED FILE makes the strips of the feed\'s flights and lists its controllers; a second load adds nothing', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  const online = () => page.evaluate(() => window.__probe.online());
  const here = ['CYWG_TWR', 'CYWG_DEP', 'CYWG_E_DEP', 'WPG_CTR'];
  assert.deepEqual((await online()).filter(c => here.includes(c)), [], 'nobody from the network before a feed');
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => p.state.strips.push(p.blankStrip('dep', { cs: 'HAND1' })));
  });
  const file = join(dir, 'vatsim-data.json');
  const { expected } = generated;
  const want = [...expected.CYWG.dep.map(c => c + ':cl'), ...expected.CYWG.arr.map(c => c + ':arr'),
    ...expected.CYWG.local.map(c => c + ':local'), 'HAND1:cl'].sort();
  const first = await feedFile(page, file);
  assert.deepEqual(first, { text: `CYWG: ${want.length - 1} new, 0 changed. Feed 04:20Z.`, err: false });
  assert.deepEqual(await stripsOf(page), want, 'the sample strips went, the hand-made one stayed');
  const cs = await online();
  for (const c of here) assert.ok(cs.includes(c), c);
  for (const c of ['CYXE_TWR', 'EGLL_N_TWR', 'KMSP_APP', 'CYWG_OBS']) assert.ok(!cs.includes(c), `${c} does not cover CYWG`);
  assert.deepEqual(await page.evaluate(() => window.__probe.hooks.feedControllers()), generated.feed.controllers.map(c => c.callsign));

  const second = await feedFile(page, file);
  assert.deepEqual(second, { text: 'CYWG: 0 new, 0 changed. Feed 04:20Z.', err: false });
  assert.deepEqual(await stripsOf(page), want, 'the same strips, none twice');
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('czwg-efs-v1')).strips.length);
  assert.equal(saved, want.length, 'saved');
  assert.deepEqual(errors, []);
  await context.close();
});

test('files that are not feeds give their message and leave the board as it was', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  const good = { general: { update_timestamp: '2026-12-19T03:59:00Z' }, pilots: [{ callsign: 'ACA1', latitude: 49.91,
    longitude: -97.24, groundspeed: 0, transponder: '1200', flight_plan: { departure: 'CYWG', arrival: 'CYYZ', aircraft_short: 'A320' } }] };
  const write = (name, text) => {
    const p = join(dir, name);
    writeFileSync(p, text);
    return p;
  };
  assert.match((await feedFile(page, write('good.json', JSON.stringify(good)))).text, /^CYWG: 1 new, 0 changed\. Feed 03:59Z\.$/);
  const board = await stripsOf(page);
  // 50 MB of a feed cut short.
  const big = join(dir, 'big.json');
  await new Promise((resolve, reject) => {
    const out = createWriteStream(big);
    out.on('error', reject);
    out.write('{"pilots":[');
    const chunk = JSON.stringify(generated.feed.pilots.slice(0, 200)).slice(1, -1) + ',';
    for (let n = 0; n < 50e6; n += chunk.length) out.write(chunk);
    out.end('{"callsign":"CUT', resolve);
  });
  const cases = [
    ['not JSON', write('junk.json', '<html>Service Unavailable</html>'), /^Could not read that file: \S/],
    ['empty', write('empty.json', ''), /^Could not read that file: \S/],
    ['another shape', write('other.json', JSON.stringify({ data: { pilots: [] } })), /^Could not read that file: that is not a VATSIM data feed$/],
    ['an array', write('array.json', '[]'), /^Could not read that file: that is not a VATSIM data feed$/],
    ['pilots null', write('null.json', '{"pilots":null,"controllers":[]}'), /^Could not read that file: that is not a VATSIM data feed$/],
    ['50 MB cut short', big, /^Could not read that file: \S/],
  ];
  for (const [name, file, want] of cases) {
    const r = await feedFile(page, file);
    assert.match(r.text, want, name);
    assert.equal(r.err, true, name);
    assert.deepEqual(await stripsOf(page), board, `${name}: the board is unchanged`);
  }
  const odd = { pilots: [null, 7, { callsign: ['X'] }, { callsign: 'NOPL', flight_plan: null, latitude: 49.91, longitude: -97.24,
    groundspeed: 0 }, { callsign: 'FAR', latitude: 'x', longitude: 500, groundspeed: -1, flight_plan: { departure: 'CYWG' } },
  { callsign: 'NOAC', latitude: 49.92, longitude: -97.24, groundspeed: 3, flight_plan: { departure: 'CYWG', arrival: 'CYXE' } },
  ...good.pilots], controllers: null, prefiles: 'none', general: 'x' };
  assert.equal((await feedFile(page, write('odd.json', JSON.stringify(odd)))).text, 'CYWG: 1 new, 0 changed. Feed ?Z.');
  assert.deepEqual(await stripsOf(page), [...board, 'NOAC:cl'].sort(), 'only the flight with a plan near the field is new');
  await page.click('#btn-setup');
  await page.waitForSelector('#dlg[open] #su-feed');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a linked board reads the network feed every minute and takes its codes', async () => {
  const reads = [];
  let codes = ['4741', '4742'];
  const page0 = readFileSync(probeFile);
  const server = createServer((req, res) => {
    if (req.url === '/v3/vatsim-data.json') {
      reads.push(req.headers['x-bridge-token'] ?? null);
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ pilots: [{ callsign: 'NET1', transponder: codes[0], flight_plan: { assigned_transponder: codes[1] } }] }));
    } else if (req.url.startsWith('/state')) {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ v: 1, stamp: 1, apt: 'CYWG', me: '', connection: 1, readOnly: false, flights: [], procs: [],
        runways: [], controllers: [], results: [] }));
    } else {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(page0);
    }
  });
  await new Promise(r => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const { context, page, errors } = await openBoard(browser, { url: 'about:blank' });
  await context.addInitScript(() => { window.ES_BRIDGE = { token: 'tok1' }; });
  // A page clock the test moves on a minute at a time; polls come at once.
  await context.addInitScript(() => { window.__ahead = 0; });
  await page.goto(origin + '/');
  await page.evaluate(o => {
    const h = window.__probe.hooks;
    h.feedOrigin = () => o;
    h.pageNow = () => Date.now() + window.__ahead;
    h.pageLater = (fn, ms) => setTimeout(fn, Math.min(ms, 50));
  }, origin);
  const minute = n => page.evaluate(k => { window.__ahead = k * 61000; }, n);
  const until = async (what, ok) => {
    for (let i = 0; i < 100; i++) {
      if (await ok()) return;
      await new Promise(r => setTimeout(r, 50));
    }
    assert.fail(what);
  };
  await until('linked, the first read done', () => page.evaluate(() => {
    const es = window.__probe.es;
    return es.up && es.atisAt > 0 && !es.feedBusy;
  }));
  const start = reads.length;
  await minute(1);
  await until('a read after a minute', () => reads.length === start + 1);
  await until('its codes', async () => (await page.evaluate(() => window.__probe.es.netCodes)).sort().join() === '4741,4742');
  for (const c of ['4741', '4742']) assert.ok((await page.evaluate(() => window.__probe.codesInUse())).includes(c), c);
  await new Promise(r => setTimeout(r, 500));
  assert.equal(reads.length, start + 1, 'no second read inside the minute, though polls go on');
  codes = ['4743', '4744'];
  await minute(2);
  await until('the next minute\'s read', () => reads.length === start + 2);
  await until('the new codes', async () => (await page.evaluate(() => window.__probe.es.netCodes)).sort().join() === '4743,4744');
  assert.ok(reads.every(t => t === null), 'the bridge token never goes to the network');
  assert.deepEqual(errors, []);
  await context.close();
  server.close();
});
