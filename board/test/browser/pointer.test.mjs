import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

async function board(options = {}) {
  const opened = await openBoard(browser, { url: probeUrl, ...options });
  await ready(opened.page);
  await opened.page.evaluate(() => { window.__probe.sent.length = 0; });
  return opened;
}
const order = (page, bay) => page.$$eval(`#bay-${bay} .list .strip .cs b`, els => els.map(e => e.textContent));
const box = async (page, sel) => (await page.$(sel)).boundingBox();
const sent = page => page.evaluate(() => window.__probe.sent);

// A mouse drag from one point to another in small steps; `during` runs before the release.
async function mouseDrag(page, from, to, during) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  const seen = during ? await during() : null;
  await page.mouse.up();
  return seen;
}
const lineAndGhost = page => page.evaluate(() => {
  const line = document.querySelector('.dropline');
  return { line: line ? line.getBoundingClientRect().top : null, ghost: !!document.querySelector('.strip.ghost') };
});

test('a mouse drag within a bay and into another lands where the yellow line showed', async () => {
  const { context, page, errors } = await board();
  const csBox = cs => box(page, `.strip:not(.ghost):has(.cs b:text-is("${cs}")) .cs`);
  assert.deepEqual(await order(page, 'cl'), ['PAG902', 'WJA454', 'ACA262']);
  const pag = await csBox('PAG902'), aca = await csBox('ACA262');
  const pagStrip = await box(page, '#bay-cl .strip:has(.cs b:text-is("PAG902"))');
  const seen = await mouseDrag(page, { x: aca.x + 20, y: aca.y + 20 }, { x: pag.x + 20, y: pag.y + 8 },
    () => lineAndGhost(page));
  assert.equal(seen.ghost, true);
  assert.ok(Math.abs(seen.line - (pagStrip.y - 4)) <= 2, `line at ${seen.line}, PAG902 top ${pagStrip.y}`);
  assert.deepEqual(await order(page, 'cl'), ['ACA262', 'PAG902', 'WJA454']);

  const wja = await csBox('WJA454');
  const gndList = await box(page, '#bay-gnd .list');
  const wen = await box(page, '#bay-gnd .strip');
  const seen2 = await mouseDrag(page, { x: wja.x + 20, y: wja.y + 20 }, { x: gndList.x + 100, y: wen.y + wen.height - 5 },
    () => lineAndGhost(page));
  assert.ok(Math.abs(seen2.line - (wen.y + wen.height)) <= 2, 'line under the last strip');
  assert.deepEqual(await order(page, 'gnd'), ['WEN3310', 'WJA454']);
  assert.deepEqual(await order(page, 'cl'), ['ACA262', 'PAG902']);
  assert.deepEqual(await sent(page), [[], [['WJA454', 'cl', 'gnd']]]);
  const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('czwg-efs-v1')));
  assert.deepEqual(saved.strips.filter(s => s.bay === 'gnd').map(s => s.d.cs), ['WEN3310', 'WJA454']);
  assert.equal(await page.$('.strip.ghost, .dropline, .over'), null, 'nothing left behind');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a drop where the strip already was changes and sends nothing', async () => {
  const { context, page } = await board();
  const before = await page.evaluate(() => localStorage.getItem('czwg-efs-v1'));
  const pag = await box(page, '#bay-cl .strip:first-child .cs');
  const cases = [[0, 20], [0, -12], [40, 15]];
  for (const [dx, dy] of cases) {
    await mouseDrag(page, { x: pag.x + 20, y: pag.y + 20 }, { x: pag.x + 20 + dx, y: pag.y + 20 + dy });
  }
  assert.deepEqual(await sent(page), []);
  assert.equal(await page.evaluate(() => localStorage.getItem('czwg-efs-v1')), before);
  assert.deepEqual(await order(page, 'cl'), ['PAG902', 'WJA454', 'ACA262']);
  await context.close();
});

test('a mouse press without 8 px of movement is a tap; with 8 px it is a drag', async () => {
  const { context, page } = await board();
  const marked = () => page.$eval('#bay-cl .strip:first-child .cs', e => e.classList.contains('mark'));
  assert.equal(await marked(), true);
  const pre = await box(page, '#bay-cl .strip:first-child .pre');
  const at = { x: pre.x + pre.width / 2, y: pre.y + pre.height / 2 };
  const cases = [[0, 0, false], [5, 0, false], [0, 7, false], [8, 0, true], [4, 7, true]];
  let taps = 0;
  const idle = () => page.evaluate(() => window.__probe.idle());
  for (const [dx, dy, drags] of cases) {
    const seen = await mouseDrag(page, at, { x: at.x + dx, y: at.y + dy },
      async () => ({ ...(await lineAndGhost(page)), idle: await idle() }));
    assert.equal(seen.ghost, drags, `${dx},${dy}`);
    assert.equal(seen.idle, false, `${dx},${dy}: not idle while the press lasts`);
    assert.equal(await idle(), true, `${dx},${dy}: idle again after the release`);
    if (!drags) taps += 1;
    assert.equal(await marked(), taps % 2 === 0, `${dx},${dy}: the flag toggles on taps only`);
  }
  await context.close();
});

// Finger input through the DevTools protocol.
async function finger(page, cdp, points, holdMs = 0) {
  const [first, ...rest] = points;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: first.x, y: first.y, id: 1 }] });
  if (holdMs) await page.waitForTimeout(holdMs);
  for (const p of rest) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
  const seen = await lineAndGhost(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  return seen;
}
const path = (from, dx, dy, n = 10) => Array.from({ length: n + 1 }, (_, i) => ({ x: from.x + (dx * i) / n, y: from.y + (dy * i) / n }));

test('a finger swipe scrolls a full bay; held 350 ms, started sideways, or on a bay that fits, it drags', async () => {
  const { context, page } = await board({ hasTouch: true });
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      for (let i = 0; i < 20; i++) p.state.strips.push(p.blankStrip('dep', { cs: 'FILL' + i }));
    });
  });
  const cdp = await context.newCDPSession(page);
  const list = '#bay-cl .list';
  const scroll = () => page.$eval(list, e => e.scrollTop);
  const full = await page.$eval(list, e => e.scrollHeight > e.clientHeight + 1);
  assert.equal(full, true);
  const lb = await box(page, list);
  const mid = { x: lb.x + 150, y: lb.y + lb.height / 2 };
  const top0 = await scroll();
  const seen = await finger(page, cdp, path(mid, 0, -120));
  assert.equal(seen.ghost, false, 'a swipe is not a drag');
  assert.ok(Math.abs(top0 + 120 - (await scroll())) <= 2, `scrolled from ${top0} to ${await scroll()}`);
  const orderBefore = await order(page, 'cl');
  assert.deepEqual(await sent(page), [[]], 'only the fill commit');

  const held = await finger(page, cdp, path(mid, 0, 140), 400);
  assert.equal(held.ghost, true, 'held first: a drag');
  assert.notDeepEqual(await order(page, 'cl'), orderBefore, 'the held swipe moved a strip');

  const sideways = await finger(page, cdp, path(mid, 60, 20));
  assert.equal(sideways.ghost, true, 'sideways: a drag');

  const wen = await box(page, '#bay-gnd .strip .cs');
  const fits = await finger(page, cdp, path({ x: wen.x + 20, y: wen.y + 20 }, 0, -60));
  assert.equal(fits.ghost, true, 'a bay whose strips all fit always drags');
  assert.equal(await page.$('.strip.ghost'), null);
  await context.close();
});

test('a pen moved sideways drags a strip into another bay; a cancelled drag changes nothing', async () => {
  const { context, page } = await board();
  const pen = (type, x, y) => page.evaluate(([t, px, py]) => {
    const target = document.elementFromPoint(px, py) ?? document.body;
    target.dispatchEvent(new PointerEvent(t, { bubbles: true, cancelable: true, pointerId: 7, pointerType: 'pen',
      clientX: px, clientY: py, button: t === 'pointermove' ? -1 : 0, buttons: t === 'pointerup' ? 0 : 1, isPrimary: true }));
  }, [type, x, y]);
  const pag = await box(page, '#bay-cl .strip:first-child .cs');
  const seq = await box(page, '#bay-seq .list');
  await pen('pointerdown', pag.x + 20, pag.y + 20);
  for (let i = 1; i <= 10; i++) await pen('pointermove', pag.x + 20 + i * 3, pag.y + 20);
  await pen('pointercancel', pag.x + 50, pag.y + 20);
  assert.equal(await page.$('.strip.ghost'), null);
  assert.deepEqual(await sent(page), []);
  await pen('pointerdown', pag.x + 20, pag.y + 20);
  for (let i = 1; i <= 10; i++) await pen('pointermove', pag.x + 20 - i * 5, pag.y + 20);
  assert.notEqual(await page.$('.strip.ghost'), null);
  await pen('pointermove', seq.x + 60, seq.y + seq.height / 2);
  await pen('pointerup', seq.x + 60, seq.y + seq.height / 2);
  assert.deepEqual(await order(page, 'seq'), ['PAG902']);
  assert.deepEqual(await sent(page), [[['PAG902', 'cl', 'seq']]]);
  await context.close();
});

test('taps: the clearance button, ▶ after a go-around, a memo ✕ and a handed-over strip', async () => {
  const { context, page } = await board();
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      p.state.strips.push(p.blankStrip('arr', { cs: 'ARR1', rwy: '31' }, { bay: 'twr' }));
      p.state.strips.push(p.blankStrip('memo', {}, { bay: 'info', text: 'wind check <b>' }));
      const h = p.blankStrip('dep', { cs: 'HO1' }, { bay: 'gnd' });
      h.fl.ho = true;
      p.state.strips.push(h);
    });
  });
  const arr = '#bay-twr .strip:has(.cs b:text-is("ARR1"))';
  const word = () => page.textContent(`${arr} .rwy i`);
  const steps = ['✓LAND', 'GO ARND', 'LAND', '✓LAND'];
  assert.equal(await word(), 'LAND');
  for (const want of steps) {
    await page.click(`${arr} [data-act="rc"]`);
    assert.equal(await word(), want);
  }
  await page.click(`${arr} [data-act="rc"]`);
  await page.click('#bay-twr .strip:has(.cs b:text-is("ARR1")) [data-act="next"]');
  assert.deepEqual(await order(page, 'air'), ['ARR1'], 'going around: to AIRBORNE');
  await page.click('#bay-air .strip [data-act="next"]');
  assert.deepEqual(await order(page, 'arr'), ['ACA255', 'WJA121', 'ARR1'], 'then back to SEQ ARRIVAL');
  const dep = '#bay-twr .strip:has(.cs b:text-is("CGXYZ"))';
  await page.click(`${dep} [data-act="rc"]`);
  assert.equal(await page.textContent(`${dep} .rwy i`), '✓T/O');
  await page.click(`${dep} [data-act="rc"]`);
  assert.equal(await page.textContent(`${dep} .rwy i`), 'T/O');

  assert.equal(await page.textContent('#bay-info .strip.memo .mtext'), 'WIND CHECK <B>');
  await page.click('#bay-info .strip.memo .mx');
  assert.equal(await page.$('#bay-info .strip'), null);
  assert.equal(await page.evaluate(() => window.__probe.state.closed.length), 0, 'memos do not enter the dropped list');

  const ho = '#bay-gnd .strip:has(.cs b:text-is("HO1"))';
  assert.equal(await page.$eval(ho, e => e.classList.contains('ho') && e.title), 'Handed over: tap to take it');
  await page.click(`${ho} .cs`);
  assert.equal(await page.$eval(ho, e => e.classList.contains('ho')), false);
  await context.close();
});

test('a strip in a bay this position does not control is neither dragged nor moved on', async () => {
  const { context, page } = await board();
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => { p.state.cfg.position = 'GND'; });
    p.sent.length = 0;
  });
  const refusal = 'RWY 31/13 is a TWR bay and TWR is offline. You are GND: you cannot move or change its strips.';
  const cgx = await box(page, '#bay-twr .strip .cs');
  const gnd = await box(page, '#bay-gnd .list');
  const seen = await mouseDrag(page, { x: cgx.x + 20, y: cgx.y + 20 }, { x: gnd.x + 50, y: gnd.y + 20 }, () => lineAndGhost(page));
  assert.equal(seen.ghost, false);
  assert.equal(await page.textContent('#status'), refusal);
  await page.click('#bay-twr .strip [data-act="next"]');
  await page.click('#bay-twr .strip [data-act="rc"]');
  assert.deepEqual(await order(page, 'twr'), ['CGXYZ']);
  assert.equal(await page.textContent('#bay-twr .strip .rwy i'), 'T/O');
  assert.equal(await page.textContent('#status'), refusal);
  assert.deepEqual(await sent(page), []);
  assert.equal(await page.$eval('#bay-twr', e => e.classList.contains('locked')), true);
  const nextDim = bay => page.$eval(`#bay-${bay} .strip .next`, e => Number(getComputedStyle(e).opacity) < 1);
  assert.deepEqual([await nextDim('twr'), await nextDim('gnd')], [true, false], 'only the locked bay dims its ▶');
  await page.click('#bay-gnd .strip [data-act="next"]');
  assert.deepEqual(await order(page, 'seq'), ['WEN3310'], 'its own GROUND strip moves on, into TWR\'s SEQ DEP');
  assert.equal(await page.$eval('#bay-seq .strip', e => e.classList.contains('ho')), false, 'nobody covers SEQ DEP: no flash');
  await context.close();
});

// Under a drag: the bays whose list is lit and the yellow line's top.
const dragView = page => page.evaluate(() => {
  const line = document.querySelector('.dropline');
  const lit = [...document.querySelectorAll('.list')].filter(l => getComputedStyle(l).backgroundColor === 'rgb(122, 124, 144)');
  return { lit: lit.map(l => l.dataset.bay), line: line ? line.getBoundingClientRect().top : null };
});
// The line is placed on whole pixels.
async function sees(page, lit, line, what) {
  const now = await dragView(page);
  assert.deepEqual(now.lit, lit, `${what}: lit`);
  if (line === null) assert.equal(now.line, null, `${what}: no line`);
  else assert.ok(Math.abs(now.line - line) <= 1, `${what}: line at ${now.line}, want ${line}`);
}
// The box of the n-th strip of a bay.
const stripBox = (page, bay, n) => page.$eval(`#bay-${bay} .list > .strip:nth-child(${n})`, e => {
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, bottom: r.bottom };
});

test('while a strip is dragged, the bay under the pointer alone is lit and the line follows strips redrawn or scrolled under it', async () => {
  const { context, page, errors } = await board();
  const aca = await box(page, '#bay-cl .strip:has(.cs b:text-is("ACA262")) .cs');
  await page.mouse.move(aca.x + 20, aca.y + 20);
  await page.mouse.down();
  const wen = await stripBox(page, 'gnd', 1);
  await page.mouse.move(wen.x + 100, wen.y + 8, { steps: 8 });
  await sees(page, ['gnd'], wen.y - 4, 'over WEN3310');

  // Redrawn under the pointer: strips added after WEN3310 push it up.
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => { for (let i = 0; i < 3; i++) p.state.strips.push(p.blankStrip('dep', { cs: 'ADD' + i }, { bay: 'gnd' })); });
  });
  const add1 = await stripBox(page, 'gnd', 3);
  await page.mouse.move(wen.x + 101, add1.y + 8);
  await sees(page, ['gnd'], add1.y - 4, 'over ADD1 after the redraw');

  // Scrolled under the pointer: a full bay scrolled while the strip is held.
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => { for (let i = 0; i < 20; i++) p.state.strips.push(p.blankStrip('dep', { cs: 'FULL' + i }, { bay: 'gnd' })); });
  });
  await page.mouse.move(wen.x + 100, add1.y + 8);
  await page.$eval('#bay-gnd .list', l => { l.scrollTop += 24; });
  const under = await page.evaluate(([x, y]) => {
    const s = document.elementFromPoint(x, y).closest('.strip');
    return { cs: s.querySelector('.cs b').textContent, top: s.getBoundingClientRect().top };
  }, [wen.x + 100, add1.y + 8]);
  await page.mouse.move(wen.x + 101, under.top + 8);
  await sees(page, ['gnd'], under.top - 4, `over ${under.cs} after the scroll`);

  // Off every bay: over the top band, then out of the window; nothing lit, no line.
  await page.mouse.move(wen.x + 100, 10);
  await sees(page, [], null, 'over the top band');
  await page.mouse.move(wen.x + 100, under.top + 8);
  await page.mouse.move(-20, under.top + 8);
  await sees(page, [], null, 'out of the window');
  await page.mouse.move(wen.x + 100, under.top + 8);
  await sees(page, ['gnd'], under.top - 4, 'back over GROUND');
  await page.mouse.up();
  const gnd = await order(page, 'gnd');
  assert.equal(gnd[gnd.indexOf('ACA262') + 1], under.cs, 'landed where the line showed');
  await sees(page, [], null, 'after the release');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a finger held on a strip drags it into another bay, where the line showed', async () => {
  const { context, page } = await board({ hasTouch: true });
  const cdp = await context.newCDPSession(page);
  const aca = await box(page, '#bay-cl .strip:has(.cs b:text-is("ACA262")) .cs');
  const wen = await stripBox(page, 'gnd', 1);
  const from = { x: aca.x + 20, y: aca.y + 20 };
  const seen = await finger(page, cdp, path(from, wen.x + 100 - from.x, wen.y + 8 - from.y), 400);
  assert.ok(Math.abs(seen.line - (wen.y - 4)) <= 1, `line at ${seen.line}, WEN3310 top ${wen.y}`);
  assert.deepEqual(await order(page, 'gnd'), ['ACA262', 'WEN3310']);
  assert.deepEqual(await order(page, 'cl'), ['PAG902', 'WJA454']);
  await context.close();
});
