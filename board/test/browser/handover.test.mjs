// The controller break on the probe board: the CNT BRK dialog's candidates, handing bays to a
// relief, and the button through the break.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

function lineup(page, { login, others = [], hold = {} }) {
  return page.evaluate(([login, others, hold]) => {
    const p = window.__probe;
    p.hooks.login = () => login;
    p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
    p.hooks.othersOnline = () => others;
    p.hooks.syncState = () => null;
    for (const k of Object.keys(p.holds)) delete p.holds[k];
    Object.assign(p.holds, hold);
    p.render();
  }, [login, others, hold]);
}
const statusText = page => page.$eval('#status', e => e.textContent);
const brkCell = page => page.$eval('#btn-brk', e => ({ text: e.textContent, tip: e.title, bg: getComputedStyle(e).backgroundColor }));

test('TWR goes on break to GND with DEL online: LOCAL stays, DEL is unavailable, and the bays are asked back', async () => {
  const { page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await lineup(page, { login: 'CYWG_TWR', others: ['CYWG_GND', 'CYWG_DEL'] });
  assert.equal((await brkCell(page)).text, 'CNT BRK');
  await page.click('#btn-brk');
  const btns = await page.$$eval('#dlg .brk-to', els => els.map(e => ({ text: e.innerText.replace(/\s+/g, ' '), off: e.disabled, tip: e.title })));
  assert.deepEqual(btns, [
    { text: 'GND CYWG_GND', off: false, tip: '' },
    { text: 'DEL GND is online', off: true, tip: 'Not while GND is online: hand to GND' },
  ]);
  assert.match(await page.$eval('#dlg', e => e.textContent), /Hand them to:.*Your CNT BRK button turns green \(ON BRK\)/s);
  await page.click('#dlg .brk-to:not([disabled])');
  assert.match(await statusText(page), /^On break: .+ handed to CYWG_GND\. .+ stays with you \(GND cannot hold it\)\.$/);
  const held = await page.evaluate(() => ({ ...window.__probe.holds }));
  assert.equal(held.twr, 'CYWG_TWR>CYWG_GND');
  assert.equal(held.local ?? '', '');
  const on = await brkCell(page);
  assert.equal(on.text, 'ON BRK');
  assert.equal(on.bg, 'rgb(63, 207, 107)');
  assert.match(on.tip, /^On break: CYWG_GND has .+\. Tap when you are back to ask for them$/);
  await page.click('#btn-brk');
  assert.equal(await page.evaluate(() => window.__probe.holds.twr), 'CYWG_TWR>CYWG_GND>R');
  assert.equal((await brkCell(page)).text, 'RQST CNTL');
  assert.deepEqual(errors, []);
});

test('a DEL alone finds both reliefs offline', async () => {
  const { page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await lineup(page, { login: 'CYWG_DEL', others: [] });
  await page.click('#btn-brk');
  assert.deepEqual(await page.$$eval('#dlg .brk-to', els => els.map(e => e.title)), ['GND is offline', 'TWR is offline']);
  assert.deepEqual(errors, []);
});
