// The TMU on an FMP's board: a request through the flow bays to an approved time, the flow
// airports typed in, a NOC APREQ across midnight UTC, and its screenshot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openBoard, ready, buildProbe, probeUrl, root } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => browser?.close());

const bayRows = (page, bay) => page.$$eval(`[data-fbay="${bay}"] tr.frow`, rows => rows.map(r => r.querySelector('b').textContent));

test('the FMP moves a request through the flow bays; flow airports and an APREQ across midnight', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.evaluate(() => {
    const p = window.__probe;
    p.hooks.isFmp = () => true;
    p.hooks.login = () => 'WPG_FMP';
    // 01:30 UTC.
    p.hooks.pageNow = () => Date.UTC(2026, 11, 19, 1, 30);
    p.commit(() => {
      const s = p.blankStrip('dep', { cs: 'ACA123', dest: 'CYYZ', etd: '0145', type: 'A320', ssr: '4701', flrq: '0150', fls: 'req' });
      s.id = 'F1';
      s.bay = 'cl';
      p.state.strips.push(s);
    });
    p.tmu.openTmu();
  });
  // In the strip board's place: the top band with MENU stays, the break button goes.
  assert.deepEqual(await page.evaluate(() => ['#tmu', '#board', '#topband', '#btn-menu', '#btn-brk']
    .map(q => document.querySelector(q).checkVisibility())), [true, false, true, true, false]);
  assert.deepEqual(await bayRows(page, 'req'), ['ACA123']);
  assert.equal(await page.textContent('[data-fbay="req"] tr.frow td:nth-child(4)'), 'GEN-CL');
  await page.click('[data-fbay="req"] [data-fa="next"]');
  assert.deepEqual(await bayRows(page, 'sent'), ['ACA123']);
  await page.click('[data-fbay="sent"] [data-fa="next"]');
  assert.equal(await page.inputValue('#flowIn'), '0150');
  await page.fill('#flowIn', '0200');
  await page.click('.dlg-ok');
  assert.deepEqual(await bayRows(page, 'appr'), ['ACA123']);
  assert.deepEqual(await page.evaluate(() => { const s = window.__probe.state.strips.find(x => x.id === 'F1'); return [s.d.flow, s.fl.fnew]; }), ['0200', true]);
  await page.click('[data-fbay="appr"] [data-fa="x"]');
  assert.deepEqual(await bayRows(page, 'appr'), []);
  assert.equal(await page.evaluate(() => window.__probe.state.strips.find(x => x.id === 'F1').d.flow), '0200');

  await page.fill('#tmu0', ' cyyz ');
  await page.fill('#tmu1', 'gdp mit 20');
  await page.press('#tmu1', 'Tab');
  assert.deepEqual(await page.evaluate(() => window.__probe.state.cfg.tmu), ['CYYZ', 'GDP MIT 20', '']);
  assert.equal(await page.textContent('#tmuread'), 'TMU CYYZ · GDP MIT 20 0130');
  assert.equal(await page.textContent('#tmu .tmuclock'), '0130');
  await page.fill('#tmuFa', 'cyyz, cyul cyyz x12345 ab');
  await page.press('#tmuFa', 'Tab');
  assert.equal(await page.inputValue('#tmuFa'), 'CYYZ CYUL');
  assert.equal(await page.textContent('#status'), 'Flow time needed for departures to CYYZ, CYUL.');
  assert.match(await page.textContent('.flreqd'), /FLOW REQD 2 AIRPORTS/);

  for (const [from, to, err] of [['2300', '2300', 'NOC APREQ: the time range needs a different From and To.'], ['2300', '0200', '']]) {
    await page.click('[data-fa="aadd"]');
    await page.fill('#apArea', 'cyyz');
    await page.fill('#apFac', 'noc');
    await page.fill('#apFrom', from);
    await page.fill('#apTo', to);
    await page.fill('#apText', '20 MIT');
    await page.click('.dlg-ok');
    if (err) {
      assert.equal(await page.textContent('#status'), err);
      await page.click('.dlg-cancel');
    }
  }
  assert.equal(await page.textContent('#status'), 'NOC APREQ for CYYZ added (2300-0200Z).');
  const labels = () => page.$$eval('tr.arow .albl', e => e.map(x => x.textContent).join());
  assert.equal(await page.$eval('tr.arow', r => r.classList.contains('active')), true);
  assert.equal(await labels(), 'AFFECTED,REQ FROM,FROM,TO,RESTRICTION,ACTIVE');
  assert.match(await page.getAttribute('tr.arow', 'title'), /^CYYZ: APREQ from NOC 2300-0200Z \(active now\)\. Made by WPG_FMP$/);
  await page.evaluate(() => { window.__probe.hooks.pageNow = () => Date.UTC(2026, 11, 19, 2, 0); window.__probe.render(); });
  assert.equal(await page.$eval('tr.arow', r => r.classList.contains('active')), false);
  assert.equal(await labels(), 'AFFECTED,REQ FROM,FROM,TO,RESTRICTION,BY');
  await page.screenshot({ path: join(root, 'board', 'test', 'screens', 'tmu-1920x1080.png') });
  await page.evaluate(() => window.__probe.tmu.closeTmu());
  assert.deepEqual(await page.evaluate(() => ['#tmu', '#board', '#btn-brk'].map(q => document.querySelector(q).checkVisibility())),
    [false, true, true]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a view-only board changes nothing in the TMU', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.evaluate(() => {
    const p = window.__probe;
    p.hooks.isFmp = () => true;
    p.hooks.login = () => 'CYWG_OBS';
    p.commit(() => {
      const s = p.blankStrip('dep', { cs: 'ACA123', dest: 'CYYZ', etd: '0145', flrq: '0150', fls: 'req' });
      s.id = 'F1';
      p.state.strips.push(s);
    });
    p.tmu.openTmu();
  });
  const before = await page.evaluate(() => JSON.stringify([window.__probe.state.strips, window.__probe.state.cfg.ops.fa, window.__probe.state.cfg.tmu]));
  const observer = 'You are connected as CYWG_OBS: observers have view-only access.';
  for (const act of [() => page.click('[data-fbay="req"] [data-fa="next"]'), () => page.click('[data-fbay="req"] [data-fa="x"]'),
    () => page.fill('#tmuFa', 'CYUL').then(() => page.press('#tmuFa', 'Tab')), () => page.fill('#tmu0', 'CYUL').then(() => page.press('#tmu0', 'Tab')),
    () => page.click('[data-fa="aadd"]')]) {
    await page.evaluate(() => { window.__probe.said.length = 0; });
    await act();
    assert.equal(await page.evaluate(() => window.__probe.said.at(-1)?.text), observer);
  }
  assert.equal(await page.evaluate(() => document.getElementById('dlg')?.open ?? false), false);
  assert.equal(await page.evaluate(() => JSON.stringify([window.__probe.state.strips, window.__probe.state.cfg.ops.fa, window.__probe.state.cfg.tmu])), before);
  assert.deepEqual(errors, []);
  await context.close();
});
