import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// A board at CYWG with only the given strips: [kind, bay, fields, agoMs of a take-off stamp or null].
async function board(strips, viewport) {
  const opened = await openBoard(browser, { url: probeUrl, ...(viewport ? { viewport } : {}) });
  await ready(opened.page);
  await opened.page.evaluate(list => {
    const p = window.__probe;
    p.state.strips.length = 0;
    p.state.closed.length = 0;
    for (const [kind, bay, d, ago] of list) {
      const s = p.blankStrip(kind, { dept: kind === 'arr' ? 'KMSP' : 'CYWG', dest: kind === 'arr' ? 'CYWG' : 'CYYZ', ...d }, { bay });
      if (ago !== null && ago !== undefined) s.d.toff = `${Date.now() - ago}|${s.d.rwy}|${s.d.intxn}|D`;
      p.state.strips.push(s);
    }
    p.render();
    p.sent.length = 0;
  }, strips);
  return opened;
}
const strip = cs => `#board .strip:has(.cs b:text-is("${cs}"))`;
const statusText = page => page.textContent('#status');

test('a held departure is red with its countdown and may not be cleared or moved to AIRBORNE', async () => {
  const { context, page, errors } = await board([
    ['dep', 'air', { cs: 'ACA870', type: 'H/B77W/L', rwy: '36' }, 5000],
    ['dep', 'rwb', { cs: 'WJA101', type: 'B738', rwy: '36' }],
    ['dep', 'twr', { cs: 'JZA7', type: 'DH8D', rwy: '31' }],
  ]);
  const held = strip('WJA101');
  await page.waitForSelector(`${held}.whold`);
  assert.match(await page.textContent(`${held} .info b`), /^1:5\d$/);
  assert.equal(await page.textContent(`${held} .info .wake`), 'WAKE');
  assert.match(await page.getAttribute(`${held} .info`, 'title'),
    /^Wake turbulence: 2 min behind ACA870 \(heavy\), same runway\. 1:5\d to run\.$/);
  await page.click(`${held} .rwy.rc`);
  assert.match(await statusText(page), /^WJA101: no take-off clearance yet\. Wake turbulence: 2 min behind ACA870/);
  await page.click(`${held} .next`);
  assert.match(await statusText(page), /^WJA101: not to AIRBORNE yet\. Wake turbulence: /);
  const from = await (await page.$(`${held} .cs`)).boundingBox();
  const to = await (await page.$('#bay-air .list')).boundingBox();
  await page.mouse.move(from.x + 20, from.y + 20);
  await page.mouse.down();
  await page.mouse.move(to.x + 60, to.y + 40, { steps: 8 });
  await page.mouse.up();
  assert.match(await statusText(page), /^WJA101: not to AIRBORNE yet\. Wake turbulence: /, 'dragged');
  assert.equal(await page.$$eval('#bay-rwb .strip .cs b', els => els.map(e => e.textContent).join()), 'WJA101');
  assert.deepEqual(await page.evaluate(() => window.__probe.sent), [], 'nothing changed');

  // The crossing runway is amber and advisory: the clearance goes through.
  const cross = strip('JZA7');
  await page.waitForSelector(`${cross} .info.wx`);
  assert.equal(await page.textContent(`${cross} .info .wake`), 'WAKE X');
  assert.equal(await page.$(`${cross}.whold`), null);
  await page.click(`${cross} .rwy.rc`);
  assert.equal(await page.evaluate(() => window.__probe.state.strips.find(s => s.d.cs === 'JZA7').fl.to), true);

  // The wake list at the top of the tower bay shows the heavy; its ✕ ends the timer and the hold.
  const entry = await page.textContent('#bay-twr .wakelist .we');
  assert.match(entry, /^ACA870 H 36 T\/O 0:0\d AGO ✕$/);
  await page.click('#bay-twr .wakelist [data-wx]');
  await page.waitForSelector(`${held}:not(.whold)`);
  assert.equal(await page.isHidden('#bay-twr .wakelist'), true);
  assert.equal(await page.evaluate(() => window.__probe.state.strips.find(s => s.d.cs === 'ACA870').d.toff), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('two waiting departures: the light behind the heavy shows 2 MIN; ▶ to AIRBORNE starts the timer', async () => {
  const { context, page, errors } = await board([
    ['dep', 'rwb', { cs: 'ACA1', type: 'B77W', rwy: '36' }],
    ['dep', 'rwb', { cs: 'CGABC', type: 'C172', rwy: '36' }],
  ]);
  await page.waitForSelector(`${strip('CGABC')}.whold`);
  assert.equal(await page.textContent(`${strip('CGABC')} .info b`), '2 MIN');
  await page.click(`${strip('ACA1')} .next`);
  const stamp = await page.evaluate(() => window.__probe.state.strips.find(s => s.d.cs === 'ACA1').d.toff);
  assert.match(stamp, /^\d+\|36\|\|D$/);
  await page.waitForFunction(() => /^\d:\d\d$/.test(document.querySelector('#board .strip.whold .info b')?.textContent ?? ''));
  assert.deepEqual(errors, []);
  await context.close();
});

test('GROUND on 18/36 turns an arrival for 36 red and refuses its landing clearance; 31 is not affected', async () => {
  const { context, page, errors } = await board([
    ['dep', 'gnd', { cs: 'WEN331', type: 'DH8D', rwy: '36', hs: '18/36' }],
    ['arr', 'rwb', { cs: 'ACA262', type: 'A320', rwy: '36', etd: '1234' }],
    ['arr', 'twr', { cs: 'WJA9', type: 'B738', rwy: '31' }],
  ]);
  const a = strip('ACA262');
  await page.waitForSelector(`${a}.whold`);
  assert.equal(await page.textContent(`${a} .info .wake`), 'TRAFFIC ON RWY');
  assert.equal(await page.textContent(`${a} .info b`), '1234');
  assert.equal(await page.getAttribute(`${a} .info`, 'title'),
    'Traffic on runway 18/36: WEN331 is on it (GROUND). No landing clearance until it is off.');
  await page.click(`${a} .rwy.rc`);
  assert.equal(await statusText(page),
    'ACA262: Traffic on runway 18/36: WEN331 is on it (GROUND). No landing clearance until it is off.');
  assert.equal(await page.$(`${strip('WJA9')}.whold`), null);
  assert.equal(await page.textContent(`${strip('WEN331')} .hs`), 'ON18/36');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the hold-short map: intersection P for a 36 departure, then a taxiway and a CAT II line', async () => {
  const { context, page, errors } = await board([
    ['dep', 'gnd', { cs: 'WJA454', type: 'B738', rwy: '36', sid: 'KARIS3' }],
  ]);
  const s = strip('WJA454');
  await page.click(`${s} .hs`);
  await page.waitForSelector('#dlg[open] .hsvg');
  assert.equal(await page.textContent('#dlg .hmap-title'), 'WJA454 · HOLD SHORT OF');
  const row = '#dlg [data-row="36|P"]';
  assert.equal(await page.textContent(`${row} i`), '≈4,600’');
  assert.equal(await page.getAttribute(row, 'title'), 'Runway 36 from P: about 4,600 ft left (measured off the drawing, not published)');
  await page.click(row);
  await page.waitForSelector('#dlg:not([open])', { state: 'attached' });
  assert.equal(await page.textContent(`${s} .hs`), 'INTP');
  const d = await page.evaluate(() => window.__probe.state.strips[0].d);
  assert.deepEqual([d.intxn, d.rwy, d.hs, d.sid], ['P', '36', '', 'KARIS3']);

  // The drawing's intersection button for V: the strip is not on 13/31, so the end with most left.
  await page.click(`${s} .hs`);
  await page.click('#dlg .ixb[data-ix="V|13/31"]');
  const v = await page.evaluate(() => window.__probe.state.strips[0].d);
  assert.deepEqual([v.intxn, v.rwy, v.sid], ['V', '31', ''], 'KARIS3 does not serve 31');

  await page.click(`${s} .hs`);
  await page.click('#dlg .tlabel[data-hs="K"]');
  assert.equal(await page.textContent(`${s} .hs`), 'HSK');
  await page.click(`${s} .hs`);
  assert.match(await page.textContent('#dlg .hnow'), /^Now: hold short of taxiway K\. Simplified drawing/);
  await page.click('#dlg .hkey[data-hs="CAT2-31"]');
  assert.equal(await page.getAttribute(`${s} .hs`, 'title'), 'Hold short of the CAT II hold line, runway 31. Tap to change');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the gate map gives the stand tapped, NO GATE or the typed one', async () => {
  const { context, page, errors } = await board([]);
  const pick = async (act, cur) => {
    await page.evaluate(c => {
      window.__gate = undefined;
      window.__probe.hooks.openGateMap('WJA454', c, v => { window.__gate = v; });
    }, cur);
    await page.waitForSelector('.gatedlg[open] .gsvg');
    await act();
    return page.evaluate(() => window.__gate);
  };
  assert.equal(await pick(() => page.click('.gatedlg .stand[data-stand="4A"]'), '12'), '4A');
  assert.equal(await pick(() => page.click('.gatedlg [data-nogate]'), '12'), '');
  assert.equal(await pick(async () => {
    await page.fill('#gate-other', 'x-9 ');
    await page.click('.gatedlg .dlg-ok');
  }, ''), 'X9');
  const stands = await page.$$eval('.gatedlg .stand', els => els.map(e => e.dataset.stand));
  assert.equal(stands.length, 33 + 6 + 9);
  assert.deepEqual(errors, []);
  await context.close();
});
