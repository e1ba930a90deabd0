// The connection screen and the suite menu of a board served by the plug-in in the native
// simulator: the simulator's login, connection type and the plug-in's port decide what the
// screen says, when it lets the board in, which program opens and which menu cards work.
// The plug-in binds its fixed port, so the test body runs in a network namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openBoard, boardUrl } from '../../board/test/support/browser.mjs';
import { startRelay, writeSettings, cleanUp } from '../../board/test/support/live.mjs';
import { inOwnNamespace, startSim } from './sim.mjs';

const PLUGIN = 'http://127.0.0.1:17852/';
const SWEATBOX_MSG = 'This is a sweatbox connection: opening the Zentor-SIM Training Environment…';

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_GATE_NS', 'the connection screen and menu against the simulator, in its own network namespace')) {
  let host, browser, relay, dir;
  // The plug-in serves a board built for a relay of this namespace; EuroScope's own timer
  // runs, so every change reaches the plug-in's snapshot within a second.
  before(async () => {
    relay = await startRelay();
    dir = mkdtempSync(join(tmpdir(), 'tavrin-gate-'));
    const board = join(dir, 'Tavrin.html');
    const { buildBoard } = await import('../../board/build.mjs');
    await buildBoard({ settingsFile: writeSettings(dir, relay.url), out: board });
    host = await startSim('test/e2e/link-scenario.json', { clock: false, board });
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    host?.stop();
    await relay?.stop();
    cleanUp();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  // The login changes, and the plug-in's timer has run since, so its snapshot says so.
  async function login(callsign, connection, valid = true) {
    assert.equal((await host.call('POST', '/login', { callsign, connection, valid })).ok, true);
    const { clock } = await host.call('GET', '/state');
    while ((await host.call('GET', '/state')).clock <= clock) await new Promise(r => setTimeout(r, 50));
  }
  const port = async open => assert.equal((await host.call('POST', '/port', { port: 17852, open })).ok, true);
  const screen = page => page.evaluate(() => {
    const text = id => document.getElementById(id)?.textContent ?? '';
    const shown = el => !!el && !el.hidden;
    return {
      shown: shown(document.getElementById('gate')), state: text('gate-state'), cs: text('gate-cs'), fir: text('gate-fir'),
      pos: text('gate-pos'), msg: text('gate-msg'), suite: shown(document.getElementById('suite')),
      training: document.body.classList.contains('training'),
    };
  });
  // Waits until the screen shows `want` (the members given); gives the last reading on time-out.
  async function shows(page, want, ms = 8000) {
    const end = Date.now() + ms;
    let now;
    while (Date.now() < end) {
      now = await screen(page);
      if (Object.entries(want).every(([k, v]) => now[k] === v)) return now;
      await page.waitForTimeout(50);
    }
    assert.deepEqual(now, { ...now, ...want });
    return now;
  }
  const cards = page => page.$$eval('#suite .card', els => Object.fromEntries(els.map(e => [e.dataset.app,
    { on: !e.classList.contains('off'), why: e.querySelector('.why')?.textContent ?? '', tip: e.title }])));
  // A board from the plug-in that notes every status and message the screen shows, since a
  // passing message stays up only for the confirmation time.
  async function fromPlugin() {
    const opened = await openBoard(browser, { url: 'about:blank' });
    await opened.context.addInitScript(() => {
      window.__said = [];
      new MutationObserver(() => {
        const m = document.getElementById('gate-msg');
        if (!m || document.getElementById('gate').hidden) return;
        const line = `${document.getElementById('gate-state').textContent} | ${m.className} | ${m.textContent}`;
        if (window.__said.at(-1) !== line) window.__said.push(line);
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
    });
    await opened.page.goto(PLUGIN);
    await opened.page.waitForSelector('#loading', { state: 'detached', timeout: 10000 });
    return opened;
  }
  const said = (page, line, ms = 8000) => page.waitForFunction(l => window.__said.includes(l), line, { timeout: ms })
    .catch(async e => assert.fail(`${e.message}\nshown: ${(await page.evaluate(() => window.__said)).join('\n')}\n`
      + `now: ${JSON.stringify(await screen(page))}\nEuroScope: ${JSON.stringify((await host.call('GET', '/state')).login)}`));
  const FMP_WHY = 'Needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...)';
  const NOT_TRAINING = 'Not available on a sweatbox or simulator connection';

  test('logins that may not open hold the screen with their message', async () => {
    // A board opened from its file has no bridge at all.
    const file = await openBoard(browser, { url: boardUrl });
    await file.page.waitForSelector('#loading', { state: 'detached', timeout: 10000 });
    await shows(file.page, { shown: true, state: 'Not connected', cs: '—', msg: 'Open Tavrin from EuroScope: load the plugin, then type .tavrin.' });
    await file.context.close();

    await login('CYWG_TWR', 4);
    const { context, page, errors } = await fromPlugin();
    const offline = 'EuroScope is open but not connected. Connect to the network in EuroScope.';
    const controlling = 'Log in as a controller to use Tavrin.';
    const rows = [
      [['CYWG_TWR', 4], { state: 'Not connected', cs: 'CYWG_TWR (offline)', fir: '—', pos: '—',
        msg: 'EuroScope is playing back a recording. Connect to the network to control.' }],
      [['CYWG_TWR', 0], { state: 'Not connected', cs: 'CYWG_TWR (offline)', fir: '—', msg: offline }],
      [['CYWG_TWR', 1, false], { state: 'Not connected', cs: '—', fir: '—', msg: offline }],
      [['EDDF_TWR', 1], { state: 'Connected', cs: 'EDDF_TWR', fir: 'No Tavrin configuration', pos: '—',
        msg: 'There is no Tavrin configuration for EDDF_TWR. Tavrin only opens for a position in a FIR it is configured for.' }],
      [['CYWG_ATIS', 1], { state: 'Connected', cs: 'CYWG_ATIS', fir: 'Winnipeg FIR (CZWG)', pos: 'Winnipeg ATIS',
        msg: `CYWG_ATIS is not a controlling position. ${controlling}` }],
      [['WPG_OBS', 6], { state: 'Connected (sweatbox)', cs: 'WPG_OBS', fir: 'Winnipeg FIR (CZWG)', pos: 'Winnipeg Observer',
        msg: 'Observers cannot join a training session. Log in as a controller to use the Zentor-SIM Training Environment.' }],
      [['WPG_OBS', 3], { state: 'Connected (simulator)', cs: 'WPG_OBS' }],
    ];
    for (const [who, want] of rows) {
      await login(...who);
      const got = await shows(page, { shown: true, suite: false, ...want });
      // Past the confirmation time the screen is still there, unchanged.
      await page.waitForTimeout(1200);
      assert.deepEqual(await screen(page), got, who.join(' '));
      assert.equal(await page.getAttribute('#gate-msg', 'class'), 'wait', who.join(' '));
    }
    // The plug-in stops answering: the link is down.
    await login('CYWG_TWR', 1);
    await port(false);
    try {
      await shows(page, { shown: true, state: 'Not connected', cs: '—', msg: 'Waiting for EuroScope…' });
    } finally {
      await port(true);
    }
    // Key presses behind the screen reach nothing until it is passed.
    await page.evaluate(() => {
      window.__keys = 0;
      addEventListener('keydown', () => { window.__keys += 1; });
    });
    await page.keyboard.press('a');
    assert.equal(await page.evaluate(() => window.__keys), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a controller passes to the menu; sweatbox and back; link drops of 2 s and of more than 3 s', async () => {
    await login('CYWG_TWR', 1);
    const { context, page, errors } = await fromPlugin();
    await said(page, 'Connected | pass | Opening Tavrin…');
    assert.deepEqual(await shows(page, { shown: false, suite: true, training: false }), {
      shown: false, state: 'Connected', cs: 'CYWG_TWR', fir: 'Winnipeg FIR (CZWG)', pos: 'Winnipeg Tower', msg: 'Opening Tavrin…',
      suite: true, training: false,
    });
    assert.deepEqual(await cards(page), {
      zentor: { on: true, why: '', tip: 'Open the Zentor - SIM strip board' },
      tmu: { on: false, why: FMP_WHY, tip: FMP_WHY },
      enroute: { on: false, why: 'Coming in a future version of Tavrin', tip: 'Coming in a future version of Tavrin' },
      training: { on: false, why: 'Needs a EuroScope sweatbox connection', tip: 'Needs a EuroScope sweatbox connection' },
    });
    await page.click('#suite .card[data-app=zentor]');
    await shows(page, { shown: false, suite: false });

    // Direct to sweatbox: the screen is back at once and opens the Training Environment.
    await login('CYWG_TWR', 6);
    await said(page, `Connected (sweatbox) | pass | ${SWEATBOX_MSG}`, 4000);
    await shows(page, { shown: false, suite: false, training: true });
    const look = await page.evaluate(() => {
      const b = document.getElementById('train-banner'), s = getComputedStyle(b), frame = getComputedStyle(document.body, '::after');
      const r = b.getBoundingClientRect();
      return { text: b.textContent, shown: s.display !== 'none', bottom: Math.round(innerHeight - r.bottom),
        centred: Math.abs(r.left + r.width / 2 - innerWidth / 2) < 2, background: s.backgroundColor, weight: s.fontWeight,
        size: s.fontSize, frame: `${frame.borderTopWidth} ${frame.borderTopStyle} ${frame.borderTopColor}` };
    });
    assert.deepEqual(look, { text: 'ZENTOR-SIM TRAINING ENVIRONMENT · SWEATBOX · NOT FOR LIVE OPERATIONS', shown: true, bottom: 0,
      centred: true, background: 'rgb(255, 179, 0)', weight: '700', size: '11px', frame: '3px solid rgb(255, 179, 0)' });
    await page.click('#btn-menu');
    await shows(page, { suite: true, training: false });
    assert.deepEqual(Object.fromEntries(Object.entries(await cards(page)).map(([k, c]) => [k, c.why])), {
      zentor: NOT_TRAINING, tmu: NOT_TRAINING, enroute: 'Coming in a future version of Tavrin', training: '',
    });
    await page.click('#suite .card[data-app=training]');
    await shows(page, { suite: false, training: true });
    await login('CYWG_TWR', 1);
    await page.evaluate(() => { window.__said = []; });
    await said(page, 'Connected | pass | Opening Tavrin…', 4000);
    await shows(page, { shown: false, suite: true, training: false });

    // The plug-in's port closed for 2 s: the board stays; for longer than the 3 s allowed: the
    // screen comes back and lets the board in again.
    const watch = () => page.evaluate(() => {
      window.__seen = false;
      window.__watch = setInterval(() => { window.__seen ||= !document.getElementById('gate').hidden; }, 50);
    });
    const seen = () => page.evaluate(() => { clearInterval(window.__watch); return window.__seen; });
    await watch();
    await port(false);
    await page.waitForTimeout(2000);
    await port(true);
    await page.waitForTimeout(3500);
    assert.equal(await seen(), false, 'a 2 s drop keeps the board');
    assert.match(await page.textContent('#status'), /Linked to EuroScope\.|EuroScope link lost/);

    // Closed until the screen is back: that takes the 3 s allowed, counted from the first
    // missed poll (up to 1.5 s in) as the 1 s watch sees it.
    await port(false);
    const closed = Date.now();
    try {
      await shows(page, { shown: true, suite: false, msg: 'Waiting for EuroScope…' }, 9000);
      const took = Date.now() - closed;
      assert.ok(took >= 3000 && took < 7000, `the screen came back after ${took} ms`);
    } finally {
      await port(true);
    }
    await shows(page, { shown: false, suite: true });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a lost EuroScope connection leaves the live board with its message; back, the board joins again by itself', async () => {
    await login('CYWG_TWR', 1);
    const { context, page, errors } = await fromPlugin();
    await shows(page, { shown: false, suite: true }, 10000);
    await page.click('#suite .card[data-app=zentor]');
    const liveOn = () => page.waitForSelector('#liveread.live-on', { timeout: 10000 });
    await page.click('#tb-liveread');
    await page.click('#dlg .dlg-ok');
    await liveOn();
    await port(false);
    try {
      await shows(page, { shown: true, msg: 'Waiting for EuroScope…' }, 8000);
      assert.equal(await page.textContent('#status'),
        'EuroScope disconnected, so this board left the live board. It joins again when EuroScope is back.');
      assert.equal(await page.getAttribute('#liveread', 'class'), 'val live-off');
    } finally {
      await port(true);
    }
    await shows(page, { shown: false, suite: true }, 8000);
    await liveOn();
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an observer watches Zentor - SIM only; an FMP login opens the TMU from the menu', async () => {
    await login('WPG_OBS', 1);
    const obs = await fromPlugin();
    await said(obs.page, 'Connected | pass | Observer login: opening Zentor - SIM, view only…');
    await shows(obs.page, { shown: false, suite: false, pos: 'Winnipeg Observer' });
    // View only: a drag is refused and EuroScope hears nothing.
    const strip = '#bay-cl .strip:has(.cs b:text-is("JZA101"))';
    await obs.page.waitForSelector(strip, { timeout: 15000 });
    const a = await (await obs.page.$(`${strip} .cs`)).boundingBox();
    const to = await (await obs.page.$('#bay-pst .list')).boundingBox();
    await obs.page.mouse.move(a.x + 20, a.y + 10);
    await obs.page.mouse.down();
    await obs.page.mouse.move(to.x + 60, to.y + 20, { steps: 8 });
    await obs.page.mouse.up();
    assert.equal(await obs.page.textContent('#status'), 'You are connected as WPG_OBS: observers have view-only access.');
    assert.ok(await obs.page.$(strip));
    assert.notEqual((await host.flight('JZA101')).ground, 'ST-UP');
    await obs.page.click('#btn-menu');
    await shows(obs.page, { suite: true });
    const seen = await cards(obs.page);
    assert.deepEqual([seen.zentor.on, seen.tmu.why, seen.training.why], [true, 'Not available to observers', 'Not available to observers']);
    await obs.page.click('#suite .card[data-app=tmu]', { force: true });
    assert.equal(await obs.page.textContent('#status'),
      'Observers can only watch Zentor - SIM: the TMU and the Training Environment are for controllers.');
    assert.deepEqual(obs.errors, []);
    await obs.context.close();

    await login('WPG_FMP', 1);
    const { context, page, errors } = await fromPlugin();
    await shows(page, { shown: false, suite: true }, 10000);
    assert.deepEqual((await cards(page)).tmu, { on: true, why: '', tip: 'Open the TMU flow board' });
    await page.click('#suite .card[data-app=tmu]');
    await page.waitForSelector('#tmu', { state: 'visible', timeout: 5000 });
    await shows(page, { suite: false });
    // No longer an FMP while the TMU is open: back to the menu with the reason.
    await login('WPG_CTR', 1);
    await shows(page, { suite: true }, 8000);
    assert.equal(await page.textContent('#status'), 'The TMU needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...).');
    assert.equal((await cards(page)).tmu.why, FMP_WHY);
    assert.deepEqual(errors, []);
    await context.close();
  });
}
