// Handover and the controller break between two boards, each served by the plug-in of its own
// simulator (CYWG_TWR and CYWG_GND logins) and joined through one relay: GND logs on at TWR's
// EuroScope, TWR is asked and declines, then hands the ground bays down from the held tag;
// TWR goes on break to GND and asks for its bays back, GND declines once and then gives them.
// Each simulator and its Chromium run in a network namespace of their own (test/e2e/netns.mjs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready, root } from '../../board/test/support/browser.mjs';
import { startRelay, cleanUp, LIVE_KEY, SECRET, SALT } from '../../board/test/support/live.mjs';
import { inOwnNamespace, startSim, buildLinkProbe } from './sim.mjs';
import { otherNamespace } from './netns.mjs';

const BOARD = 'http://127.0.0.1:17852/';
const GROUND_BAYS = 'GEN-CL, PDC DEPARTURES, PUSH/START and GROUND';

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_HANDOVER_NS',
  'handover and break between two simulators and one relay, in network namespaces of their own', { timeout: 400000 })) {
  let dir, relay, twrSim, gndNs, twrBrowser, gndBrowser, twr, gnd;

  // The link test's world, logged in as `login` with `controllers` online.
  const scenario = (name, login, controllers) => {
    const s = JSON.parse(readFileSync(join(root, 'test/e2e/link-scenario.json'), 'utf8'));
    s.login = { ...s.login, ...login };
    s.controllers = controllers;
    const file = join(dir, name + '.json');
    writeFileSync(file, JSON.stringify(s));
    return file;
  };

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'tavrin-handover-'));
    relay = await startRelay();
    const board = await buildLinkProbe(dir, { LIVE_URL: relay.url, LIVE_KEY, SYNC_SECRET: SECRET, SYNC_SALT: SALT });
    twrSim = await startSim(scenario('twr', { callsign: 'CYWG_TWR', frequency: 118.3 }, []), { board, clock: false });
    gndNs = await otherNamespace({
      dir, board, relayPort: Number(new URL(relay.url).port),
      scenario: scenario('gnd', { callsign: 'CYWG_GND', name: 'Ground', frequency: 121.9 },
        [{ callsign: 'CYWG_TWR', name: 'Tower', frequency: 118.3, controller: true }]),
    });
    twrBrowser = await launch();
    gndBrowser = await gndNs.launch();
  });
  after(async () => {
    await twrBrowser?.close();
    await gndBrowser?.close();
    twrSim?.stop();
    await gndNs?.stop();
    await relay?.stop();
    cleanUp();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const wait = (page, fn, arg, timeout = 30000) => page.waitForFunction(fn, arg, { polling: 100, timeout });
  // The board from the plug-in, linked as `login` and on the live board, connected as a
  // controller does it: the LIVE cell, then CONNECT.
  async function open(browser, login) {
    const b = await openBoard(browser, { url: BOARD });
    await ready(b.page);
    await wait(b.page, cs => document.getElementById('esread')?.textContent === cs, login);
    await wait(b.page, () => !document.querySelector('#dlg[open]') && !!document.getElementById('tb-liveread'));
    await b.page.click('#tb-liveread');
    await b.page.click('#dlg .dlg-ok');
    await wait(b.page, () => document.querySelector('#liveread.live-on') !== null);
    return b;
  }
  const tag = (page, bay) => page.$eval(`#bay-${bay} .owner`, e => `${e.textContent} ${e.className.replace(/^owner ?/, '')}`.trim());
  const tagIs = (page, bay, want) => wait(page, ([b, w]) => {
    const e = document.querySelector(`#bay-${b} .owner`);
    return e && `${e.textContent} ${e.className.replace(/^owner ?/, '')}`.trim() === w;
  }, [bay, want]);
  // The question dialog once open: title, the bays line, small print and its two buttons.
  async function question(page) {
    await wait(page, () => !!document.querySelector('#dlg[open] .dlg-head'));
    return page.$eval('#dlg', d => ({
      title: d.querySelector('.dlg-head').textContent,
      lines: [...d.querySelectorAll('.dlg-body p')].map(p => p.textContent),
      buttons: [...d.querySelectorAll('.dlg-buttons button')].map(x => x.textContent),
    }));
  }
  const saidLast = page => page.evaluate(() => window.__link.said.at(-1)?.text ?? '');
  const saysNow = (page, text) => wait(page, t => window.__link.said.some(m => m.text === t), text);
  const brk = page => page.$eval('#btn-brk', e => ({ text: e.textContent, tip: e.title }));
  const brkIs = (page, text) => wait(page, t => document.getElementById('btn-brk')?.textContent === t, text);

  test('GND logs on at TWR\'s EuroScope: TWR is asked, DECLINE keeps the ground bays held, the tag asks again and ACCEPT hands them down', async () => {
    twr = await open(twrBrowser, 'CYWG_TWR');
    for (const bay of ['cl', 'pst', 'gnd']) assert.equal(await tag(twr.page, bay), 'TWR mine');
    // Who is online is learnt for 15 s after the board linked and joined; only then is a newcomer asked about.
    await new Promise(r => setTimeout(r, 16000));
    await twrSim.call('POST', '/controllers', { add: { callsign: 'CYWG_GND', name: 'Ground', frequency: 121.9, controller: true } });
    assert.deepEqual(await question(twr.page), {
      title: 'CYWG_GND is online',
      lines: [`Handover bay(s): ${GROUND_BAYS}`,
        'ACCEPT gives these bays to CYWG_GND. DECLINE keeps them with you; tap the ⏸ tag on a bay to hand it over later.'],
      buttons: ['DECLINE', 'ACCEPT'],
    });
    await twr.page.click('#dlg .dlg-cancel');
    await saysNow(twr.page, `You kept ${GROUND_BAYS}. Tap the ⏸ tag to hand over later.`);
    for (const bay of ['cl', 'pst', 'gnd']) assert.equal(await tag(twr.page, bay), 'TWR ⏸ mine held tap');
    assert.match(await twr.page.$eval('#bay-gnd .owner', e => e.title), /CYWG_GND is online, but CYWG_TWR has kept it \(handover declined\)\. Tap to hand it over\.$/);

    // GND's board joins the live board and sees the kept bays as TWR's.
    gnd = await open(gndBrowser, 'CYWG_GND');
    await tagIs(gnd.page, 'gnd', 'TWR ⏸ other held');
    assert.equal(await tag(gnd.page, 'pst'), 'TWR ⏸ other held');

    await twr.page.click('#bay-gnd .owner.tap');
    assert.equal((await question(twr.page)).title, 'CYWG_GND is online');
    await twr.page.click('#dlg .dlg-ok');
    await saysNow(twr.page, `${GROUND_BAYS} handed over to CYWG_GND.`);
    assert.equal(await tag(twr.page, 'gnd'), 'GND other');
    for (const bay of ['cl', 'pst', 'gnd']) await tagIs(gnd.page, bay, 'GND mine');
    assert.deepEqual([...twr.errors, ...gnd.errors], []);
  });

  test('TWR goes on break to GND and asks for its bays back: GND declines once, then hands them back', async () => {
    assert.ok(twr && gnd, 'the boards of the handover test');
    await twr.page.click('#btn-brk');
    await wait(twr.page, () => !!document.querySelector('#dlg[open] .brk-to'));
    assert.deepEqual(await twr.page.$$eval('#dlg .brk-to', els => els.map(e => [e.innerText.replace(/\s+/g, ' '), e.disabled, e.title])),
      [['GND CYWG_GND', false, ''], ['DEL GND is online', true, 'Not while GND is online: hand to GND']]);
    await twr.page.click('#dlg .brk-to:not([disabled])');
    const away = /^On break: (.+) handed to CYWG_GND\. LOCAL stays with you \(GND cannot hold it\)\.$/.exec(await saidLast(twr.page));
    assert.ok(away, await saidLast(twr.page));
    const bays = away[1];
    assert.deepEqual(await brk(twr.page), { text: 'ON BRK', tip: `On break: CYWG_GND has ${bays}. Tap when you are back to ask for them` });
    // The relief controls the runway bays; LOCAL stays with TWR.
    await tagIs(gnd.page, 'twr', 'GND mine');
    assert.equal(await tag(gnd.page, 'local'), 'TWR other');
    assert.equal(await tag(twr.page, 'twr'), 'GND other');

    await twr.page.click('#btn-brk');
    assert.equal(await saidLast(twr.page), `Asked CYWG_GND for ${bays} back.`);
    assert.deepEqual(await brk(twr.page), { text: 'RQST CNTL', tip: 'Waiting for CYWG_GND to hand your bays back' });
    await twr.page.click('#btn-brk');
    assert.equal(await saidLast(twr.page), `Waiting for CYWG_GND to hand ${bays} back.`);

    // GND's give-back question opens by itself.
    assert.deepEqual(await question(gnd.page), {
      title: 'CYWG_TWR requests control',
      lines: [`Handover bay(s): ${bays}`, 'ACCEPT gives these bays back to CYWG_TWR. DECLINE keeps them with you; CYWG_TWR can ask again.'],
      buttons: ['DECLINE', 'ACCEPT'],
    });
    assert.deepEqual(await brk(gnd.page), { text: 'RQST CNTL', tip: `CYWG_TWR asks for ${bays} back: tap to hand over` });
    await gnd.page.click('#dlg .dlg-cancel');
    await saysNow(gnd.page, `You kept ${bays}.`);
    await brkIs(twr.page, 'ON BRK');
    assert.equal(await tag(gnd.page, 'twr'), 'GND mine');

    // Asked again: this time GND hands the bays back.
    await twr.page.click('#btn-brk');
    assert.equal((await question(gnd.page)).title, 'CYWG_TWR requests control');
    await gnd.page.click('#dlg .dlg-ok');
    await saysNow(gnd.page, `${bays} handed back to CYWG_TWR.`);
    await brkIs(twr.page, 'CNT BRK');
    await tagIs(twr.page, 'twr', 'TWR mine');
    await tagIs(gnd.page, 'twr', 'TWR other');
    assert.equal((await brk(gnd.page)).text, 'CNT BRK');
    assert.deepEqual([...twr.errors, ...gnd.errors], []);
  });
}
