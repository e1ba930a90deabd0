import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// A board of 40 strips over the bays, saved once, so every strip's saved text and markup are kept.
async function busyBoard() {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.evaluate(() => {
    const p = window.__probe;
    const bays = ['cl', 'gnd', 'twr', 'air', 'arr'];
    p.commit(() => {
      p.state.strips.length = 0;
      for (let i = 0; i < 40; i++) {
        const s = p.blankStrip(i % 4 ? 'dep' : 'arr', { cs: 'TST' + i, dept: 'CYWG', dest: 'CYYZ', type: 'B738', ssr: '4701', rwy: '36',
          alt: '350', route: 'DCT YQT' });
        s.bay = bays[i % bays.length];
        p.state.strips.push(s);
      }
    }, false);
  });
  // One snapshot from EuroScope through the link's merge, saved and drawn as the link does.
  await page.evaluate(() => {
    window.__es = (squawk, route) => {
      const p = window.__probe;
      p.ingestES({ me: '', controllers: [], runways: [], flights: [{ cs: 'ESX1', origin: 'CYWG', dest: 'CYYZ', rules: 'I',
        type: 'B738', wtc: 'M', route, remarks: '', etd: '1200', tas: 450, rfl: 37000, cfl: 7000, hdg: 0, sid: '', star: '',
        depRwy: '36', arrRwy: '', squawk, squawkLive: '', ground: '', tracker: '', clearance: false, mine: false, pos: true, lat: 49.91, lon: -97.24, alt: 783, gs: 0 }] },
      Date.now());
      p.save();
      p.render();
    };
  });
  return { context, page, errors };
}

// What is saved and what is drawn, beside what the board holds now.
const look = page => page.evaluate(() => {
  const p = window.__probe;
  const tpl = document.createElement('template');
  const stale = [];
  for (const s of p.state.strips) {
    const node = document.querySelector(`#bay-${s.bay} .list .strip[data-id="${s.id}"]`);
    tpl.innerHTML = p.stripHTML(s);
    if (!node || !node.isEqualNode(tpl.content.firstElementChild)) stale.push(s.d.cs);
  }
  // The saved text leaves out what loading gives back: compared as the board loads both.
  const loaded = t => JSON.stringify(p.parseBoard(t));
  return { saved: loaded(localStorage.getItem('czwg-efs-v1')), now: loaded(JSON.stringify(p.state)), stale };
});

// Each path changes a strip in place, the way the board's writers do.
const PATHS = [
  ['a field edited in a commit', () => { const p = window.__probe; p.commit(() => { p.state.strips[3].d.cs = 'EDIT3'; }); }],
  ['a flag set in a commit', () => { const p = window.__probe; p.commit(() => { p.state.strips[5].fl.mark = true; }); }],
  ['a bay move in a commit', () => { const p = window.__probe; p.commit(() => { p.state.strips[7].bay = 'gnd'; }); }],
  ['a local change of a nested field', () => { const p = window.__probe; p.commitLocal(() => { p.state.strips[9].o.ssr = '1234'; }); }],
  ['a EuroScope flight new on the board', () => window.__es('4701', 'DCT YQT')],
  ['a EuroScope snapshot merged into its strip', () => window.__es('2342', 'DCT YQT DCT YYZ')],
  ['a background apply outside a commit', () => {
    const p = window.__probe;
    p.state.strips[11].d.route = 'DCT YQR DCT YYZ';
    p.state.strips[12].bay = 'air';
    p.save();
    p.render();
  }],
];

test('a strip changed by any path is saved and drawn as it is now', async () => {
  const { context, page, errors } = await busyBoard();
  for (const [what, change] of PATHS) {
    const before = await look(page);
    await page.evaluate(change);
    const after = await look(page);
    assert.notEqual(after.now, before.now, what + ' changed nothing');
    const at = [...after.now].findIndex((c, i) => c !== after.saved?.[i]);
    assert.ok(after.saved === after.now, `${what}: saved differs at ${at}: ${after.saved?.slice(at - 80, at + 40)} / ${after.now.slice(at - 80, at + 40)}`);
    assert.deepEqual(after.stale, [], what + ': drawn');
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a change survives a reload made at once after it', async () => {
  const { context, page } = await busyBoard();
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => { p.state.strips[2].d.cs = 'LAST2'; p.state.strips[2].bay = 'twr'; p.state.strips[4].fl.mark = true; });
    location.reload();
  });
  await ready(page);
  const got = await page.evaluate(() => window.__probe.state.strips.map(s => [s.d.cs, s.bay, !!s.fl.mark]));
  assert.deepEqual(got[2], ['LAST2', 'twr', false]);
  assert.equal(got[4][2], true);
  assert.equal(got.length, 40);
  assert.deepEqual(await page.$$eval('#bay-twr .strip .cs b', els => els.map(e => e.textContent).filter(t => t === 'LAST2')), ['LAST2']);
  await context.close();
});
