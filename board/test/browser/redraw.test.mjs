import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// A CYWG board of 24 strips over the bays, drawn once, so that every strip's node is kept.
async function board() {
  const opened = await openBoard(browser, { url: probeUrl });
  await ready(opened.page);
  await opened.page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      p.state.cfg.icao = 'CYWG';
      p.state.strips.length = 0;
      p.state.closed.length = 0;
      const bays = ['cl', 'gnd', 'twr', 'pst', 'arr', 'air'];
      for (let i = 0; i < 24; i++) {
        const arr = i % 6 === 4;
        const s = p.blankStrip(arr ? 'arr' : 'dep', { cs: 'RDW' + i, dept: arr ? 'CYYZ' : 'CYWG', dest: arr ? 'CYWG' : 'CYYZ',
          type: 'B738', ssr: '4701', rwy: '31', alt: '350', etd: '1200', route: 'DCT YQT' });
        s.bay = bays[i % bays.length];
        p.state.strips.push(s);
      }
    }, false);
  });
  return opened;
}

// The drawn strips that differ from their markup now, and the markup of one strip.
const stale = page => page.evaluate(() => {
  const p = window.__probe;
  const tpl = document.createElement('template');
  const out = [];
  for (const s of p.state.strips) {
    const node = document.querySelector(`#bay-${s.bay} .list .strip[data-id="${s.id}"]`);
    tpl.innerHTML = p.stripHTML(s);
    if (!node || !node.isEqualNode(tpl.content.firstElementChild)) out.push(s.d.cs || s.text);
  }
  return out;
});
const markup = (page, i) => page.evaluate(i => window.__probe.stripHTML(window.__probe.state.strips[i]), i);

// Changes of what a strip's markup reads beside the strip itself, made without touching any strip
// and followed by a plain redraw, as a background update does; each changes strip 0's markup.
const BOARD_WIDE = [
  ['the flow airports in the station settings', () => { window.__probe.state.cfg.ops.fa = 'CYYZ'; }],
  ['EuroScope linked', () => { window.__es('VOGIG7'); }],
  ['EuroScope\'s procedures alone', () => { window.__es('VOGIG6'); }],
  ['EuroScope gone, an imported .ese', () => {
    window.__probe.hooks.esLook = () => null;
    window.__probe.state.ese = { CYWG: { SID: [['31', 'VOGIG8']] } };
  }],
  ['another .ese imported', () => { window.__probe.state.ese = { CYWG: { SID: [['31', 'VOGIG9']] } }; }],
  ['a seam the markup asks', () => {
    const p = window.__probe;
    const was = p.hooks.suggest;
    p.hooks.suggest = s => ({ ...was(s), name: 'MUSIB1' });
  }],
];

test('an unchanged strip is drawn anew when what it reads beside itself changes', async () => {
  const { context, page, errors } = await board();
  assert.deepEqual(await stale(page), []);
  // EuroScope's snapshot as the regional rules read it, a new list each time as each poll makes.
  await page.evaluate(() => {
    window.__es = name => {
      window.__probe.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [['SID', '31', name]], flights: [], squawks: [] });
    };
  });
  for (const [what, change] of BOARD_WIDE) {
    const before = await markup(page, 0);
    await page.evaluate(change);
    await page.evaluate(() => window.__probe.render());
    assert.notEqual(await markup(page, 0), before, what + ' changed nothing');
    assert.deepEqual(await stale(page), [], what);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

// Strip changes that reshape its markup: the kept node is brought to the new markup, cells and all.
const edit = f => window.__probe.commit(() => f(window.__probe.state.strips[1]));
const RESHAPED = [
  ['marked (a class in one cell)', () => window.__edit(s => { s.fl.mark = true; })],
  ['its squawk and type changed (texts in one cell)', () => window.__edit(s => { s.d.ssr = '2000'; s.d.type = 'A320'; })],
  ['its time changed and the mark taken off', () => window.__edit(s => { s.d.etd = '1300'; s.fl.mark = false; })],
  ['a hold-short point set (one cell more)', () => window.__edit(s => { s.d.hs = 'A'; })],
  ['the hold-short point cleared (one cell less)', () => window.__edit(s => { s.d.hs = ''; })],
  ['turned into an arrival', () => window.__edit(s => { s.kind = 'arr'; })],
  ['tags and flags', () => window.__edit(s => { s.fl.cl = true; s.fl.ice = true; s.chg = 'x'; s.esErr = 'gone'; s.d.pdc = 'A1'; })],
  ['made an info strip', () => window.__edit(s => { s.kind = 'memo'; s.text = 'note'; })],
  ['moved to another bay and edited', () => window.__edit(s => { s.bay = 'air'; s.text = 'moved'; })],
];

test('a strip whose markup changes shape is drawn exactly as its new markup', async () => {
  const { context, page, errors } = await board();
  await page.evaluate(`window.__edit = ${edit}`);
  for (const [what, change] of RESHAPED) {
    const before = await markup(page, 1);
    await page.evaluate(change);
    assert.notEqual(await markup(page, 1), before, what + ' changed nothing');
    assert.deepEqual(await stale(page), [], what);
  }
  assert.equal(await page.textContent('#bay-air .strip.memo .mtext'), 'MOVED');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a held departure keeps its wake look through a change of its strip and loses it with the hold', async () => {
  const { context, page, errors } = await board();
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      p.state.strips.length = 0;
      const heavy = p.blankStrip('dep', { cs: 'ACA870', dept: 'CYWG', dest: 'CYYZ', type: 'H/B77W/L', rwy: '36' }, { bay: 'air' });
      heavy.d.toff = `${Date.now() - 5000}|36||D`;
      const light = p.blankStrip('dep', { cs: 'WJA101', dept: 'CYWG', dest: 'CYYZ', type: 'B738', rwy: '36', etd: '1215' }, { bay: 'rwb' });
      p.state.strips.push(heavy, light);
    });
  });
  const held = '#bay-rwb .strip:has(.cs b:text-is("WJA101"))';
  const look = () => page.evaluate(() => {
    const n = document.querySelector('#bay-rwb .strip');
    return { red: n.classList.contains('whold'), time: n.querySelector('.info b').textContent,
      tag: n.querySelector('.info .wake').textContent, tip: n.querySelector('.info').getAttribute('title') };
  });
  await page.waitForSelector(`${held}.whold`);
  const node = await page.$(held);
  // A change redraws the strip's cells in place: the hold is painted on it again at once.
  await page.evaluate(() => window.__probe.commit(() => {
    const s = window.__probe.state.strips[1];
    s.fl.mark = true;
    s.esErr = 'gone';
  }));
  const marked = await look();
  assert.equal(marked.red, true);
  assert.match(marked.time, /^1:5\d$/);
  assert.equal(marked.tag, 'WAKE');
  assert.equal(await page.textContent('#bay-rwb .strip .info .tag.red:not(.wake)'), 'ES FAIL', 'the info cell drawn anew');
  assert.match(marked.tip, /^Wake turbulence: 2 min behind ACA870/);
  assert.equal(await node.evaluate(n => n.isConnected && n.querySelector('.cs').classList.contains('mark')), true, 'the same node');
  // The timer ends: the strip shows its own time again, without tag or tooltip.
  await page.evaluate(() => window.__probe.commit(() => { window.__probe.state.strips[0].d.toff = ''; }));
  assert.deepEqual(await look(), { red: false, time: '1215', tag: '', tip: null });
  assert.deepEqual(await stale(page), []);
  assert.deepEqual(errors, []);
  await context.close();
});

// Night and day in Winnipeg (2300-0700 local) change a jet's suggested SID off runway 36 with no
// strip touched: the next redraw, whatever brings it, draws the strip anew.
const HOURS = [
  ['night falls', '2026-07-02T04:30:00Z', 'STONY'],
  ['day breaks', '2026-07-02T13:30:00Z', 'KARIS'],
];

test('the time of day redraws the strips whose suggestion it changes', async () => {
  const { context, page, errors } = await board();
  await page.evaluate(() => window.__probe.commit(() => { window.__probe.state.strips[0].d.rwy = '36'; }));
  for (const [what, at, sid] of HOURS) {
    await page.clock.setFixedTime(new Date(at));
    await page.evaluate(() => window.__probe.render());
    assert.match(await page.textContent('#bay-cl .strip:has(.cs b:text-is("RDW0")) .proc em'), new RegExp('^' + sid), what);
    assert.deepEqual(await stale(page), [], what);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a strip dragged to another bay and one edited in the flight editor are drawn as their markup', async () => {
  const { context, page, errors } = await board();
  const strip = cs => `.strip:has(.cs b:text-is("${cs}"))`;
  // RDW0 from GEN-CL to the foot of GROUND with the mouse, in steps as a hand moves.
  const from = await page.locator(strip('RDW0')).boundingBox();
  const to = await page.locator('#bay-gnd .list').boundingBox();
  await page.mouse.move(from.x + 20, from.y + 20);
  await page.mouse.down();
  await page.mouse.move(to.x + 100, to.y + to.height - 5, { steps: 8 });
  await page.mouse.up();
  assert.equal(await page.evaluate(() => window.__probe.state.strips.find(s => s.d.cs === 'RDW0').bay), 'gnd');
  assert.deepEqual(await stale(page), [], 'after the drag');
  assert.equal(await page.$('.strip.lifted'), null, 'nothing left lifted');
  // RDW1 edited: the altitude and a flag, saved with ←.
  await page.click(`${strip('RDW1')} .cs`);
  await page.fill('#editor [data-f="alt"]', '370');
  await page.click('#editor [data-flag="fr"]');
  await page.click('#editor [data-ed="save"]');
  assert.equal(await page.textContent(`${strip('RDW1')} .info .tag`), 'FR');
  assert.deepEqual(await stale(page), [], 'after the editor');
  assert.deepEqual(errors, []);
  await context.close();
});
