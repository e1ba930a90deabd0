// Flow times on the strip board: a held departure refused with its warning and the pad, a
// request and an approval shown in the FLOW box, a time typed wrong refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => browser?.close());

const pill = page => page.$eval('#bay-cl .strip[data-id="F1"] .flowpill', e => [e.textContent, e.title]);

test('a departure to a flow airport stays in GEN-CL until a flow time is asked; the pad checks the time', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      p.state.cfg.ops.fa = 'CYYZ CYUL';
      const s = p.blankStrip('dep', { cs: 'ACA123', dest: 'CYYZ', etd: '1415' });
      s.id = 'F1';
      p.state.strips.push(s);
    });
  });
  assert.deepEqual(await pill(page), ['FLOW REQ', 'CYYZ needs a flow time: request one from FMP before push/start']);
  // Refused wherever it would move: the flow seam for a drag, ▶ on the strip.
  assert.equal(await page.evaluate(() => window.__probe.hooks.flowHeld(window.__probe.state.strips.find(s => s.id === 'F1'), 'gnd')), true);
  await page.evaluate(() => window.__probe.hooks.flowStop(window.__probe.state.strips.find(s => s.id === 'F1')));
  assert.equal(await page.textContent('#status'), 'ACA123: CYYZ needs a flow time. Request one from FMP before push/start.');
  assert.equal(await page.inputValue('#flowIn'), '1415');
  await page.click('.dlg-cancel');
  await page.click('#bay-cl .strip[data-id="F1"] [data-act="next"]');
  assert.equal(await page.evaluate(() => document.getElementById('dlg').open), true);
  assert.equal(await page.evaluate(() => window.__probe.said.at(-1)?.text), 'ACA123: CYYZ needs a flow time. Request one from FMP before push/start.');
  assert.equal(await page.evaluate(() => window.__probe.said.filter(m => m.text.includes('needs a flow time. Request')).length), 2);
  assert.equal(await page.evaluate(() => window.__probe.state.strips.find(s => s.id === 'F1').bay), 'cl');

  for (const bad of ['', '12', '2400', '1460']) {
    await page.fill('#flowIn', bad);
    await page.click('.dlg-ok');
    assert.equal(await page.textContent('#status'), 'Flow time: four digits, HHMM in UTC (for example 1430).', bad);
    assert.equal(await page.evaluate(() => document.getElementById('dlg').open), true);
  }
  await page.fill('#flowIn', '');
  await page.type('#flowIn', '14a2x0');
  assert.equal(await page.inputValue('#flowIn'), '1420');
  await page.click('.dlg-ok');
  assert.equal(await page.textContent('#status'), 'ACA123: flow time 1420 requested from FMP.');
  assert.deepEqual(await pill(page), ['RQ 1420', 'Flow time 1420 requested: waiting for FMP. Tap to change']);
  assert.equal(await page.evaluate(() => window.__probe.hooks.flowHeld(window.__probe.state.strips.find(s => s.id === 'F1'), 'gnd')), false);

  // The FMP's approval: a new time is flagged until tapped.
  await page.evaluate(() => window.__probe.hooks.openFlowPad('F1', 'appr'));
  assert.equal(await page.inputValue('#flowIn'), '1420');
  await page.fill('#flowIn', '1430');
  await page.click('.dlg-ok');
  assert.deepEqual(await pill(page), ['FLW 1430', 'New flow time 1430 from FMP. Tap to acknowledge']);
  await page.click('#bay-cl .strip[data-id="F1"] .flowpill');
  assert.equal(await page.textContent('#status'), 'ACA123: flow time 1430 acknowledged.');
  assert.deepEqual(await pill(page), ['FLW 1430', 'Approved flow time 1430. Tap to ask for a new one']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the flight editor refuses ST-UP, PUSH, TAXI and CL for a held departure with the warning and the pad over itself', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.evaluate(() => {
    const p = window.__probe;
    p.es.up = true;
    p.hooks.esLinked = s => !!s.es;
    window.__cmds = [];
    p.hooks.pageFetch = async (url, init) => {
      window.__cmds.push(init.body);
      return new Response('{"id":7}', { status: 200 });
    };
    p.commit(() => {
      p.state.cfg.ops.fa = 'CYYZ';
      const s = p.blankStrip('dep', { cs: 'ACA123', dest: 'CYYZ', dept: 'CYWG', etd: '1415', rwy: '36' });
      s.id = 'F1';
      s.fp = { callsign: 'ACA123', type: 'A320', dep: 'CYWG', dest: 'CYYZ', route: '', alt: '', rules: 'IFR' };
      s.es = { ssr: '', rwy: '36', sid: '', hdg: '', calt: '', alt: '', route: '', cl: false, ground: '' };
      p.state.strips.push(s);
    });
  });
  const warning = 'ACA123: CYYZ needs a flow time. Request one from FMP before push/start.';
  const editorFlow = () => page.$eval('#editor [data-ed="flow"]', b => [b.textContent, b.className, b.title]);
  await page.click('#bay-cl .strip[data-id="F1"] .cs');
  assert.deepEqual(await editorFlow(), ['REQD', 'ebtn fl-need', 'Request a flow time from FMP']);
  for (const g of ['ST-UP', 'PUSH', 'TAXI']) {
    await page.evaluate(() => { window.__probe.said.length = 0; });
    await page.click(`#editor [data-ed="g:${g}"]`);
    assert.equal(await page.evaluate(() => window.__probe.said.at(-1)?.text), warning, g);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('dlg').open, document.getElementById('editor').open]), [true, true], g);
    assert.match(await page.textContent('#dlg .dlg-head'), /^Flow time request · ACA123 → CYYZ$/);
    await page.click('#dlg .dlg-cancel');
  }
  assert.deepEqual(await page.evaluate(() => window.__cmds), [], 'no ground state sent');
  await page.click('#editor [data-ed="cl"]');
  assert.equal(await page.evaluate(() => window.__probe.said.at(-1)?.text), warning);
  assert.deepEqual(await page.evaluate(() => { const s = window.__probe.state.strips.find(x => x.id === 'F1'); return [s.bay, s.fl.cl]; }),
    ['cl', true], 'cleared, still in GEN-CL');
  await page.fill('#flowIn', '1420');
  await page.click('#dlg .dlg-ok');
  await page.click('#bay-cl .strip[data-id="F1"] .cs');
  assert.deepEqual(await editorFlow(), ['RQ 1420', 'ebtn fl-red', 'Flow time 1420 requested: waiting for FMP. Tap to change']);
  // The FMP's answer arriving while the editor is open.
  await page.evaluate(() => window.__probe.commit(() => Object.assign(window.__probe.state.strips.find(x => x.id === 'F1').d, { fls: 'sent' })));
  assert.deepEqual(await editorFlow(), ['SNT 1420', 'ebtn fl-amber', 'Flow time 1420: FMP has sent the request. Tap to change']);
  await page.click('#editor [data-ed="g:PUSH"]');
  await page.waitForFunction(() => window.__cmds.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__cmds), ['ACA123\nground\nPUSH']);
  assert.deepEqual(errors, []);
  await context.close();
});
