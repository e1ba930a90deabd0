// The vacs hotline against the vacs stand-in: calls shown and gone, priority marked, junk
// ignored, the stand-in found again after a restart, the settings' port check.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openBoard, ready, buildProbe, probeUrl, root } from '../support/browser.mjs';
import { startVacs } from '../../../test/fakes/vacs.mjs';

let browser;
before(async () => {
  browser = await launch();
  await buildProbe();
});
after(async () => browser?.close());

// An FMP board with the TMU's hotline panel open, linked to vacs on `port`.
async function fmpBoard(port) {
  const opened = await openBoard(browser, { url: probeUrl });
  await ready(opened.page);
  await opened.page.evaluate(p => {
    localStorage.setItem('tavrin-vacs', JSON.stringify({ on: true, port: p }));
    const pr = window.__probe;
    pr.hooks.isFmp = () => true;
    const el = document.createElement('div');
    el.className = 'vacs-panel';
    el.id = 'hotline';
    document.body.prepend(el);
    pr.vacs.vacs.tmuOpen = true;
    pr.render();
  }, port);
  return opened;
}
const label = page => page.textContent('#hotline .vacs-lbl');
const calls = page => page.$$eval('#hotline .vacs-call', els => els.map(e => ({ text: e.innerText.replace(/\s+/g, ' ').trim(), prio: e.classList.contains('prio') })));
const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 15000 });

test('a call shows with its caller, a priority call is marked, answered and ended calls go, junk is ignored', async () => {
  const v = await startVacs(0);
  const { context, page, errors } = await fmpBoard(v.port);
  await until(page, () => document.querySelector('#hotline .vacs-lbl')?.textContent.includes('CONNECTED'));
  await until(page, n => window.__probe.vacs.vacs.clients.size === n, 1);
  const sent = v.got.map(t => JSON.parse(t));
  assert.deepEqual(sent.filter(m => m.type === 'subscribe').map(m => m.event), await page.evaluate(() => window.__probe.vacs.VACS_EVENTS));
  assert.deepEqual(sent.filter(m => m.type === 'invoke').map(m => m.cmd), ['remote_get_session_state', 'remote_request_store_sync']);

  v.ring('c1', { clientId: '1234567', positionId: 'CZWG_CTR' });
  v.ring('c2', { clientId: '999', stationId: 'CYWG_TWR' }, true);
  await until(page, () => document.querySelectorAll('#hotline .vacs-call').length === 2);
  assert.deepEqual(await calls(page), [
    { text: 'INCOMING CALL WPG_CTR CZWG_CTR · CID 1234567', prio: false },
    { text: 'PRIORITY CALL CYWG_TWR CID 999', prio: true },
  ]);
  await page.locator('#hotline').screenshot({ path: join(root, 'board', 'test', 'screens', 'vacs-hotline.png') });
  for (const junk of ['not json', '{"type":"event"}', '{"type":"event","name":"signaling:call-invitation","payload":{"source":{}}}',
    '{"type":"event","name":"signaling:call-end","payload":{"x":1}}', '[1,2]', 'null', '{"type":"what"}']) v.raw(junk);
  v.answer('c2');
  await until(page, () => document.querySelectorAll('#hotline .vacs-call').length === 1);
  assert.match(await label(page), /CONNECTED/);
  v.end('c1');
  await until(page, () => document.querySelectorAll('#hotline .vacs-call').length === 0);
  assert.equal(v.clients(), 1);
  assert.deepEqual(errors, []);
  await context.close();
  await v.close();
});

test('vacs stopped shows NOT FOUND and forgets the calls; started again later it is found again; leaving the TMU closes the link', async () => {
  const v = await startVacs(0);
  const port = v.port;
  const { context, page, errors } = await fmpBoard(port);
  await until(page, () => document.querySelector('#hotline .vacs-lbl')?.textContent.includes('CONNECTED'));
  v.ring('c1', { clientId: '1234567', positionId: 'CZWG_CTR' });
  await until(page, () => document.querySelectorAll('#hotline .vacs-call').length === 1);
  await v.close();
  await until(page, () => document.querySelector('#hotline .vacs-lbl').textContent.includes('NOT FOUND'));
  assert.equal((await calls(page)).length, 0);
  assert.match(await page.getAttribute('#hotline .vacs-lbl', 'title'), new RegExp(`vacs not found\\. In vacs: Advanced Settings > Remote Control on, listen address 127\\.0\\.0\\.1:${port}`));
  const again = await startVacs(port);
  again.ring('c9', { clientId: '1234567', positionId: 'CZWG_CTR' }, true);
  // The calls already ringing come with the store sync after it links.
  await until(page, () => document.querySelector('#hotline .vacs-call.prio')?.textContent.includes('WPG_CTR'));
  await page.evaluate(() => { window.__probe.vacs.vacs.tmuOpen = false; window.__probe.render(); });
  await until(page, () => document.querySelector('#hotline .vacs-lbl').textContent.includes('CONNECTING'));
  assert.equal((await calls(page)).length, 0);
  await new Promise(r => setTimeout(r, 300));
  assert.equal(again.clients(), 0);
  assert.deepEqual(errors, []);
  await context.close();
  await again.close();
});

test('the settings refuse a port outside 1 to 65535 and keep the dialog open', async () => {
  const { context, page } = await fmpBoard(1);
  for (const bad of ['0', '70000', 'abc', '']) {
    await page.click('#hotline .vacs-lbl');
    await page.fill('#vacsPortIn', bad);
    await page.click('.dlg-ok');
    assert.equal(await page.evaluate(() => document.getElementById('dlg').open), true, bad);
    assert.equal(await page.evaluate(() => window.__probe.vacs.PORT_WARN), 'vacs port: a number from 1 to 65535 (vacs uses 9600 unless you changed it).');
    assert.match(await page.textContent('#status'), /vacs port: a number from 1 to 65535/);
    await page.click('.dlg-cancel');
  }
  await page.click('#hotline .vacs-lbl');
  await page.fill('#vacsPortIn', '9700');
  await page.click('.dlg-ok');
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('tavrin-vacs'))), { on: true, port: 9700 });
  await context.close();
});
