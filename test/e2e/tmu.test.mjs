// The FMP's program against the simulator: logged in as WPG_FMP, the board served by the
// plug-in offers the TMU in the suite menu and opens it in the strip board's place; the flow
// airport set there holds the departure to it; a login that is no longer an FMP's closes it.
// The plug-in binds its fixed port, so the test body runs in a network namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready } from '../../board/test/support/browser.mjs';
import { inOwnNamespace, startSim, until as untilIn } from './sim.mjs';

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_TMU_NS', 'the TMU against the simulator, in its own network namespace')) {
  let host, browser;
  const until = (what, check) => untilIn(host, what, check, 40000);

  before(async () => {
    host = await startSim('test/e2e/tmu-scenario.json');
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    host?.stop();
  });

  test('WPG_FMP opens the TMU from the suite menu; a login that is not an FMP\'s goes back to the menu', async () => {
    const { page, errors } = await openBoard(browser, { url: 'http://127.0.0.1:17852/' });
    await ready(page, { gate: false });
    const card = '#suite:not([hidden]) .card[data-app="tmu"]';
    await until('the suite menu', () => page.$(card));
    assert.equal(await page.getAttribute(card, 'aria-disabled'), 'false');
    assert.equal(await page.getAttribute(card, 'title'), 'Open the TMU flow board');
    await page.click(card);
    const shown = () => page.evaluate(() => ['#tmu', '#board', '#btn-brk', '#btn-menu', '#suite']
      .map(q => !!document.querySelector(q)?.checkVisibility()));
    assert.deepEqual(await shown(), [true, false, false, true, false]);
    assert.equal(await page.textContent('#stn'), 'WPG FMP');
    await until('the departures from EuroScope', () => page.evaluate(() => window.document.querySelectorAll('#bay-cl .strip:not(.ghost)').length === 2));

    await page.fill('#tmuFa', 'cyyz');
    await page.press('#tmuFa', 'Tab');
    assert.equal(await page.textContent('#status'), 'Flow time needed for departures to CYYZ.');
    assert.match(await page.textContent('#tmu .flreqd'), /FLOW REQD 1 AIRPORT$/);
    // Back on the strip board through MENU: the departure to CYYZ waits for a flow time.
    await page.click('#btn-menu');
    await page.click('#suite .card[data-app="zentor"]');
    assert.deepEqual(await shown(), [false, true, true, true, false]);
    assert.equal(await page.textContent('#bay-cl .strip:has(.cs b:text-is("WJA202")) .flowpill'), 'FLOW REQ');
    assert.equal(await page.textContent('#bay-cl .strip:has(.cs b:text-is("JZA101")) .flowpill'), 'FLOW');
    await page.click('#btn-menu');
    await page.click(card);
    assert.deepEqual(await shown(), [true, false, false, true, false]);

    // EuroScope's login changes to a tower's: the TMU closes with the FMP error.
    await host.call('POST', '/login', { callsign: 'CYWG_TWR', name: 'Flow Test', frequency: 118.3, connection: 1, valid: true });
    const error = 'The TMU needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...).';
    await until('the TMU closed', async () => !(await shown())[0] && (await page.textContent('#status')) === error)
      .catch(async e => { throw new Error(`${e.message}: ${JSON.stringify(await shown())} ${await page.textContent('#status')}`); });
    assert.equal(await page.getAttribute(card, 'aria-disabled'), 'true');
    assert.deepEqual(errors, []);
  });
}
