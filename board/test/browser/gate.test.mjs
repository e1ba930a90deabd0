import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// A board from the plug-in whose polls answer with `window.__snap` (or fail while `__down`).
async function linked(login, connection) {
  const opened = await openBoard(browser, { url: probeUrl });
  await opened.context.addInitScript(() => { window.ES_BRIDGE = { token: 'tok1' }; });
  await opened.page.reload();
  await ready(opened.page, { gate: false });
  await opened.page.evaluate(([me, connection]) => {
    const p = window.__probe;
    window.__snap = { v: 1, apt: p.state.cfg.icao, me, connection, stamp: 1, flights: [], procs: [], runways: [], controllers: [] };
    p.hooks.pageFetch = async () => {
      if (window.__down) throw new Error('refused');
      return { ok: true, status: 200, json: async () => window.__snap };
    };
    p.handleES(window.__snap);
  }, [login, connection]);
  return opened;
}
const set = (page, me, connection) => page.evaluate(([me, connection]) => {
  Object.assign(window.__snap, { me, connection });
  window.__probe.handleES(window.__snap);
}, [me, connection]);
const screen = page => page.evaluate(() => ({
  shown: !document.getElementById('gate').hidden,
  msg: document.getElementById('gate-msg')?.textContent,
  suite: !!document.getElementById('suite') && !document.getElementById('suite').hidden,
}));
const cards = page => page.$$eval('#suite .card', els => Object.fromEntries(els.map(e => [e.dataset.app, e.classList.contains('off') ? 'off' : 'on'])));

test('the screen holds a login that may not open, passes a controller to the menu and keeps key presses', async () => {
  const { context, page, errors } = await linked('CYWG_ATIS', 1);
  await page.waitForFunction(() => document.getElementById('gate-cs')?.textContent === 'CYWG_ATIS');
  assert.equal((await screen(page)).msg, 'CYWG_ATIS is not a controlling position. Log in as a controller to use Tavrin.');
  const keys = await page.evaluate(() => {
    let seen = 0;
    addEventListener('keydown', () => { seen += 1; });
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }));
    return seen;
  });
  assert.equal(keys, 0, 'a key press behind the screen reaches nothing');
  await page.waitForTimeout(2200);
  assert.equal((await screen(page)).shown, true);

  await set(page, 'CYWG_TWR', 1);
  await page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 4000 });
  assert.equal((await screen(page)).suite, true);
  assert.deepEqual(await cards(page), { zentor: 'on', tmu: 'off', enroute: 'off', training: 'off' });
  await page.click('#suite .card[data-app=tmu]', { force: true });
  assert.equal(await page.textContent('#status'), 'The TMU needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...).');
  await page.click('#suite .card[data-app=zentor]');
  assert.equal((await screen(page)).suite, false);
  await page.click('#btn-menu');
  assert.equal((await screen(page)).suite, true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a link drop of 2 s keeps the board; a longer one brings the screen back', async () => {
  const { context, page } = await linked('CYWG_TWR', 1);
  await page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  const drop = ms => page.evaluate(async ms => {
    const p = window.__probe;
    window.__down = true;
    p.es.up = false;
    await new Promise(r => setTimeout(r, ms));
    window.__down = false;
    p.handleES(window.__snap);
  }, ms);
  await drop(2000);
  await page.waitForTimeout(1200);
  assert.equal((await screen(page)).shown, false, 'after 2 s');
  // A dialog open when the connection goes stays under the screen, out of reach.
  await page.click('#suite .card[data-app=zentor]');
  await page.click('#btn-info');
  await drop(4500);
  assert.equal((await screen(page)).shown, true, 'after 4.5 s');
  assert.equal(await page.evaluate(() => !!document.elementFromPoint(innerWidth / 2, innerHeight / 2)?.closest('#gate')), true);
  for (const n of [1, 2, 3]) {
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [!document.getElementById('gate').hidden, document.getElementById('gate').open]),
      [true, true], `Escape ${n} leaves the screen up`);
  }
  await page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  await context.close();
});

test('sweatbox: the board switches to the Training Environment with its frame and banner, and back', async () => {
  const { context, page } = await linked('CYWG_TWR', 1);
  await page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  await set(page, 'CYWG_TWR', 6);
  await page.waitForFunction(() => document.body.classList.contains('training'), null, { timeout: 6000 });
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('train-banner')).display), 'block');
  assert.equal(await page.textContent('#train-banner'), 'ZENTOR-SIM TRAINING ENVIRONMENT · SWEATBOX · NOT FOR LIVE OPERATIONS');
  await set(page, 'CYWG_TWR', 1);
  await page.waitForFunction(() => !document.body.classList.contains('training') && document.getElementById('gate').hidden
    && !document.getElementById('suite').hidden, null, { timeout: 6000 });
  await context.close();
});

test('menu cards per login: an FMP gets the TMU; an observer opens Zentor - SIM at once', async () => {
  const fmp = await linked('WPG_FMP', 1);
  await fmp.page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  assert.deepEqual(await cards(fmp.page), { zentor: 'on', tmu: 'on', enroute: 'off', training: 'off' });
  // The Enroute icon's band shows its whole text inside the icon.
  const band = await fmp.page.evaluate(() => {
    const b = document.querySelector('#suite .card[data-app=enroute] .band');
    const range = document.createRange();
    range.selectNodeContents(b);
    const t = range.getBoundingClientRect(), i = b.parentElement.getBoundingClientRect();
    return { text: b.textContent, inside: t.left >= i.left && t.right <= i.right && t.top >= i.top && t.bottom <= i.bottom };
  });
  assert.deepEqual(band, { text: 'IN DEVELOPMENT', inside: true });
  await fmp.context.close();
  const obs = await linked('WPG_OBS', 2);
  await obs.page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  assert.equal((await screen(obs.page)).suite, false);
  await obs.context.close();
});

test('a board from a file shows why it cannot link and still opens the sample board', async () => {
  const { context, page } = await openBoard(browser, { url: probeUrl });
  await ready(page, { gate: false });
  assert.equal((await screen(page)).msg, 'Open Tavrin from EuroScope: load the plugin, then type .tavrin.');
  await page.click('#gate [data-gate="free"]');
  assert.deepEqual(await screen(page), { ...(await screen(page)), shown: false, suite: false });
  assert.ok(await page.locator('#bay-cl .strip').count() > 0);
  await context.close();
});

test('INFO: the controllers here by rank, each once, the own login marked, and the texts when nobody is', async () => {
  const { context, page, errors } = await linked('CYWG_TWR', 1);
  await page.evaluate(() => {
    window.__snap.controllers = [{ cs: 'WPG_CTR', freq: '132.500' }, { cs: 'CYWG_GND', freq: '' }, { cs: 'CYXE_TWR', freq: '118.300' },
      { cs: 'CYWG_DEL', freq: '121.300' }, { cs: 'CYWG_GND', freq: '121.900' }, { cs: 'CYWG_APP', freq: '119.000' },
      { cs: 'CYWG_DEP', freq: '' }, { cs: 'CZWG_CTR', freq: '126.400' }];
    window.__probe.handleES(window.__snap);
  });
  await page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  assert.equal(await page.getAttribute('#btn-info', 'title'), 'About Tavrin and who is controlling this airport');
  await page.click('#suite .card[data-app=zentor]');
  await page.click('#btn-info');
  const rows = () => page.$$eval('#info-ctl tbody tr', trs => trs.map(tr => [...tr.cells].map(td => td.textContent)));
  assert.deepEqual(await rows(), [['CYWG_DEL', '121.300'], ['CYWG_GND', '121.900'], ['CYWG_TWR (you)', '118.300'],
    ['CYWG_APP', '119.000'], ['CYWG_DEP', ''], ['CZWG_CTR', '126.400'], ['WPG_CTR', '132.500']]);
  assert.deepEqual(await page.$$eval('#info-ctl thead th', ths => ths.map(th => th.textContent)), ['Callsign', 'Frequency']);
  assert.equal(await page.textContent('#dlg .kv td:text-is("Tavrin 1.5.3 (v2.5.3)")').catch(() => ''), 'Tavrin 1.5.3 (v2.5.3)');
  await page.click('#info-help');
  assert.equal(await page.textContent('#dlg .dlg-head'), 'How to use');
  assert.equal(await page.locator('#dlg .help p').count(), 7);
  assert.deepEqual(errors, []);
  await context.close();

  // A board from a file knows nobody until a feed file names the controllers, with their frequencies.
  const file = await openBoard(browser, { url: probeUrl });
  await ready(file.page);
  await file.page.click('#btn-info');
  assert.equal(await file.page.textContent('#info-ctl'), 'Not known yet: link EuroScope (.tavrin), connect LIVE or load a FEED FILE.');
  await file.page.click('#dlg .dlg-cancel');
  await file.page.evaluate(() => window.__probe.hooks.ingestFeed({ pilots: [], controllers: [
    { callsign: 'CYWG_GND', frequency: '121.900' }, { callsign: 'WPG_CTR', frequency: '132.500' }, { callsign: 'CYXE_TWR', frequency: '118.300' }] }));
  await file.page.click('#btn-info');
  assert.deepEqual(await file.page.$$eval('#info-ctl tbody tr', trs => trs.map(tr => [...tr.cells].map(td => td.textContent))),
    [['CYWG_GND', '121.900'], ['WPG_CTR', '132.500']]);
  await file.page.click('#dlg .dlg-cancel');
  // The ⓘ in the INFO bay's header opens the help too.
  await file.page.click('#bay-info header [data-btn="help"]');
  assert.equal(await file.page.textContent('#dlg .dlg-head'), 'How to use');
  await file.page.click('#dlg .dlg-cancel');
  // FREQS: the airport's table, then who is online here under a CY or CZWG callsign.
  await file.page.click('#btn-freqs');
  const freqs = await file.page.$$eval('#dlg .kv', ts => ts.map(t => [...t.rows].map(tr => [...tr.cells].map(td => td.textContent).join(' | '))));
  assert.equal(await file.page.textContent('#dlg .dlg-head'), 'CYWG Winnipeg');
  assert.equal(freqs[0][0], 'Position | Freq | Squawks');
  assert.match(freqs[0][1], /^ATIS \| \d{3}\.\d{1,3} \| $/);
  assert.match(freqs[0].at(-1), /^Centre squawks \|  \| \d{4}-\d{4}$/);
  assert.ok(freqs[0].includes('TWR | 118.300 | 4701-4747'), freqs[0].join('\n'));
  assert.deepEqual(freqs[1], ['CYWG_GND | 121.900']);
  assert.match(await file.page.textContent('#dlg .small'), /^Source: .+\.$/, 'CYWG has no note');
  await file.context.close();
  const obs = await linked('WPG_OBS', 1);
  await obs.page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
  await obs.page.click('#btn-info');
  assert.equal(await obs.page.textContent('#info-ctl'), `Nobody is logged in at CYWG.`);
  await obs.context.close();
});
