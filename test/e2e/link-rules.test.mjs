// The link's rules against the plug-in in the native simulator: which flights become strips,
// how EuroScope moves them, which commands the controller's changes give in EuroScope's own
// state, refusals, the link lost and found, a reloaded plug-in, and a busy board left alone.
// The controller's field changes go through the board's change pipeline, as the flight
// editor makes them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready } from '../../board/test/support/browser.mjs';
import { inOwnNamespace, startSim, until, buildLinkProbe } from './sim.mjs';

const BOARD = 'http://127.0.0.1:17852/';

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_LINK_RULES_NS',
  'the link\'s rules against the simulator, in its own network namespace')) {
  let s, browser, page, errors, dir, feed;
  const feedReads = [];

  before(async () => {
    // The network feed the board reads while linked, with codes in use on the network.
    feed = createServer((req, res) => {
      feedReads.push({ path: req.url, token: req.headers['x-bridge-token'] ?? null });
      res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      res.end(JSON.stringify({ pilots: [{ callsign: 'NET1', transponder: '4741', flight_plan: { assigned_transponder: '4742' } }],
        prefiles: [] }));
    });
    await new Promise(r => feed.listen(0, '127.0.0.1', r));
    dir = mkdtempSync(join(tmpdir(), 'tavrin-link-'));
    const board = await buildLinkProbe(dir, { VATSIM_DATA_URL: `http://127.0.0.1:${feed.address().port}` });
    s = await startSim('test/e2e/link-rules-scenario.json', { board });
    browser = await launch();
    ({ page, errors } = await openBoard(browser, { url: BOARD }));
    await ready(page);
  });
  after(async () => {
    await browser?.close();
    s?.stop();
    feed?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const strip = cs => page.evaluate(c => {
    const x = window.__link.state.strips.find(t => t.d.cs === c);
    return x ? JSON.parse(JSON.stringify(x)) : null;
  }, cs);
  const bayOf = async cs => (await strip(cs))?.bay ?? null;
  const said = () => page.evaluate(() => window.__link.said.map(m => m.text));
  // A controller's change to one strip, through the change pipeline.
  const change = (cs, fn) => page.evaluate(([c, body]) => {
    const l = window.__link;
    const x = l.state.strips.find(t => t.d.cs === c);
    l.commit(() => new Function('s', body)(x));
  }, [cs, fn]);
  const hostIs = (cs, what, ok) => until(s, what, async () => ok(await s.flight(cs)));

  test('which flights become strips, and where', async () => {
    await until(s, 'the first strips', () => strip('NEAR8'));
    await s.step(2);
    await new Promise(r => setTimeout(r, 2000));
    const cases = [
      ['NEAR8', 'cl'], ['FAR9', null], ['NORAD', 'cl'], ['NORADX', null], ['LCL1', 'local'],
      ['ARR150', 'arr'], ['ARR151', null],
    ];
    for (const [cs, bay] of cases) assert.equal(await bayOf(cs), bay, cs);
    const lcl = await strip('LCL1');
    assert.equal(lcl.vkey, 'LCL1|dep|CYAV|CYPG');
    const arr = await strip('ARR150');
    assert.match(arr.d.etd, /^\d{4}$/, 'an arrival gets its ETA');
    assert.equal(arr.d.etd, arr.fp.eta);
    // Moved inside 150 NM, the arrival gets its strip.
    await s.call('POST', '/flights/ARR151', { lat: 49.91 + 149.8 / 60, lon: -97.24 });
    await until(s, 'ARR151 in SEQ ARRIVAL', async () => (await bayOf('ARR151')) === 'arr');
    assert.equal(await page.textContent('#esread'), 'CYWG_TWR');
  });

  test('the network feed is read while linked, without the bridge token', async () => {
    await until(s, 'a feed read', () => feedReads.length > 0);
    assert.deepEqual(feedReads[0], { path: '/v3/vatsim-data.json', token: null });
    const codes = await page.evaluate(() => window.__link.es.netCodes);
    assert.deepEqual([...codes].sort(), ['4741', '4742']);
  });

  test('EuroScope\'s ground states move departures forward, and TAXI in SEQ DEP moves nothing', async () => {
    const steps = [['ST-UP', 'pst'], ['TAXI', 'gnd'], ['DEPA', 'rwb']];
    for (const [ground, bay] of steps) {
      await s.call('POST', '/flights/MOVE1', { ground });
      await until(s, `${ground} to ${bay}`, async () => (await bayOf('MOVE1')) === bay);
    }
    await change('SEQ1', 's.bay = "seq"');
    await s.call('POST', '/flights/SEQ1', { ground: 'TAXI' });
    await until(s, 'SEQ1 seen taxiing', async () => (await strip('SEQ1')).es?.ground === 'TAXI');
    assert.equal(await bayOf('SEQ1'), 'seq');
    assert.equal((await s.flight('MOVE1')).ground, 'DEPA', 'EuroScope\'s own moves are not sent back');
  });

  test('a take-off moves the strip to AIRBORNE; a radar controller with the tag takes it off the board', async () => {
    await s.call('POST', '/flights/TKOF', { ground: 'DEPA' });
    await until(s, 'TKOF on the runway', async () => ['twr', 'rwb'].includes(await bayOf('TKOF')));
    // Quickly to the runway, then slowly enough that the board sees it just after lift-off.
    const end = Date.now() + 60000;
    while ((await bayOf('TKOF')) !== 'air') {
      const f = await s.flight('TKOF');
      assert.ok(Date.now() < end, 'TKOF never reached AIRBORNE: ' + JSON.stringify(f));
      await s.step(['stand', 'pushback', 'taxi', 'holding'].includes(f.phase) ? 20 : 2);
      await new Promise(r => setTimeout(r, 200));
    }
    assert.ok((await s.flight('TKOF')).alt > 900, 'it left the ground');
    const [t, rwy, intxn, how] = (await strip('TKOF')).d.toff.split('|');
    assert.ok(Math.abs(Number(t) - Date.now()) < 10000, 'its wake timer started at take-off');
    assert.deepEqual([rwy, intxn, how], ['36', '', 'D']);
    await s.call('POST', '/flights/TKOF', { tracker: 'CYWG_TWR' });
    await s.step(2);
    await new Promise(r => setTimeout(r, 2000));
    assert.equal(await bayOf('TKOF'), 'air', 'a tower tracker does not take it');
    await s.call('POST', '/flights/TKOF', { tracker: 'CYWG_DEP' });
    await until(s, 'TKOF off the board', async () => (await strip('TKOF')) === null);
    assert.ok((await said()).includes('TKOF left AIRBORNE: CYWG_DEP has the tag.'));
  });

  test('the controller\'s changes reach EuroScope as commands', async () => {
    await change('CHG1', `s.d.ssr = "4705"; s.d.hdg = "090"; s.d.calt = "70"; s.fl.cl = true;
      s.d.route = "GRZLY5/18  GRZLY   V300 CYXE"`);
    await hostIs('CHG1', 'the first change', f => f.squawk === '4705' && f.hdg === 90 && f.cfl === 7000 && f.clearance
      && f.route === 'GRZLY5/18 GRZLY V300 CYXE');
    // EuroScope works out the SID and runway from the new route; the strip takes them.
    await until(s, 'the strip\'s SID from the route', async () => {
      const c = await strip('CHG1');
      return c.d.sid === 'GRZLY5' && c.d.rwy === '18' && c.d.route === 'GRZLY5/18 GRZLY V300 CYXE';
    });
    await change('CHG1', 's.d.sid = "KARIS3"; s.d.rwy = "36"');
    await hostIs('CHG1', 'SID and runway', f => f.sid === 'KARIS3' && f.depRwy === '36' && /^KARIS3\/36 /.test(f.route));
    await change('CHG1', 's.d.hdg = ""; s.d.calt = "ILS"; s.fl.cl = false; s.bay = "gnd"');
    await hostIs('CHG1', 'the second change', f => f.hdg === 0 && f.cfl === 1 && !f.clearance && f.ground === 'TAXI');
    await change('CHG1', 's.d.calt = ""; s.d.alt = "280"');
    await hostIs('CHG1', 'emptied CLR ALT and a new filed level', f => f.cfl === 0 && f.final === 28000);
    await change('CHG1', 's.d.calt = "FL"');
    assert.equal((await said()).at(-1), 'CLR ALT takes hundreds of feet, ILS or VIS.');
    await s.step(3);
    await new Promise(r => setTimeout(r, 1800));
    const f = await s.flight('CHG1');
    assert.equal(f.cfl, 0, 'nothing sent');
    const c = await strip('CHG1');
    assert.deepEqual([c.bay, c.d.ssr, c.d.sid, c.d.rwy, c.esErr], ['gnd', '4705', 'KARIS3', '36', ''],
      'EuroScope\'s answers leave the controller\'s values as they are');
  });

  test('a read-only plug-in and a vanished flight mark ES FAIL; a later success clears it', async () => {
    await s.call('POST', '/console', { line: '.tavrin readonly on' });
    await until(s, 'the READ ONLY readout', async () => (await page.textContent('#esread')) === 'READ ONLY');
    await change('RO1', 's.d.ssr = "4706"');
    await until(s, 'the refusal', async () => (await said()).includes('RO1: squawk failed in EuroScope: plugin is read-only.'));
    assert.equal((await strip('RO1')).esErr, 'squawk');
    assert.ok(await page.$('#bay-cl .strip:has(.cs b:text-is("RO1")) :text("ES FAIL")'), 'the ES FAIL tag');
    await s.call('POST', '/console', { line: '.tavrin readonly off' });
    await until(s, 'the login readout', async () => (await page.textContent('#esread')) === 'CYWG_TWR');
    await change('RO1', 's.d.ssr = "4707"');
    await hostIs('RO1', 'the squawk', f => f.squawk === '4707');
    await until(s, 'the mark cleared', async () => (await strip('RO1')).esErr === '');

    // The flight leaves EuroScope just before the controller's change reaches it.
    await s.call('DELETE', '/flights/GONE1');
    await change('GONE1', 's.d.ssr = "4710"');
    await until(s, 'the failure', async () => (await said())
      .includes('GONE1: squawk failed in EuroScope: flight not found in EuroScope.'));
    const g = await strip('GONE1');
    assert.deepEqual([g.esErr, g.offline], ['squawk', true]);
  });

  test('nothing changes under an open dialog or a drag; everything applies after', async () => {
    const look = async () => {
      const x = await strip('IDLE1');
      return [x.bay, x.d.ssr];
    };
    assert.deepEqual(await look(), ['cl', '']);
    await page.click('#btn-setup');
    await page.waitForSelector('dialog#dlg[open]');
    await s.call('POST', '/flights/IDLE1', { ground: 'ST-UP', squawk: '4711' });
    await s.step(2);
    await new Promise(r => setTimeout(r, 3500));
    assert.deepEqual(await look(), ['cl', ''], 'not under the dialog');
    await page.click('dialog#dlg .dlg-cancel');
    await until(s, 'IDLE1 after the dialog', async () => (await look()).join() === 'pst,4711');

    const cs = await (await page.$('#bay-pst .strip:has(.cs b:text-is("IDLE1")) .cs')).boundingBox();
    await page.mouse.move(cs.x + 20, cs.y + 10);
    await page.mouse.down();
    await page.mouse.move(cs.x + 60, cs.y + 40, { steps: 5 });
    await s.call('POST', '/flights/IDLE1', { ground: 'TAXI', squawk: '4712' });
    await s.step(2);
    await new Promise(r => setTimeout(r, 3500));
    assert.deepEqual(await look(), ['pst', '4711'], 'not under a drag');
    await page.mouse.move(cs.x + 20, cs.y + 10, { steps: 5 });
    await page.mouse.up();
    await until(s, 'IDLE1 after the drag', async () => (await look()).join() === 'gnd,4712');
  });

  test('the link lost and found, and a reloaded plug-in', async () => {
    await page.route('**/state?*', r => r.abort());
    await until(s, 'the loss', async () => (await said()).some(t => t.startsWith('EuroScope link lost: ')));
    await new Promise(r => setTimeout(r, 3500));
    const lost = (await said()).filter(t => t.startsWith('EuroScope link lost: '));
    assert.equal(lost.length, 1, 'said once per loss: ' + lost);
    assert.equal(await page.textContent('#esread'), 'NO LINK');
    await page.unroute('**/state?*');
    await until(s, 'the link back', async () => (await said()).at(-1) === 'Linked to EuroScope.');
    assert.equal(await page.textContent('#esread'), 'CYWG_TWR');

    await s.call('POST', '/unload');
    await s.call('POST', '/load');
    await until(s, 'the reload message', async () => (await said())
      .includes('EuroScope link lost: reload this page: the plugin was restarted'));
    await page.reload();
    await ready(page);
    await until(s, 'linked after the reload', async () => (await page.textContent('#esread')) === 'CYWG_TWR');
    assert.ok(await strip('IDLE1'), 'the board kept its strips');
    assert.ok(!(await said()).some(t => /failed in EuroScope/.test(t)), 'no old result is shown again');
    assert.deepEqual(errors, []);
  });
}
