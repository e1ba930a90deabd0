// Bay owners follow the controllers EuroScope lists: on the board served by the plug-in in the
// native simulator, CYWG_GND logs on and then off, and the bay tags and the layout follow.
// The plug-in binds its fixed port, so the test body runs in a network namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready } from '../../board/test/support/browser.mjs';
import { inOwnNamespace, startSim, until as untilIn } from './sim.mjs';

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_OWNERS_NS', 'bay owners against the simulator, in its own network namespace')) {
  let host, browser;
  const call = (...a) => host.call(...a);
  const until = (what, check) => untilIn(host, what, check, 40000);

  before(async () => {
    host = await startSim('test/e2e/link-scenario.json');
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    host?.stop();
  });

  test('GND logs on and off: the bay tags and the layout follow', async () => {
    const { page, errors } = await openBoard(browser, { url: 'http://127.0.0.1:17852/' });
    await ready(page);
    // What the board shows: the owner tags of a few bays, the board's classes, the bays not shown.
    const look = () => page.evaluate(() => {
      const tags = {};
      for (const b of ['cl', 'pst', 'gnd', 'twr', 'info']) {
        const t = document.querySelector(`#bay-${b} .owner`);
        tags[b] = `${t.textContent} ${t.className.replace(/^owner ?/, '')}`.trim();
      }
      const gone = [...document.querySelectorAll('.bay.gone')].map(e => e.dataset.bay).sort();
      return { tags, board: document.getElementById('board').className, gone, gndCol: document.getElementById('bay-gnd').parentNode.id };
    });
    const alone = {
      tags: { cl: 'TWR mine', pst: 'TWR mine', gnd: 'TWR mine', twr: 'TWR mine', info: 'ALL all' },
      board: 'board', gone: [], gndCol: 'col2',
    };
    const withGnd = {
      tags: { cl: 'GND other', pst: 'GND other', gnd: 'GND other', twr: 'TWR mine', info: 'ALL all' },
      board: 'board twrseat', gone: ['cl', 'pdc', 'pst'], gndCol: 'col3',
    };
    const is = want => async () => JSON.stringify(await look()) === JSON.stringify(want);

    await until('the link', async () => (await page.textContent('#esread')) === 'CYWG_TWR');
    await until('TWR alone', is(alone));

    await call('POST', '/controllers', { add: { callsign: 'CYWG_GND', name: 'Ground', frequency: 121.9, controller: true } });
    await until('GND online', is(withGnd)).catch(async e => { throw new Error(`${e.message}: ${JSON.stringify(await look())}`); });
    assert.equal(await page.$eval('#bay-gnd .owner', e => e.title), 'GND bay: CYWG_GND. You cannot move or change its strips.');

    await call('POST', '/controllers', { remove: 'CYWG_GND' });
    await until('GND offline', is(alone)).catch(async e => { throw new Error(`${e.message}: ${JSON.stringify(await look())}`); });
    assert.equal(await page.$eval('#bay-gnd .owner', e => e.title),
      'GND bay. GND is offline, so CYWG_TWR covers it (top-down) (you)');
    assert.deepEqual(errors, []);
  });
}
