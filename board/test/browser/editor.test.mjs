import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// A board at CYWG with only the given strips: [kind, bay, fields, extra members]. A strip with
// `linked` gets a plan and a last look from EuroScope, as the link gives them.
async function board(strips, { viewport, init } = {}) {
  const opened = await openBoard(browser, { url: probeUrl, ...(viewport ? { viewport } : {}) });
  if (init) {
    await opened.context.addInitScript(init);
    await opened.page.reload();
  }
  await ready(opened.page);
  await opened.page.evaluate(list => {
    const p = window.__probe;
    p.state.strips.length = 0;
    p.state.closed.length = 0;
    for (const [kind, bay, d, extra = {}] of list) {
      const { linked, ...rest } = extra;
      const s = p.blankStrip(kind, { dept: kind === 'arr' ? 'KMSP' : 'CYWG', dest: kind === 'arr' ? 'CYWG' : 'CYYZ', ...d }, { bay, ...rest });
      if (linked) {
        s.fp = { callsign: s.d.cs, type: 'A320', dep: s.d.dept, dest: s.d.dest, route: s.d.route, alt: '', rules: 'IFR' };
        s.es = { ssr: s.d.ssr, rwy: s.d.rwy, sid: s.d.sid, hdg: '', calt: '', alt: '', route: s.d.route, cl: false, ground: '' };
      }
      p.state.strips.push(s);
    }
    p.render();
    p.sent.length = 0;
    p.commands.length = 0;
    p.commits = 0;
    document.getElementById('status')?.remove();
  }, strips);
  return opened;
}
const strip = cs => `#board .strip:has(.cs b:text-is("${cs}"))`;
const fields = (page, cs) => page.evaluate(c => {
  const s = window.__probe.state.strips.find(x => x.d.cs === c);
  return s && { ...s.d, bay: s.bay, fl: s.fl, o: s.o };
}, cs);
const said = page => page.textContent('#status');
const probe = (page, what) => page.evaluate(w => JSON.parse(JSON.stringify(window.__probe[w])), what);

test('the heading pad: 3,1,0 -> 310; 0 -> "001-360"; 4,5,6,7 -> 567 refused; 9,0 -> 090', async () => {
  const { context, page, errors } = await board([['dep', 'cl', { cs: 'ACA1', rwy: '36', hdg: '200' }]]);
  for (const [keys, shown, hdg] of [
    [['3', '1', '0'], null, '310'], [['0'], '001-360', '310'], [['4', '5', '6', '7'], '001-360', '310'], [['9', '0'], null, '090'],
  ]) {
    await page.click(`${strip('ACA1')} .hdg`);
    for (const k of keys) await page.click(`.pick [data-k="${k}"]`);
    await page.click('.pick [data-k="OK"]');
    if (shown) assert.equal(await page.textContent('.pick .hdgshow'), shown, keys.join());
    else assert.equal(await page.$('.pick'), null, 'closed after ' + keys.join());
    assert.equal((await fields(page, 'ACA1')).hdg, hdg, keys.join());
    await page.keyboard.press('Escape');
  }
  assert.equal(await page.textContent(`${strip('ACA1')} .hdg b`), '090');
  assert.deepEqual(errors, []);
  await context.close();
});

test('runway 31 removes KARIS3; VOGIG2 from all runways moves the strip to 31; the picker closes outside', async () => {
  const { context, page, errors } = await board([
    ['dep', 'cl', { cs: 'ACA1', rwy: '36', sid: 'KARIS3', type: 'A320' }],
    ['dep', 'cl', { cs: 'WJA2', rwy: '36', sid: '', type: 'C208' }],
  ]);
  await page.click(`${strip('ACA1')} .rwy`);
  assert.equal(await page.getAttribute('.pick [data-k="36"]', 'class'), 'pk on');
  await page.click('.pick [data-k="31"]');
  assert.deepEqual(await fields(page, 'ACA1').then(d => [d.rwy, d.sid]), ['31', '']);

  await page.click(`${strip('WJA2')} .proc`);
  assert.equal(await page.textContent('.pick .ph'), 'CYWG SID RWY 36 · yellow: turboprop / prop, RWY 36');
  assert.equal(await page.$('.pick [data-k="VOGIG2"]'), null, 'not for runway 36');
  assert.match(await page.getAttribute('.pick [data-k="WLLYE3"]', 'class'), /sug/);
  await page.click('.pick [data-k="#all"]');
  assert.equal(await page.textContent('.pick [data-k="#all"]'), 'RWY ONLY');
  await page.click('.pick [data-k="VOGIG2"]');
  assert.deepEqual(await fields(page, 'WJA2').then(d => [d.rwy, d.sid]), ['31', 'VOGIG2']);

  await page.click(`${strip('WJA2')} .proc`);
  await page.mouse.click(1900, 1060);
  assert.equal(await page.$('.pick'), null, 'a press outside closes it');
  assert.deepEqual(errors, []);
  await context.close();
});

test('an untouched save commits nothing; an edit writes back only what differs, amber against the filed value', async () => {
  const { context, page, errors } = await board([['dep', 'cl', { cs: 'ACA1', rwy: '36', alt: '350', type: 'A320' }]]);
  await page.click(`${strip('ACA1')} .cs`);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.ed), 'save', 'the focus is on ←');
  await page.click('#editor [data-ed="save"]');
  assert.equal(await page.$('#editor[open]'), null);
  await page.click(`${strip('ACA1')} .cs`);
  await page.fill('#editor [data-f="alt"]', '350');
  await page.click('#editor [data-ed="save"]');
  assert.equal(await probe(page, 'commits'), 0, 'nothing committed');

  await page.click(`${strip('ACA1')} .cs`);
  await page.fill('#editor [data-f="alt"]', '370');
  assert.match(await page.getAttribute('#editor [data-f="alt"]', 'class'), /amb/);
  await page.fill('#editor [data-f="twr"]', 'follow the a321');
  await page.click('#editor [data-flag="fr"]');
  assert.equal(await page.inputValue('#editor [data-f="alt"]'), '370', 'a key keeps what was typed');
  await page.click('#editor [data-ed="save"]');
  const d = await fields(page, 'ACA1');
  assert.deepEqual([d.alt, d.twr, d.fl.fr, await probe(page, 'commits')], ['370', 'FOLLOW THE A321', true, 1]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the editor refuses a cleared altitude it cannot send and keeps what was typed', async () => {
  const { context, page } = await board([['dep', 'cl', { cs: 'ACA1', rwy: '36' }]]);
  await page.click(`${strip('ACA1')} .cs`);
  await page.fill('#editor [data-f="calt"]', 'fl50');
  await page.click('#editor [data-ed="save"]');
  assert.equal(await said(page), 'CLR ALT takes hundreds of feet, ILS or VIS.');
  assert.ok(await page.$('#editor[open]'));
  assert.equal(await page.inputValue('#editor [data-f="calt"]'), 'fl50');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.f), 'calt');
  assert.equal(await probe(page, 'commits'), 0);
  await context.close();
});

test('ACCEPT keeps the route the controller edited, which then shows amber against the new filed route', async () => {
  const { context, page, errors } = await board([['dep', 'cl', { cs: 'ACA1', rwy: '36', route: 'KARIS3 KARIS J504 DUNOP', alt: '350', type: 'A320' }]]);
  await page.evaluate(() => {
    const s = window.__probe.state.strips[0];
    s.d.route = 'KARIS3 KARIS DCT DUNOP';
    s.fp = { callsign: 'ACA1', type: 'A320', dep: 'CYWG', dest: 'CYYZ', alt: 'FL350', route: 'KARIS3 KARIS J504 DUNOP', rules: 'IFR' };
    s.chg = { ...s.fp, route: 'VOGIG2 VOGIG J504 DUNOP', alt: 'FL370' };
    window.__probe.render();
  });
  await page.click(`${strip('ACA1')} .cs`);
  assert.equal(await page.textContent('#editor .edban.chg'), 'FLIGHT PLAN CHANGED: ALT 370 · ROUTE VOGIG2 VOGIG J504 DUNOPACCEPT');
  await page.click('#editor [data-ed="accept"]');
  assert.ok(await page.$('#editor[open]'), 'opened again');
  assert.equal(await page.$('#editor .edban.chg'), null);
  assert.equal(await page.inputValue('#editor [data-f="route"]'), 'KARIS3 KARIS DCT DUNOP');
  assert.match(await page.getAttribute('#editor [data-f="route"]', 'class'), /amb/);
  assert.equal(await page.inputValue('#editor [data-f="alt"]'), '370', 'an unedited field takes the new value');
  const s = await page.evaluate(() => window.__probe.state.strips[0]);
  assert.deepEqual([s.o.route, s.chg, s.fp.alt, s.accepted], ['VOGIG2 VOGIG J504 DUNOP', null, 'FL370', 'A320|IFR|CYWG|CYYZ|370|VOGIG J504 DUNOP']);
  assert.deepEqual(await probe(page, 'commands'), [], 'nothing goes to EuroScope');
  assert.deepEqual(errors, []);
  await context.close();
});

test('CL on a PDC departure moves it to GROUND with clearance and TAXI; on an arrival to its runway bay', async () => {
  const { context, page, errors } = await board([['dep', 'pdc', { cs: 'ACA1', rwy: '36', ssr: '4623' }, { linked: true }],
    ['arr', 'arr', { cs: 'WJA9', rwy: '36' }, { linked: true }]]);
  await page.click(`${strip('ACA1')} .cs`);
  await page.click('#editor [data-ed="cl"]');
  const d = await fields(page, 'ACA1');
  assert.deepEqual([d.bay, d.fl.cl], ['gnd', true]);
  assert.deepEqual(await probe(page, 'commands'), [['ACA1', 'clearance', '1'], ['ACA1', 'ground', 'TAXI']]);
  await page.click(`${strip('WJA9')} .cs`);
  assert.equal(await page.getAttribute('#editor [data-ed="cl"]', 'title'), 'Cleared to land');
  await page.click('#editor [data-ed="cl"]');
  const a = await fields(page, 'WJA9');
  assert.deepEqual([a.bay, a.fl.cl], ['rwb', true]);
  assert.deepEqual((await probe(page, 'commands')).slice(2), [['WJA9', 'clearance', '1']]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a strip in another position\'s bay opens view only', async () => {
  const { context, page, errors } = await board([['dep', 'gnd', { cs: 'WJA9', rwy: '36' }]]);
  await page.evaluate(() => { window.__probe.state.cfg.position = 'DEL'; window.__probe.render(); });
  await page.click(`${strip('WJA9')} .cs`);
  assert.equal(await page.textContent('#editor .edban.view'),
    'VIEW ONLY: GROUND is GND (offline)\'s bay. You cannot change this strip.');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.ed), 'cancel');
  assert.equal(await page.$$eval('#editor .ein:not([readonly])', e => e.length), 0, 'every box read-only');
  assert.deepEqual(await page.$$eval('#editor button:not(:disabled)', e => e.map(b => b.dataset.ed)), ['flow', 'cancel'], 'cancel and FLOW');
  await page.click('#editor [data-ed="cancel"]');
  assert.equal(await probe(page, 'commits'), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a departure runway EuroScope does not have active switches following off and says so', async () => {
  const { context, page, errors } = await board([]);
  await page.evaluate(() => {
    Object.assign(window.__probe.es, { up: true, runways: [{ name: '36', dep: true, arr: true }] });
    window.__probe.state.cfg.follow = true;
  });
  await page.click('#tb-depRwy');
  assert.equal(await page.textContent('.pick .ph'), 'CYWG DEPARTURE RWY');
  await page.click('.pick [data-k="31"]');
  assert.equal(await said(page), 'Departure runway 31. No longer following EuroScope runways (turn it back on in SETUP).');
  assert.deepEqual(await page.evaluate(() => [window.__probe.state.cfg.dep, window.__probe.state.cfg.follow]), ['31', false]);
  await page.click('#tb-arrRwy');
  await page.click('.pick [data-k="36"]');
  assert.equal(await page.$('.pick'), null, 'the current runway just closes it');

  await page.evaluate(() => { window.__probe.state.cfg.position = 'DEL'; });
  await page.click('#tb-arrRwy');
  assert.equal(await said(page), 'Only CYWG TWR can change the arrival runway, or GND while TWR is offline. You are DEL.');
  assert.equal(await page.$('.pick'), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('T/O NOW commits the edits with a take-off stamp; WAKE OFF then ends the timer; O/SHOOT stamps an overshoot', async () => {
  const { context, page, errors } = await board([['dep', 'twr', { cs: 'ACA1', rwy: '36', type: 'B77W' }], ['arr', 'twr', { cs: 'WJA9', rwy: '36' }]]);
  await page.click(`${strip('ACA1')} .cs`);
  await page.fill('#editor [data-f="intxn"]', 'b');
  await page.click('#editor [data-ed="wake"]');
  let d = await fields(page, 'ACA1');
  assert.match(d.toff, /^\d+\|36\|B\|D$/, 'stamped with the edited intersection');
  assert.equal(await probe(page, 'commits'), 1, 'one change');
  await page.click(`${strip('ACA1')} .cs`);
  assert.equal(await page.textContent('#editor [data-ed="wakeoff"]'), 'WAKE OFF');
  await page.click('#editor [data-ed="wakeoff"]');
  d = await fields(page, 'ACA1');
  assert.equal(d.toff, '');
  await page.click(`${strip('WJA9')} .cs`);
  assert.equal(await page.getAttribute('#editor [data-ed="wake"]', 'title'), 'It overshot or flew low over the runway: start its wake timer now');
  await page.click('#editor [data-ed="wake"]');
  assert.match((await fields(page, 'WJA9')).toff, /^\d+\|36\|\|O$/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('ground states go to EuroScope at once: the editor\'s buttons and the STUP / PUSH picker', async () => {
  const { context, page, errors } = await board([['dep', 'cl', { cs: 'ACA1', rwy: '36' }, { linked: true }],
    ['dep', 'pst', { cs: 'WJA2', rwy: '36' }, { linked: true }]]);
  await page.evaluate(() => {
    const p = window.__probe;
    p.es.up = true;
    p.hooks.esLinked = s => !!s.es;
    window.__cmds = [];
    p.hooks.pageFetch = async (url, init) => {
      window.__cmds.push(init.body);
      return new Response('{"id":7}', { status: 200 });
    };
  });
  await page.click(`${strip('ACA1')} .cs`);
  assert.match(await page.getAttribute('#editor [data-ed="g:NSTS"]', 'class'), /\bon\b/);
  assert.equal(await page.getAttribute('#editor [data-ed="g:PUSH"]', 'title'), 'Set EuroScope ground state now');
  await page.click('#editor [data-ed="g:PUSH"]');
  await page.waitForSelector('#editor [data-ed="g:PUSH"].on');
  assert.ok(await page.$('#editor[open]'), 'the editor stays open');
  await page.click('#editor [data-ed="cancel"]');
  await page.click(`${strip('WJA2')} .rwy`);
  assert.equal(await page.textContent('.pick .ph'), 'WJA2 · EUROSCOPE STATUS');
  await page.click('.pick [data-k="ST-UP"]');
  await page.waitForFunction(() => document.querySelector('#status')?.textContent === 'WJA2: STUP sent to EuroScope.');
  assert.deepEqual(await page.evaluate(() => window.__cmds), ['ACA1\nground\nPUSH', 'WJA2\nground\nST-UP']);
  assert.equal(await probe(page, 'commits'), 0, 'nothing changes on the strips');
  assert.deepEqual(errors, []);
  await context.close();
});
