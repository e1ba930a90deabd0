import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The board opened with a saved board for this position (no live board, not linked).
async function boardAs(position, viewport, extra = {}) {
  const opened = await openBoard(browser, { viewport });
  await opened.page.evaluate(([pos, more]) => {
    localStorage.clear();
    localStorage.setItem('czwg-efs-v1', JSON.stringify({ cfg: { position: pos }, strips: [] }));
    for (const [k, v] of Object.entries(more)) localStorage.setItem(k, v);
  }, [position, extra]);
  await opened.page.reload();
  await ready(opened.page);
  return opened;
}
const box = async (page, sel) => (await page.$(sel)).boundingBox();
const heights = page => page.$$eval('.bay', els => Object.fromEntries(els.map(e =>
  [e.dataset.bay, getComputedStyle(e).display === 'none' ? 0 : Math.round(e.getBoundingClientRect().height)])));
const colOf = (page, bay) => page.$eval(`#bay-${bay}`, e => e.parentNode.id);

test('TWR on its own sees the whole board with the fixed bay heights', async () => {
  const { context, page } = await boardAs('TWR', { width: 1920, height: 1080 });
  const h = await heights(page);
  assert.ok(Object.values(h).every(x => x > 0), JSON.stringify(h));
  assert.equal(h.pst, 132, 'PUSH/START: two strips');
  assert.equal(h.twr, 182, 'runway bays: three strips');
  assert.equal(h.rwb, 182);
  assert.ok(h.gnd > h.seq && h.seq > 132, 'GROUND grows, SEQ DEP small');
  assert.equal(await colOf(page, 'seq'), 'col1');
  assert.equal(await page.$eval('#bay-seq', e => e.nextElementSibling.id), 'bay-local');
  assert.equal(await page.$eval('#board', e => getComputedStyle(e).gridTemplateColumns.split(' ').length), 3);
  assert.equal(await page.$eval('#topband', e => Math.round(e.getBoundingClientRect().height)), 98, '96 px and its 2 px line');
  const buttons = sel => page.$$eval(`${sel} .hb`, els => els.map(e => e.textContent || e.title));
  assert.deepEqual(await buttons('#bay-info header'), ['+', 'Dropped flights', 'ⓘ']);
  assert.deepEqual(await buttons('#bay-pdc'), ['ISSUE', 'TXT', 'LG', 'SM', 'CANCEL PDC']);
  assert.deepEqual([await buttons('#bay-cl'), await buttons('#bay-local')], [['+'], ['+']]);
  await context.close();
});

test('a GND board on its own gets the ground screen', async () => {
  const { context, page } = await boardAs('GND', { width: 1920, height: 1080 });
  const h = await heights(page);
  assert.equal(h.gnd, 282, 'GROUND: five strips');
  assert.equal(h.pst, 232, 'PUSH/START: four strips');
  for (const b of ['arr', 'air']) assert.equal(h[b], 0, b + ' not shown');
  for (const b of ['cl', 'pdc', 'pst', 'gnd', 'seq', 'twr', 'rwb', 'local', 'info']) assert.ok(h[b] > 0, b + ' shown');
  assert.equal(await page.$eval('#board', e => e.classList.contains('gscreen')), true);
  assert.deepEqual(await page.$$eval('#col1 > .bay:not(.gone)', els => els.map(e => e.dataset.bay)), ['twr', 'seq', 'local']);
  assert.equal(await page.$eval('#bay-twr', e => e.classList.contains('peek')), true);
  await context.close();
});

test('layout "full" shows a GND board everything', async () => {
  const { context, page } = await boardAs('GND', { width: 1920, height: 1080 }, { 'czwg-efs-v1-layout': 'full' });
  const h = await heights(page);
  assert.ok(Object.values(h).every(x => x > 0), JSON.stringify(h));
  assert.equal(await page.$eval('#board', e => e.className), 'board');
  await context.close();
});

test('a narrow window scrolls the page, keeps columns of 424 px and bays of 180 px', async () => {
  const cases = [[1000, 2], [1270, 2], [800, 1]];
  for (const [width, cols] of cases) {
    const { context, page } = await boardAs('TWR', { width, height: 800 });
    const colWidths = await page.$$eval('.col', els => els.map(e => Math.round(e.getBoundingClientRect().width)));
    assert.equal(await page.$eval('#board', e => getComputedStyle(e).gridTemplateColumns.split(' ').length), cols, `${width}`);
    assert.ok(colWidths.every(w => w >= 424 || w >= width - 20), `${width}: ${colWidths}`);
    const col3 = await page.$eval('#col3', e => Math.round(e.getBoundingClientRect().width));
    assert.ok(col3 >= width - 20, `${width}: the third column spans the width (${col3})`);
    const h = await heights(page);
    assert.ok(Object.entries(h).every(([b, x]) => x >= 180), `${width}: ${JSON.stringify(h)}`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), 'the page scrolls');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'no sideways scrolling');
    const brand = await box(page, '#brand');
    assert.ok(brand.x >= 0 && brand.x + brand.width <= width, `${width}: the brand version stays in view`);
    assert.equal(await page.textContent('#brand'), 'Tavrin 1.5.3');
    await context.close();
  }
});

// The probe board with other positions online (as EuroScope's controller list would give them).
async function withOthers(others) {
  const { buildProbe, probeUrl } = await import('../support/browser.mjs');
  await buildProbe();
  const opened = await openBoard(browser, { url: probeUrl });
  await ready(opened.page);
  await opened.page.evaluate(list => {
    window.__probe.hooks.othersOnline = () => list;
    window.__probe.render();
  }, others);
  return opened;
}
const top = (page, bay) => page.$eval(`#bay-${bay}`, e => e.getBoundingClientRect().top);

test('TWR with DEL and GND online: the TWR seat, GROUND under TWR CONFIG, SEQ DEP lined up with it', async () => {
  const { context, page } = await withOthers(['CYWG_DEL', 'CYWG_GND']);
  const h = await heights(page);
  assert.equal(await page.$eval('#board', e => e.className), 'board twrseat');
  assert.equal(h.twr, 232, 'four strips');
  assert.equal(h.rwb, 282, 'five strips');
  for (const b of ['cl', 'pdc', 'pst']) assert.equal(h[b], 0, b + ' not shown');
  assert.equal(await page.$eval('#col3', e => e.lastElementChild.id), 'bay-gnd');
  assert.equal(await page.$eval('#bay-seq', e => e.parentNode.id), 'col2');
  assert.ok(Math.abs((await top(page, 'seq')) - (await top(page, 'gnd'))) <= 1, 'tops line up');
  assert.ok(Math.abs(h.gnd - h.info) <= 1, 'GROUND and INFO share evenly');
  await page.setViewportSize({ width: 1600, height: 900 });
  await page.waitForFunction(() => Math.abs(document.getElementById('bay-seq').getBoundingClientRect().top
    - document.getElementById('bay-gnd').getBoundingClientRect().top) <= 1);
  await page.evaluate(() => { window.__probe.hooks.othersOnline = () => ['CYWG_DEL']; window.__probe.render(); });
  const h2 = await heights(page);
  assert.equal(await page.$eval('#board', e => e.className), 'board pstcfg');
  assert.equal(await page.$eval('#col3', e => e.lastElementChild.id), 'bay-pst');
  assert.ok(Math.abs(h2.pst - h2.info) <= 1, 'PUSH/START and INFO share evenly');
  assert.ok(h2.gnd > 0 && h2.cl === 0 && h2.pdc === 0);
  assert.equal(await page.$eval('#bay-seq', e => e.style.height), '', 'GROUND is back in the middle: no fixed SEQ DEP');
  await page.evaluate(() => { window.__probe.hooks.othersOnline = () => []; window.__probe.render(); });
  assert.equal(await page.$eval('#board', e => e.className), 'board');
  assert.deepEqual(await page.$$eval('#col2 > *', els => els.map(e => e.id)), ['bay-air', 'bay-rwb', 'bay-pst', 'bay-gnd']);
  await context.close();
});

test('another airport: runway bay titles from its runways, no LOCAL; two runways only: no second runway bay', async () => {
  const cases = [
    [{ icao: 'CYXE', rwys: '09,27,15,33' }, ['RWY 09/27', 'RWY 15/33'], false],
    [{ icao: 'KXYZ', rwys: '09,27', dep: '27' }, ['RWY 09/27', null], false],
    [{ icao: 'KXYZ', rwys: '', dep: '' }, ['RUNWAY', null], false],
    [{ icao: 'CYWG' }, ['RWY 31/13', 'RWY 18/36'], true],
  ];
  for (const [cfg, [t1, t2], local] of cases) {
    const { context, page } = await openBoard(browser);
    await page.evaluate(c => {
      localStorage.setItem('czwg-efs-v1', JSON.stringify({ cfg: { position: 'TWR', ...c }, strips: [] }));
    }, cfg);
    await page.reload();
    const label = JSON.stringify(cfg);
    assert.equal(await page.textContent('#bay-twr .title'), t1, label);
    const rwb = await page.$eval('#bay-rwb', e => (getComputedStyle(e).display === 'none' ? null : e.querySelector('.title').textContent));
    assert.equal(rwb, t2, label);
    assert.equal(await page.$eval('#bay-local', e => getComputedStyle(e).display !== 'none'), local, label);
    await context.close();
  }
});
