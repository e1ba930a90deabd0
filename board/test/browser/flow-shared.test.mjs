// Flow times through the relay: a station board and the FMP's board in one room. The request
// made at the station reaches the FMP's flow bays and the approved time comes back; the flow
// airports, the flow program lines and NOC APREQ strips travel with the live board.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { root } from '../support/browser.mjs';
import { openLive, linkedLive, liveSuite } from '../support/live.mjs';

const suite = liveSuite();
const until = (page, fn, arg, timeout = 10000) => page.waitForFunction(fn, arg, { polling: 50, timeout });
const WARNING = 'ACA123: CYYZ needs a flow time. Request one from FMP before push/start.';

// A board in the room as `login` (EuroScope linked as far as the live board sees it).
async function board(login, fa = '') {
  const b = await openLive(suite.browser, suite.url);
  await b.page.evaluate(([login, fa]) => {
    const p = window.__probe;
    p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
    p.hooks.login = () => login;
    p.state.strips.length = 0;
    p.state.closed.length = 0;
    p.state.cfg.ops.fa = fa;
    p.save();
    p.render();
    p.live.syncConnect(p.live.sync.url, p.live.sync.key, '');
  }, [login, fa]);
  await until(b.page, () => window.__probe.live.sync.state === 'on');
  return b;
}
// This board logged in as an FMP from now on (the connection screen's test follows EuroScope's login).
const becomeFmp = (page, login = 'WPG_FMP') => page.evaluate(login => {
  const p = window.__probe;
  p.hooks.login = () => login;
  p.hooks.isFmp = () => true;
}, login);
const strip = (page, cs) => page.evaluate(cs => {
  const s = window.__probe.state.strips.find(x => x.d.cs === cs);
  return s && { bay: s.bay, flow: s.d.flow, flrq: s.d.flrq, fls: s.d.fls, fnew: !!s.fl.fnew };
}, cs);
const pill = (page, cs) => page.$eval(`#board .strip:has(.cs b:text-is("${cs}")) .flowpill`, e => e.textContent).catch(() => null);
// In the page: a strip's FLOW box text.
const pillOf = `window.pillOf = cs => {
  const s = window.__probe.state.strips.find(x => x.d.cs === cs);
  return s ? document.querySelector('#board .strip[data-id="' + s.id + '"] .flowpill')?.textContent : undefined;
}`;
const flowRows = (page, bay) => page.$$eval(`[data-fbay="${bay}"] tr.frow b`, r => r.map(e => e.textContent));

test('flow airports reach the live board when the FMP logs in after its board joined', async () => {
  // Alone in the room, not yet an FMP and not the runway authority: the status is not shared.
  const fmp = await board('CYWG_DEL', 'CYYZ CYUL');
  await fmp.page.waitForTimeout(1500);
  assert.equal(await fmp.page.evaluate(() => window.__probe.live.sync.store.has('c|ops')), false);
  await becomeFmp(fmp.page);
  await until(fmp.page, () => window.__probe.live.sync.store.get('c|ops')?.fa === 'CYYZ CYUL');
  const twr = await board('CYWG_TWR');
  await until(twr.page, () => window.__probe.state.cfg.ops.fa === 'CYYZ CYUL');
  assert.deepEqual([...fmp.errors, ...twr.errors], []);
  for (const x of [fmp, twr]) await x.context.close();
});

test('a request at the station reaches the FMP, the approved time comes back, held departures are refused until then', async () => {
  const twr = await linkedLive(suite.browser, suite.url);
  await twr.page.evaluate(pillOf);
  const fmp = await board('WPG_FMP');
  await becomeFmp(fmp.page);
  await fmp.page.evaluate(() => {
    const p = window.__probe;
    p.hooks.pageNow = () => Date.UTC(2026, 11, 19, 1, 30);
    p.tmu.openTmu();
  });
  // The FMP names the flow airport; the station's departure to it is held.
  await fmp.page.fill('#tmuFa', 'cyyz');
  await fmp.page.press('#tmuFa', 'Tab');
  await until(twr.page, () => window.__probe.state.cfg.ops.fa === 'CYYZ');
  await twr.page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      for (const cs of ['ACA123', 'WJA9']) {
        const s = p.blankStrip('dep', { cs, dest: 'CYYZ', dept: 'CYWG', etd: '0145', type: 'A320', ssr: '4701' }, { bay: 'cl' });
        s.bay = 'cl';
        s.fp = { callsign: cs, dep: 'CYWG', dest: 'CYYZ', type: 'A320' };
        p.state.strips.push(s);
      }
    });
  });
  await until(fmp.page, () => window.__probe.state.strips.filter(s => s.d.cs).length === 2);
  assert.equal(await pill(twr.page, 'ACA123'), 'FLOW REQ');
  // Refused on the station: a drag into GROUND and ▶, with the warning; the FMP's board holds it too.
  const drag = async (cs, bay) => {
    const from = await twr.page.locator(`#bay-cl .strip:has(.cs b:text-is("${cs}")) .cs`).boundingBox();
    const to = await twr.page.locator(`#bay-${bay} .list`).boundingBox();
    await twr.page.mouse.move(from.x + 20, from.y + 20);
    await twr.page.mouse.down();
    await twr.page.mouse.move(to.x + 60, to.y + 40, { steps: 8 });
    await twr.page.mouse.up();
  };
  await drag('ACA123', 'gnd');
  assert.equal(await twr.page.evaluate(() => window.__probe.said.at(-1)?.text), WARNING, 'dragged');
  assert.match(await twr.page.textContent('#dlg .dlg-head'), /^Flow time request · ACA123 → CYYZ$/);
  await twr.page.click('#dlg .dlg-cancel');
  await twr.page.click('#bay-cl .strip:has(.cs b:text-is("ACA123")) [data-act="next"]');
  assert.equal(await twr.page.evaluate(() => window.__probe.said.at(-1)?.text), WARNING, '▶');
  assert.equal((await strip(twr.page, 'ACA123')).bay, 'cl');
  assert.equal(await fmp.page.evaluate(() => window.__probe.hooks.flowHeld(window.__probe.state.strips.find(s => s.d.cs === 'ACA123'), 'gnd')), true);

  // The station asks for 0150: REQ FLOW at the FMP.
  await twr.page.fill('#flowIn', '0150');
  await twr.page.click('#dlg .dlg-ok');
  await until(fmp.page, () => document.querySelector('[data-fbay="req"] tr.frow b')?.textContent === 'ACA123');
  assert.deepEqual(await strip(fmp.page, 'ACA123'), { bay: 'cl', flow: '', flrq: '0150', fls: 'req', fnew: false });
  assert.equal(await fmp.page.textContent('[data-fbay="req"] tr.frow td:nth-child(5)'), '0150');
  // ▶: sent on, shown at the station.
  await fmp.page.click('[data-fbay="req"] [data-fa="next"]');
  await until(twr.page, () => pillOf('ACA123') === 'SNT 0150');
  // ▶ again: the approval pad; 0200 approved comes back as a new time to acknowledge.
  await fmp.page.click('[data-fbay="sent"] [data-fa="next"]');
  assert.equal(await fmp.page.inputValue('#flowIn'), '0150');
  await fmp.page.fill('#flowIn', '0200');
  await fmp.page.click('#dlg .dlg-ok');
  assert.deepEqual(await flowRows(fmp.page, 'appr'), ['ACA123']);
  await fmp.page.screenshot({ path: join(root, 'board', 'test', 'screens', 'tmu-approved-1600x900.png') });
  await until(twr.page, () => pillOf('ACA123') === 'FLW 0200');
  assert.deepEqual(await strip(twr.page, 'ACA123'), { bay: 'cl', flow: '0200', flrq: '0150', fls: 'appr', fnew: true });
  assert.equal(await twr.page.$eval('#board .strip:has(.cs b:text-is("ACA123"))', e => e.classList.contains('fnew')), true);
  await twr.page.click('#board .strip:has(.cs b:text-is("ACA123")) .flowpill');
  assert.equal(await twr.page.evaluate(() => window.__probe.said.at(-1)?.text), 'ACA123: flow time 0200 acknowledged.');
  await until(fmp.page, () => window.__probe.state.strips.find(s => s.d.cs === 'ACA123')?.fl.fnew === false);
  // Done: off the FMP's board on both, the approved time kept; the departure moves on.
  await fmp.page.click('[data-fbay="appr"] [data-fa="x"]');
  await until(twr.page, () => window.__probe.state.strips.find(s => s.d.cs === 'ACA123')?.d.fls === '');
  assert.equal(await pill(twr.page, 'ACA123'), 'FLW 0200');
  await drag('ACA123', 'gnd');
  assert.equal((await strip(twr.page, 'ACA123')).bay, 'gnd');
  // The other departure, never asked for, is still refused.
  await drag('WJA9', 'pst');
  assert.equal(await twr.page.evaluate(() => window.__probe.said.at(-1)?.text), WARNING.replace('ACA123', 'WJA9'));
  await twr.page.click('#dlg .dlg-cancel');
  assert.equal((await strip(twr.page, 'WJA9')).bay, 'cl');
  // A request removed by the FMP (✕ in REQ FLOW) clears the time asked on the station too.
  await twr.page.click('#bay-cl .strip:has(.cs b:text-is("WJA9")) .flowpill');
  await twr.page.fill('#flowIn', '0210');
  await twr.page.click('#dlg .dlg-ok');
  await until(fmp.page, () => document.querySelector('[data-fbay="req"] tr.frow b')?.textContent === 'WJA9');
  await fmp.page.click('[data-fbay="req"] [data-fa="x"]');
  await until(twr.page, () => { const s = window.__probe.state.strips.find(x => x.d.cs === 'WJA9'); return s?.d.fls === '' && s.d.flrq === ''; });
  assert.equal(await pill(twr.page, 'WJA9'), 'FLOW REQ');
  assert.deepEqual([...fmp.errors, ...twr.errors], []);
  for (const x of [fmp, twr]) await x.context.close();
});

test('the flow program lines, a line cut to 40 on arrival, and NOC APREQ strips across midnight between two FMPs', async () => {
  const twr = await linkedLive(suite.browser, suite.url);
  const [f1, f2] = [await board('WPG_FMP'), await board('WPG_1_FMP')];
  await becomeFmp(f1.page, 'WPG_FMP');
  await becomeFmp(f2.page, 'WPG_1_FMP');
  for (const { page } of [f1, f2]) {
    await page.evaluate(() => {
      window.__probe.hooks.pageNow = () => Date.UTC(2026, 11, 19, 1, 30);
      window.__probe.tmu.openTmu();
    });
  }
  await f1.page.fill('#tmu0', ' cyyz ');
  await f1.page.fill('#tmu1', 'gdp mit 20');
  await f1.page.press('#tmu1', 'Tab');
  await until(twr.page, () => window.__probe.state.cfg.tmu[1] === 'GDP MIT 20');
  assert.equal(await twr.page.textContent('#tmuread'), `TMU CYYZ · GDP MIT 20 ${await twr.page.evaluate(() => new Date().toISOString().slice(11, 16).replace(':', ''))}`);
  assert.equal(await f2.page.inputValue('#tmu1'), 'GDP MIT 20');
  // A line longer than a board writes, as another program could send it.
  await f1.page.evaluate(() => window.__probe.live.put('t|2', 'S'.repeat(50)));
  for (const { page } of [twr, f2]) await until(page, () => window.__probe.state.cfg.tmu[2] === 'S'.repeat(40));
  assert.equal(await f2.page.inputValue('#tmu2'), 'S'.repeat(40));

  await f1.page.click('[data-fa="aadd"]');
  for (const [id, v] of [['#apArea', 'cyyz'], ['#apFac', 'noc'], ['#apFrom', '2300'], ['#apTo', '0200'], ['#apText', '20 MIT']]) await f1.page.fill(id, v);
  await f1.page.click('#dlg .dlg-ok');
  await until(f2.page, () => !!document.querySelector('tr.arow'));
  assert.equal(await f2.page.$eval('tr.arow', r => r.classList.contains('active')), true, 'active at 0130');
  assert.equal(await f2.page.getAttribute('tr.arow', 'title'), 'CYYZ: APREQ from NOC 2300-0200Z (active now). Made by WPG_FMP');
  assert.equal(await f2.page.$('tr.arow [data-fa="adel"]'), null, 'only its maker deletes it');
  assert.equal(await f2.page.getAttribute('tr.arow td:last-child span', 'title'), 'Only WPG_FMP can delete this strip');
  // Not on the station's strip board, and gone everywhere when its maker deletes it.
  await until(twr.page, () => window.__probe.state.strips.some(s => s.bay === 'apreq'));
  assert.deepEqual(await twr.page.evaluate(() => window.__probe.state.strips.filter(s => s.kind === 'memo').map(s => [s.bay, s.d.area, s.text])), [['apreq', 'CYYZ', '20 MIT']]);
  assert.equal(await twr.page.$('#board .strip:has-text("20 MIT")'), null);
  await f1.page.click('tr.arow [data-fa="adel"]');
  for (const { page } of [twr, f2]) await until(page, () => !window.__probe.state.strips.some(s => s.bay === 'apreq'));
  assert.deepEqual([...twr.errors, ...f1.errors, ...f2.errors], []);
  for (const x of [twr, f1, f2]) await x.context.close();
});
