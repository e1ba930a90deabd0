// The airport status and runway surface condition set on one board reach another through
// the relay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { linkedLive, liveSuite } from '../support/live.mjs';

const suite = liveSuite();

test('the runway surface condition and a status tile set by the runway authority show on the other board', async () => {
  const a = await linkedLive(suite.browser, suite.url);
  const b = await linkedLive(suite.browser, suite.url);
  await a.page.click('#rsc [data-rsc="36"]');
  await a.page.waitForSelector('#dlg[open] .rscsvg');
  for (const [third, code] of [[0, '2'], [1, '3'], [2, '4']]) await a.page.click(`#dlg [data-for="${third}"][data-code="${code}"]`);
  await a.page.click('#dlg .dlg-ok');
  await b.page.waitForFunction(() => JSON.stringify(window.__probe.state.cfg.ops.rsc) === '{"18/36":["4","3","2"]}',
    null, { polling: 50, timeout: 10000 });
  await b.page.waitForFunction(() => [...document.querySelectorAll('#rsc [data-rsc="36"] i')].map(e => e.textContent).join() === '2,3,4',
    null, { polling: 50, timeout: 5000 });
  await a.page.click('#tile-sp');
  await a.page.click('.opspick [data-v="6"]');
  await b.page.waitForFunction(() => document.querySelector('#tile-sp b')?.textContent === '6 NM', null, { polling: 50, timeout: 10000 });
  assert.deepEqual(await b.page.evaluate(() => window.__probe.commands ?? []), [], 'nothing goes to EuroScope');
  assert.deepEqual([...a.errors, ...b.errors], []);
  for (const x of [a, b]) await x.context.close();
});
