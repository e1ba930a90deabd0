// The board linked to the plug-in in the native simulator: flights become strips, EuroScope's
// changes move them, the controller's changes reach EuroScope, refusals are warned.
// The plug-in binds its fixed port, so the test body runs in a network namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready } from '../../board/test/support/browser.mjs';
import { inOwnNamespace, startSim, until as untilIn } from './sim.mjs';

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_LINK_NS', 'the link against the simulator, in its own network namespace')) {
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

  test('flights become strips, move with EuroScope, and the controller\'s changes reach it', async () => {
    const { page, errors } = await openBoard(browser, { url: 'http://127.0.0.1:17852/' });
    await ready(page);
    const inBay = (bay, cs) => page.$(`#bay-${bay} .strip:has(.cs b:text-is("${cs}"))`);
    const strip = async cs => JSON.parse(await page.evaluate(() => localStorage.getItem('czwg-efs-v1')))
      .strips.find(s => s.d.cs === cs);

    await until('JZA101 in GEN-CL', () => inBay('cl', 'JZA101'));
    await until('WJA202 in GEN-CL', () => inBay('cl', 'WJA202'));
    await until('the strip board', () => page.evaluate(() => !!document.getElementById('gate')?.hidden && !!document.getElementById('suite')?.hidden));
    const s = await strip('JZA101');
    assert.deepEqual([s.d.dest, s.d.dept, s.d.type, s.d.rwy, s.d.sid, s.d.alt, s.d.etd, s.d.route],
      ['CYXE', 'CYWG', 'M/DH8D/L', '36', 'KARIS3', '240', '1420', 'KARIS3/36 KARIS V300 CYXE']);
    assert.equal(await page.textContent('#esread'), 'CYWG_TWR');

    // EuroScope's ground state moves the strip; nothing goes back.
    await call('POST', '/flights/JZA101', { ground: 'TAXI' });
    await until('JZA101 in GROUND', () => inBay('gnd', 'JZA101'));

    // The controller drags WJA202 to PUSH/START: EuroScope gets ST-UP.
    const from = await (await inBay('cl', 'WJA202')).$('.cs');
    const a = await from.boundingBox();
    const list = await (await page.$('#bay-pst .list')).boundingBox();
    await page.mouse.move(a.x + 20, a.y + 10);
    await page.mouse.down();
    await page.mouse.move(list.x + 60, list.y + 20, { steps: 8 });
    await page.mouse.up();
    assert.ok(await inBay('pst', 'WJA202'));
    await until('ST-UP in EuroScope', async () => (await host.flight('WJA202')).ground === 'ST-UP');
    assert.equal((await host.flight('JZA101')).ground, 'TAXI', 'EuroScope\'s own change is not sent back');

    // EuroScope refuses the next change: the board says so and marks the strip.
    await call('POST', '/faults', { refuseSetters: true });
    const b = await (await (await inBay('pst', 'WJA202')).$('.cs')).boundingBox();
    const gnd = await (await page.$('#bay-gnd .list')).boundingBox();
    await page.mouse.move(b.x + 20, b.y + 10);
    await page.mouse.down();
    await page.mouse.move(gnd.x + 60, gnd.y + gnd.height - 10, { steps: 8 });
    await page.mouse.up();
    const warned = await until('the refusal', async () => {
      const t = await page.textContent('#status').catch(() => '');
      return /failed in EuroScope/.test(t) ? t : '';
    });
    assert.equal(warned, 'WJA202: ground failed in EuroScope: EuroScope refused the change.');
    assert.equal((await strip('WJA202')).esErr, 'ground');
    assert.ok(await page.$('#bay-gnd .strip:has(.cs b:text-is("WJA202"))'), 'the change stays on the board');
    assert.deepEqual(errors, []);
  });
}
