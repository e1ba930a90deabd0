// Bay owner tags, locked bays, strips handed into another's bay, and the view-only marks, on the
// probe board with a login, controllers online and a fake live board state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

async function board() {
  const opened = await openBoard(browser, { url: probeUrl });
  await ready(opened.page);
  return opened;
}

// login: "" for a board not linked (SETUP's position counts); live: a sync state or null.
function lineup(page, { login = '', position = 'TWR', others = [], live = null, hold = {} }) {
  return page.evaluate(([login, position, others, live, hold]) => {
    const p = window.__probe;
    p.state.cfg.position = position;
    p.hooks.login = () => login;
    p.hooks.esLook = () => (login ? { linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] } : null);
    p.hooks.othersOnline = () => (login ? others : []);
    p.hooks.syncState = () => live;
    for (const k of Object.keys(p.holds)) delete p.holds[k];
    Object.assign(p.holds, hold);
    p.render();
  }, [login, position, others, live, hold]);
}
const LIVE = { on: true, connected: true, ready: true, readyAt: 0, peers: [] };

const tag = (page, bay) => page.$eval(`#bay-${bay} .owner`, e => {
  const cs = getComputedStyle(e);
  return { text: e.textContent, tip: e.title, bg: cs.backgroundColor, border: cs.borderTopStyle };
});
const GREEN = 'rgb(63, 207, 107)', AMBER = 'rgb(242, 157, 29)', NONE = 'rgba(0, 0, 0, 0)';
const statusText = page => page.$eval('#status', e => ({ text: e.textContent, err: e.classList.contains('err') }));

test('owner tags and tooltips follow the controllers online', async () => {
  const { context, page, errors } = await board();
  const cases = [
    [{ login: 'CYWG_TWR' }, {
      cl: ['TWR', GREEN, 'solid', 'DEL bay. DEL is offline, so CYWG_TWR covers it (top-down) (you)'],
      info: ['ALL', NONE, 'solid', 'Anyone can use this bay'],
    }],
    [{ login: 'CYWG_OBS', others: ['CYWG_TWR'] }, {
      cl: ['TWR', AMBER, 'solid', 'DEL bay. DEL is offline, so CYWG_TWR covers it (top-down). You cannot move or change its strips.'],
      info: ['ALL', NONE, 'solid', 'Any controller can use this bay. Your board: view only'],
    }],
    [{ login: 'CYWG_TWR', others: ['CYWG_GND'] }, {
      gnd: ['GND', AMBER, 'solid', 'GND bay: CYWG_GND. You cannot move or change its strips.'],
      twr: ['TWR', GREEN, 'solid', 'TWR bay: CYWG_TWR (you)'],
    }],
    [{ login: 'CYWG_GND' }, {
      twr: ['TWR', NONE, 'dashed', 'TWR bay. TWR is offline and nobody above it is online. You cannot move or change its strips.'],
      local: ['TWR', NONE, 'dashed',
        'Only TWR or APP at CYWG may use this bay, and neither is online. You cannot move or change its strips.'],
      pst: ['GND', GREEN, 'solid', 'GND bay: CYWG_GND (you)'],
    }],
    [{ login: 'CYWG_TWR', others: ['CYWG_GND'], hold: { gnd: 'CYWG_TWR' } }, {
      gnd: ['TWR ⏸', GREEN, 'solid',
        'GND bay. CYWG_GND is online, but CYWG_TWR has kept it (handover declined). Tap to hand it over.'],
    }],
  ];
  for (const [world, bays] of cases) {
    await lineup(page, world);
    for (const [bay, [text, bg, border, tip]] of Object.entries(bays)) {
      assert.deepEqual(await tag(page, bay), { text, bg, border, tip }, `${JSON.stringify(world)} ${bay}`);
    }
  }
  // Tapping the held tag asks to hand the kept bays over.
  await page.evaluate(() => { window.__offered = 0; window.__probe.hooks.offerHandover = () => { window.__offered += 1; }; });
  await page.click('#bay-gnd .owner');
  assert.equal(await page.evaluate(() => window.__offered), 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a locked bay refuses a drag; a strip handed into another\'s bay flashes until its controller taps it', async () => {
  const { context, page, errors } = await board();
  await lineup(page, { login: 'CYWG_GND', others: ['CYWG_TWR'] });
  const strip = cs => page.$(`.strip:not(.ghost):has(.cs b:text-is("${cs}"))`);
  const drag = async (cs, toSel) => {
    const a = await (await (await strip(cs)).$('.cs')).boundingBox();
    const to = await (await page.$(toSel)).boundingBox();
    await page.mouse.move(a.x + 20, a.y + 10);
    await page.mouse.down();
    await page.mouse.move(to.x + 40, to.y + to.height - 10, { steps: 8 });
    await page.mouse.up();
  };
  assert.equal(await page.$eval('#bay-twr', e => e.classList.contains('locked')), true);
  await drag('CGXYZ', '#bay-gnd .list');
  assert.ok(await page.$('#bay-twr .strip:has(.cs b:text-is("CGXYZ"))'), 'stays in its bay');
  assert.deepEqual(await statusText(page),
    { text: "RWY 31/13 is CYWG_TWR's bay. You are GND: you cannot move or change its strips.", err: true });

  await drag('WEN3310', '#bay-seq .list');
  const moved = '#bay-seq .strip:has(.cs b:text-is("WEN3310"))';
  assert.ok(await page.$(moved));
  assert.equal(await page.$eval(moved, e => [e.classList.contains('ho'), getComputedStyle(e).animationName].join()),
    'true,flashho');
  await page.click(`${moved} .pre`);
  assert.equal(await page.$eval(moved, e => e.classList.contains('ho')), true, 'GND\'s tap does not take it');

  await lineup(page, { login: 'CYWG_TWR', others: ['CYWG_GND'] });
  assert.equal(await page.$eval(moved, e => e.classList.contains('ho')), true, 'flashing on TWR\'s board');
  await page.click(`${moved} .pre`);
  assert.equal(await page.$eval(moved, e => e.classList.contains('ho')), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('view-only banners: a board not linked on the live board, and the second controller', async () => {
  const { context, page, errors } = await board();
  const banner = () => page.$eval('#viewbanner', e => (e.hidden ? '' : e.textContent)).catch(() => '');
  await lineup(page, { position: 'GND', live: LIVE });
  assert.equal(await banner(), 'VIEW ONLY · LIVE BOARD NEEDS EUROSCOPE: TYPE .tavrin IN EUROSCOPE');
  assert.equal(await page.$$eval('.bay:not(.locked)', els => els.length), 0, 'every bay locked');
  assert.equal(await page.$eval('#board', e => e.className), 'board', 'the whole board');
  assert.equal(await page.$('#dupho:not([hidden])'), null);

  await lineup(page, { login: 'CYWG_1_GND', others: ['CYWG_GND'], live: LIVE });
  assert.equal(await banner(), 'VIEW ONLY · RQST HO TO TAKE OVER');
  const button = () => page.$eval('#dupho', e => ({ text: e.innerText.replace(/\s+/g, ' '), tip: e.title, in: e.parentNode.id }));
  assert.deepEqual(await button(), { text: 'RQST HO CYWG_GND', tip: 'CYWG_GND has GND. Click to ask them for the handover',
    in: 'tile-ho' });
  await page.click('#dupho');
  // Queued on the live board although this board only watches: the one change it may write.
  assert.deepEqual(await page.evaluate(() => window.__probe.live.sync.outbox.get('a|gnd')?.value),
    { on: 'CYWG_GND', rq: 'CYWG_1_GND' });
  assert.deepEqual(await button(), { text: 'RQST SENT CYWG_GND', tip: 'Waiting for CYWG_GND to press ACPT HO', in: 'tile-ho' });
  assert.deepEqual(await statusText(page), { text: 'Handover requested from CYWG_GND. Their ACPT HO button is flashing.', err: false });

  await lineup(page, { login: 'CYWG_GND', others: ['CYWG_1_GND'], live: LIVE });
  assert.equal(await banner(), '');
  assert.equal((await button()).text, 'ACPT HO CYWG_1_GND');
  await lineup(page, { login: 'CYWG_TWR' });
  assert.equal(await banner(), '');
  assert.equal(await page.$('#dupho:not([hidden])'), null);
  assert.deepEqual(errors, []);
  await context.close();
});
