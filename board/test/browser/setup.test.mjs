import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { writeFileSync, mkdirSync } from 'node:fs';
import { launch, openBoard, ready, root } from '../support/browser.mjs';
import { setupPageUrl } from '../support/setup-page.mjs';

let browser, url;
before(async () => {
  url = await setupPageUrl();
  browser = await launch();
});
after(async () => { await browser?.close(); });

async function fresh() {
  const b = await openBoard(browser, { url });
  await b.page.waitForFunction(() => !!window.harness);
  return b;
}
const cfgOf = page => page.evaluate(() => window.harness.state().cfg);
const lastSaid = page => page.evaluate(() => window.harness.said().at(-1) ?? null);
const isOpen = page => page.evaluate(() => window.harness.dialogOpen());
const savedCfg = page => page.evaluate(() => JSON.parse(localStorage.getItem('czwg-efs-v1') ?? 'null')?.cfg ?? null);

async function openSetup(page) {
  await page.click('#tb-setup');
  await page.waitForSelector('#dlg[open] #su-icao');
}

test('SETUP refuses a station or squawk range it cannot use and keeps the dialog open on the box', async () => {
  const { context, page, errors } = await fresh();
  const cases = [
    // box values, saved?, box that gets the focus
    [{ sqFrom: '4747', sqTo: '4701' }, false, 'su-sqFrom'],
    [{ sqFrom: '4708', sqTo: '4747' }, false, 'su-sqFrom'],
    [{ sqFrom: '4701', sqTo: '4708' }, false, 'su-sqTo'],
    [{ sqFrom: '470', sqTo: '4747' }, false, 'su-sqFrom'],
    [{ icao: 'CYW' }, false, 'su-icao'],
    [{ icao: 'CY-G' }, false, 'su-icao'],
    [{ sqFrom: '4701', sqTo: '4747' }, true, null],
    [{ sqFrom: '4710', sqTo: '4710' }, true, null],
  ];
  for (const [boxes, saved, focus] of cases) {
    await openSetup(page);
    await page.fill('#su-freq', '121.000');
    for (const [id, v] of Object.entries(boxes)) await page.fill('#su-' + id, v);
    await page.click('.dlg-ok');
    const label = JSON.stringify(boxes);
    assert.equal(await isOpen(page), !saved, label);
    if (saved) {
      assert.equal(await page.evaluate(() => window.harness.savedOnPage()), true, `${label}: the login no longer picks the position`);
      const cfg = await cfgOf(page);
      assert.equal(cfg.sqFrom, boxes.sqFrom, label);
      assert.equal(cfg.freq, '121.000', label);
      assert.deepEqual(await savedCfg(page), cfg, 'saved to local storage');
    } else {
      assert.equal(await page.evaluate(() => document.activeElement.id), focus, label);
      assert.equal((await cfgOf(page)).freq, '', `${label}: nothing taken`);
      assert.equal(await page.evaluate(() => window.harness.savedOnPage()), false, `${label}: nothing saved on this page`);
      await page.click('.dlg-cancel');
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('SETUP stores the inbound range as a number of at least 10, 150 when not a number', async () => {
  const { context, page } = await fresh();
  for (const [typed, stored] of [['5', 10], ['abc', 150], ['0', 150], ['', 150], ['200', 200], ['-40', 10]]) {
    await openSetup(page);
    await page.fill('#su-range', typed);
    await page.press('#su-range', 'Enter'); // Enter in a text box presses SAVE
    assert.equal(await isOpen(page), false, typed);
    assert.equal((await cfgOf(page)).range, stored, typed);
  }
  await context.close();
});

test('choosing airports and positions refills the form; "Other" with KMSP empties what has to be typed', async () => {
  const { context, page } = await fresh();
  await openSetup(page);
  await page.fill('#su-freq', '121.000');
  await page.fill('#su-atis', 'K');
  await page.selectOption('#su-apt', 'CYXE');
  const form = () => page.evaluate(() => Object.fromEntries(['apt', 'pos', 'icao', 'rwys', 'dep', 'arr', 'freq', 'atis', 'sqFrom', 'sqTo']
    .map(k => [k, document.getElementById('su-' + k).value])));
  const positions = () => page.$$eval('#su-pos option', os => os.map(o => [o.value, o.textContent]));
  assert.deepEqual(await form(), { apt: 'CYXE', pos: 'TWR', icao: 'CYXE', rwys: '09,27,15,33', dep: '27', arr: '27', freq: '', atis: '', sqFrom: '1140', sqTo: '1157' });
  assert.deepEqual(await positions(), [['GND', 'GND'], ['TWR', 'TWR'], ['APP', 'APP'], ['CTR', 'CTR']]);
  await page.selectOption('#su-pos', 'APP');
  assert.deepEqual([(await form()).sqFrom, (await form()).sqTo], ['1100', '1137']);
  await page.selectOption('#su-pos', 'CTR'); // Winnipeg Centre's range
  assert.deepEqual([(await form()).sqFrom, (await form()).sqTo], ['0626', '0677']);

  // Back to the board's own airport by typing: frequency and ATIS are not emptied.
  await page.fill('#su-freq', '121.000');
  await page.fill('#su-icao', 'cywg');
  const back = await form();
  assert.deepEqual([back.apt, back.rwys, back.freq], ['CYWG', '13,31,18,36', '121.000']);
  assert.deepEqual((await positions()).map(p => p[1]), ['DEL', 'GND', 'TWR', 'DEP', 'E DEP', 'APP', 'CTR']);

  await page.selectOption('#su-apt', '');
  await page.type('#su-icao', 'KMSP');
  const other = await form();
  assert.deepEqual(other, { ...other, apt: '', icao: 'KMSP', rwys: '', dep: '', arr: '', freq: '', atis: '' });
  assert.deepEqual((await positions()).map(p => p[0]), ['TWR', 'CTR']);
  await page.fill('#su-rwys', '12R,30L');
  await page.fill('#su-dep', '30l');
  await page.fill('#su-arr', '30L');
  await page.click('.dlg-ok');
  const cfg = await cfgOf(page);
  assert.deepEqual([cfg.icao, cfg.position, cfg.rwys, cfg.dep, cfg.arr, cfg.freq, cfg.atis], ['KMSP', 'CTR', '12R,30L', '30L', '30L', '', '']);
  await context.close();
});

test('a GND board with TWR online keeps the runways in use; the rest of SETUP is saved', async () => {
  const { context, page } = await fresh();
  await openSetup(page);
  await page.selectOption('#su-pos', 'GND');
  await page.click('.dlg-ok');
  await page.evaluate(() => window.harness.setOnline(['CYWG_TWR']));
  const cases = [
    // online, new dep runway, kept?, message
    [['CYWG_TWR'], '31', true, 'Only CYWG TWR can change the departure and arrival runways (CYWG_TWR is online). You are GND.'],
    [['CYWG_APP'], '31', false, null],
  ];
  for (const [online, dep, kept, msg] of cases) {
    await page.evaluate(o => window.harness.setOnline(o), online);
    const before = await cfgOf(page);
    await openSetup(page);
    await page.fill('#su-dep', dep);
    await page.fill('#su-freq', '119.900');
    await page.check('#su-prefiles');
    await page.click('.dlg-ok');
    const cfg = await cfgOf(page);
    assert.equal(cfg.dep, kept ? before.dep : dep, online.join());
    assert.equal(cfg.freq, '119.900');
    assert.equal(cfg.prefiles, true);
    assert.equal(cfg.position, 'GND');
    if (msg) assert.deepEqual(await lastSaid(page), { text: msg, err: true });
  }
  await context.close();
});

test('IMPORT .ESE reads the chosen file, refuses one without procedures, and FORGET .ESE drops it', async () => {
  const { context, page } = await fresh();
  const dir = join(root, 'build', 'test-files');
  mkdirSync(dir, { recursive: true });
  const bad = join(dir, 'empty.ese');
  writeFileSync(bad, '[POSITIONS]\nWinnipeg Tower:Winnipeg Tower:118.300:WGT:T:CYWG:TWR\n[SIDSSTARS]\nSID:CYWG:36\n');
  const choose = async file => {
    await openSetup(page);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#su-import')]);
    assert.equal(await isOpen(page), false, 'the dialog closes first');
    await chooser.setFiles(file);
    await page.waitForFunction(n => window.harness.said().length > n, (await page.evaluate(() => window.harness.said().length)) - 1);
  };
  await choose(join(root, 'board', 'test', 'fixtures', 'czwg-sample.ese'));
  await page.waitForFunction(() => Object.keys(window.harness.state().ese).length > 0);
  assert.deepEqual(await lastSaid(page), { text: 'Loaded procedures for 5 airports from czwg-sample.ese.', err: false });
  const ese = (await page.evaluate(() => window.harness.state())).ese;
  assert.deepEqual(Object.keys(ese), ['CYWG', 'CYXE', 'CYQR', 'CYQT', 'CYPG']);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('czwg-efs-v1'))).ese, ese, 'saved');

  await choose(bad);
  await page.waitForFunction(() => window.harness.said().at(-1).err);
  assert.deepEqual(await lastSaid(page), { text: 'Could not use that file: no SID or STAR lines found', err: true });
  assert.deepEqual((await page.evaluate(() => window.harness.state())).ese, ese, 'a refused file changes nothing');

  await openSetup(page);
  assert.match(await page.textContent('#su-source'), /An \.ese is loaded \(5 airports\)\.$/);
  await page.click('#su-forget');
  assert.deepEqual((await page.evaluate(() => window.harness.state())).ese, {});
  await openSetup(page);
  assert.equal(await page.$('#su-forget'), null);
  assert.equal(await page.textContent('#su-source'),
    'Procedures come from EuroScope when linked, otherwise from an imported .ese, otherwise from the Winnipeg FIR SOP Rev 3 (30 Aug 2026).');
  await context.close();
});

test('FEED FILE refuses a file that is not JSON; SAMPLE and CLEAR BOARD fill and empty the board', async () => {
  const { context, page } = await fresh();
  const dir = join(root, 'build', 'test-files');
  mkdirSync(dir, { recursive: true });
  const junk = join(dir, 'junk.json');
  writeFileSync(junk, '{ not json');
  await openSetup(page);
  assert.equal(await page.getAttribute('#su-feed', 'title'), 'Use a saved copy of vatsim-data.json');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#su-feed')]);
  await chooser.setFiles(junk);
  await page.waitForFunction(() => window.harness.said().some(m => m.err));
  assert.match((await lastSaid(page)).text, /^Could not read that file: ./);

  await openSetup(page);
  await page.click('#su-sample');
  const strips = (await page.evaluate(() => window.harness.state())).strips;
  assert.equal(strips.length, 7);
  assert.ok(strips.every(s => s.sample));
  const twr = strips.find(s => s.d.cs === 'CGXYZ');
  assert.equal(twr.d.sid, 'WLLYE3', 'the sample takes the suggested SID');
  await openSetup(page);
  await page.click('#su-clear');
  const after = await page.evaluate(() => window.harness.state());
  assert.deepEqual([after.strips, after.closed, after.gone], [[], [], {}]);
  await context.close();
});

test('New flight needs a callsign; New LOCAL strip needs the field it departs from', async () => {
  const { context, page } = await fresh();
  await page.click('#plus-cl');
  await page.fill('#nf-type', 'M/B738/L');
  await page.click('.dlg-ok');
  assert.equal(await isOpen(page), true, 'no callsign: stays open');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'nf-cs');
  await page.fill('#nf-cs', 'wja123');
  await page.fill('#nf-other', 'cyyc');
  await page.fill('#nf-alt', 'FL360');
  await page.fill('#nf-time', '1830');
  await page.click('.dlg-ok');
  await page.click('#plus-cl');
  await page.selectOption('#nf-kind', 'arr');
  await page.selectOption('#nf-rules', 'VFR');
  await page.fill('#nf-cs', 'CGABC');
  await page.fill('#nf-other', 'CYBR');
  await page.fill('#nf-time', '1905');
  await page.press('#nf-time', 'Enter');
  const strips = (await page.evaluate(() => window.harness.state())).strips;
  assert.deepEqual(strips.map(s => [s.kind, s.bay, s.d.cs, s.d.dept, s.d.dest, s.d.alt, s.d.etd, s.d.iv, s.vkey]), [
    ['dep', 'cl', 'WJA123', 'CYWG', 'CYYC', '360', '1830', 'I', ''],
    ['arr', 'arr', 'CGABC', 'CYBR', 'CYWG', '', '1905', 'V', ''],
  ]);
  assert.equal(strips[0].d.type, 'M/B738/L');

  const cases = [
    // from, added?
    ['CY', false], ['', false], ['CY-V', false], ['CYAV', true], ['cyqk', true], ['2K4', true],
  ];
  for (const [from, added] of cases) {
    const n = (await page.evaluate(() => window.harness.state())).strips.length;
    await page.click('#plus-local');
    assert.equal(await page.inputValue('#nf-dest'), 'CYWG');
    assert.equal(await page.getAttribute('#nf-from', 'placeholder'), 'ICAO');
    await page.fill('#nf-cs', 'CFLOC');
    await page.fill('#nf-from', from);
    await page.click('.dlg-ok');
    const now = (await page.evaluate(() => window.harness.state())).strips;
    assert.equal(now.length, n + (added ? 1 : 0), from);
    assert.equal(await isOpen(page), !added, from);
    if (added) {
      const s = now.at(-1);
      const field = from.toUpperCase();
      assert.deepEqual([s.bay, s.kind, s.d.dept, s.d.dest, s.d.rwy, s.d.iv], ['local', 'dep', field, 'CYWG', field === 'CYAV' ? '36' : '', 'V'], from);
      assert.deepEqual(await lastSaid(page), { text: `CFLOC added to LOCAL, departing ${field}.`, err: false });
    } else {
      assert.deepEqual(await lastSaid(page), { text: 'LOCAL: type the airport it is flying from (ICAO, e.g. CYQK).', err: true }, from);
      await page.click('.dlg-cancel');
    }
  }
  await context.close();
});

test('Info strip: prefilled runway text, the bays it may go to, and no empty text', async () => {
  const { context, page } = await fresh();
  await page.click('#plus-info');
  assert.equal(await page.inputValue('#nf-text'), 'RWY 36 OCCUPIED');
  assert.deepEqual(await page.$$eval('#nf-bay option', os => os.map(o => [o.value, o.textContent])),
    [['info', 'INFO'], ['twr', 'RWY 31/13'], ['rwb', 'RWY 18/36'], ['gnd', 'GROUND']]);
  await page.fill('#nf-text', '   ');
  await page.click('.dlg-ok');
  assert.equal(await isOpen(page), true);
  await page.fill('#nf-text', 'VEHICLE ON TWY A');
  await page.selectOption('#nf-bay', 'gnd');
  await page.click('.dlg-ok');
  const s = (await page.evaluate(() => window.harness.state())).strips.at(-1);
  assert.deepEqual([s.kind, s.bay, s.text], ['memo', 'gnd', 'VEHICLE ON TWY A']);
  await context.close();
});

test('an observer cannot make strips by hand', async () => {
  const { context, page } = await fresh();
  await page.evaluate(() => window.harness.setLogin('WPG_OBS'));
  for (const plus of ['#plus-cl', '#plus-info']) {
    await page.click(plus);
    assert.equal(await isOpen(page), false, plus);
    assert.deepEqual(await lastSaid(page), { text: 'You are connected as WPG_OBS: observers have view-only access.', err: true });
  }
  await context.close();
});

test('the dialog: CLOSE alone without OK, OK that keeps it open, and a new dialog replacing the old handlers', async () => {
  const { context, page } = await fresh();
  const buttons = () => page.$$eval('#dlg[open] button', bs => bs.map(b => b.textContent));
  await page.evaluate(() => window.harness.dialog('<p id="x">Hello &amp; bye</p>'));
  assert.equal(await page.textContent('#dlg .dlg-title'), 'Tavrin');
  assert.deepEqual(await buttons(), ['CLOSE']);
  await page.click('.dlg-cancel');
  assert.equal(await isOpen(page), false);

  await page.evaluate(() => window.harness.dialog('<input type="text" id="t">', 'FIRST', false));
  assert.deepEqual(await buttons(), ['CANCEL', 'FIRST']);
  await page.press('#t', 'Enter');
  assert.equal(await isOpen(page), true, 'OK returning false keeps it open');
  await page.evaluate(() => window.harness.dialog('<input type="text" id="t2">', 'SECOND', true));
  await page.click('.dlg-ok');
  assert.equal(await isOpen(page), false);
  assert.deepEqual(await page.evaluate(() => window.harness.calls), ['FIRST', 'SECOND']);
  await context.close();
});

test('on the board itself: SETUP from the top band and the bays\' + buttons open their dialogs', async () => {
  const { context, page, errors } = await openBoard(browser);
  await ready(page);
  await page.click('#btn-setup');
  await page.waitForSelector('#dlg[open] #su-icao');
  await page.selectOption('#su-apt', 'CYQT');
  await page.click('.dlg-ok');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('czwg-efs-v1') ?? 'null')?.cfg?.icao === 'CYQT');
  const cfg = JSON.parse(await page.evaluate(() => localStorage.getItem('czwg-efs-v1'))).cfg;
  assert.deepEqual([cfg.icao, cfg.rwys, cfg.dep, cfg.sqFrom, cfg.sqTo], ['CYQT', '07,25,12,30', '25', '7140', '7157']);
  for (const [btn, title] of [['#bay-cl [data-btn=new]', 'New flight'], ['#bay-info [data-btn=memo]', 'Info strip']]) {
    await page.click(btn);
    assert.equal(await page.textContent('#dlg[open] h2'), title);
    await page.click('.dlg-cancel');
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('SETUP fits without scrolling on a 1280x800 screen and a 1366x768 laptop', async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1366, height: 768 }]) {
    const { context, page } = await openBoard(browser, { viewport });
    await ready(page);
    await page.click('#btn-setup');
    await page.waitForSelector('#dlg[open] #su-icao');
    const fit = await page.evaluate(() => {
      const body = document.querySelector('#dlg .dlg-body');
      const last = [...document.querySelectorAll('#dlg button')].map(b => b.getBoundingClientRect()).filter(r => r.height);
      return { scrolls: body.scrollHeight > body.clientHeight, lowest: Math.max(...last.map(r => r.bottom)), height: innerHeight };
    });
    assert.equal(fit.scrolls, false, `${viewport.width}x${viewport.height}: the form scrolls`);
    assert.ok(fit.lowest <= fit.height, `${viewport.width}x${viewport.height}: a button row is cut off`);
    await context.close();
  }
});
