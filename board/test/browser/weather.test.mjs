// The top band's weather from the vATIS, METAR and feed stand-ins; the runway surface
// condition editor. vATIS listens on its fixed port, so the test body runs in a network
// namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';
import { startVatis } from '../../../test/fakes/vatis.mjs';
import { startWeatherServices } from '../../../test/fakes/http-files.mjs';

const self = fileURLToPath(import.meta.url);
const STATION = { id: 'cywg-combined', station: 'CYWG', atisType: 'Combined', atisLetter: 'C', networkConnectionStatus: 'Connected',
  metar: 'CYWG 121200Z 31010G20KT 280V340 15SM BKN030 M05/M10 A2998', altimeter: 'A2998' };

if (!process.env.TAVRIN_WX_NS) {
  test('weather and the vATIS link, in a network namespace of their own', () => {
    const env = { ...process.env, TAVRIN_WX_NS: '1' };
    delete env.NODE_TEST_CONTEXT;
    const r = spawnSync('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" --test "$1"', process.execPath, self], {
      env, encoding: 'utf8', timeout: 150000,
    });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
  });
} else {
  let browser, services;
  before(async () => {
    browser = await launch();
    await buildProbe();
    services = await startWeatherServices();
  });
  after(async () => {
    await browser?.close();
    await services?.close();
  });

  // The board with its METAR and feed reads sent to the stand-in.
  async function board() {
    const opened = await openBoard(browser, { url: probeUrl });
    await ready(opened.page);
    await opened.page.evaluate(base => {
      const h = window.__probe.hooks;
      const real = window.fetch.bind(window);
      h.pageFetch = (url, o) => {
        const u = new URL(url);
        return /^\/[A-Z]{4}$/.test(u.pathname) || u.pathname === '/v3/vatsim-data.json' ? real(base + u.pathname, o) : real(url, o);
      };
    }, services.url);
    return opened;
  }
  const text = (page, sel) => page.textContent(sel);
  const title = (page, sel) => page.getAttribute(sel, 'title');

  test('vATIS gives the letter and altimeter; the feed does not override it; vATIS gone, the ATIS and METAR take over', async () => {
    const vatis = await startVatis();
    vatis.set(STATION);
    services.setMetar('CYWG', 'CYWG 121200Z 27020G30KT 15SM BKN030 M05/M10 A3001');
    services.setMetar('CYAV', 'CYAV 121200Z 27015KT 2SM BR OVC004 M05/M06 A3000');
    const { context, page, errors } = await board();
    await page.waitForFunction(() => document.getElementById('atis').textContent === 'C');
    assert.equal(await text(page, '#alt'), '29.98');
    assert.equal(await title(page, '#alt'), 'Altimeter from vATIS (CYWG ATIS C)');
    assert.equal(await title(page, '#tb-atis'), 'vATIS: linked (green). ATIS letter C from vATIS');
    assert.equal(await page.$eval('#vatisDot', e => e.classList.contains('on')), true);
    assert.equal(await text(page, '#wind'), '310/10G20');
    assert.deepEqual(vatis.got.map(t => JSON.parse(t)), [{ type: 'getAtis' }]);

    vatis.set({ ...STATION, atisLetter: 'D', altimeter: 'A2996' });
    await page.waitForFunction(() => document.getElementById('atis').textContent === 'D');
    assert.equal(await text(page, '#alt'), '29.96');
    // Frames vATIS would not send are passed over.
    for (const junk of ['not json', '{"type":"atis"}', '{"type":"atis","value":{"station":"CYWG"}}', '[1,2]']) vatis.raw(junk);
    await page.evaluate(() => window.__probe.hooks.atisFrom({ atis: [{ callsign: 'CYWG_ATIS', atis_code: 'B',
      text_atis: ['WINNIPEG INFORMATION BRAVO', 'WIND 270 AT 8 ALTIMETER 2995'] }] }));
    assert.equal(await text(page, '#atis'), 'D', 'the letter stays with vATIS');
    assert.equal(await text(page, '#alt'), '29.96');

    await vatis.close();
    await page.waitForFunction(() => !document.getElementById('vatisDot').classList.contains('on'));
    assert.match(await title(page, '#tb-atis'), /^vATIS: not linked \(red\)\./);
    assert.equal(await text(page, '#alt'), '29.95', 'the fresh network ATIS');
    assert.equal(await title(page, '#alt'), 'Altimeter from the CYWG ATIS');
    await page.evaluate(() => window.__probe.hooks.atisFrom({ atis: [{ callsign: 'CYWG_ATIS', atis_code: 'B' }] }));
    assert.equal(await text(page, '#atis'), 'B', 'with vATIS gone the feed gives the letter');
    await page.evaluate(() => window.__probe.hooks.altimeter());
    await page.waitForFunction(() => document.querySelector('#tile-cat-CYAV b')?.textContent === 'AV IFR');
    assert.equal(await text(page, '#tile-cat-CYWG b'), 'WG VFR');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('vATIS started after the board is found again; a METAR that does not read leaves the last values', async () => {
    services.setMetar('CYWG', 'CYWG 121200Z 27020G30KT 15SM BKN030 M05/M10 A3001');
    const { context, page, errors } = await board();
    await page.evaluate(() => window.__probe.hooks.altimeter());
    await page.waitForFunction(() => document.getElementById('alt').textContent === '30.01');
    assert.match(await title(page, '#alt'), /^Altimeter from the CYWG METAR, \d\d:\d\dZ$/);
    services.setMetar('CYWG', 'garbage that is no weather report');
    await page.evaluate(() => window.__probe.hooks.altimeter());
    services.setDown(true);
    await page.evaluate(() => window.__probe.hooks.altimeter());
    services.setDown(false);
    assert.equal(await text(page, '#alt'), '30.01');
    assert.equal(await text(page, '#wind'), '270/20G30');
    services.setMetar('CYWG', 'CYWG 121300Z 27020G30KT 1/2SM R36/1000V2000FT/U FG VV002 M05/M06 A3001');
    await page.evaluate(() => window.__probe.hooks.altimeter());
    await page.waitForFunction(() => document.querySelector('#rvr .rvrrow i')?.textContent === '1000V2000');
    assert.equal(await title(page, '#tb-rvr'), 'Runway 36: RVR 1000V2000 FT\n(from the METAR; follows the ARR and DEP runways)');
    assert.deepEqual([await text(page, '#tile-vis b'), await text(page, '#tile-vis small')], ['VIS IFR', 'LVOP']);
    // The TWR CONFIG table: a 20 knot crosswind gusting 30 on runway 36 is amber.
    const row36 = await page.$$eval('#rwyPanel .wtab tr', rows => rows.map(r => [...r.children].map(c => c.textContent)));
    assert.deepEqual(row36.find(r => r[0].startsWith('36')), ['36 A/D', '0/0', '20L/30L']);
    assert.equal(await page.$eval('#rwyPanel .wtab tr:nth-child(2) td:nth-child(3)', e => e.className), 'amber');
    const vatis = await startVatis();
    vatis.set(STATION);
    await page.waitForFunction(() => document.getElementById('atis').textContent === 'C', null, { timeout: 20000 });
    await vatis.close();
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Each thing the TWR CONFIG rose and table are drawn from, changed through its own path.
  const PANEL = [
    ['the wind, from a new METAR', async (page) => {
      services.setMetar('CYWG', 'CYWG 121300Z 09010KT 15SM BKN030 M05/M10 A3001');
      await page.evaluate(() => window.__probe.hooks.altimeter());
      await page.waitForFunction(() => document.getElementById('wind').textContent === '090/10');
    }, ['36 A/D', '0', '10R']],
    ['the departure runway', page => page.evaluate(() => window.__probe.commit(() => { window.__probe.state.cfg.dep = '18'; })),
      ['36 ARR', '0', '10R'], ['18 DEP', '0', '10L']],
    ['the runways set', page => page.evaluate(() => window.__probe.commit(() => { window.__probe.state.cfg.rwys = '13,31,18,36,09'; })),
      ['09', '10', '0']],
  ];

  test('the runway display follows the wind, the runways in use and the runways set', async () => {
    services.setMetar('CYWG', 'CYWG 121200Z 27020G30KT 15SM BKN030 M05/M10 A3001');
    const { context, page, errors } = await board();
    await page.evaluate(() => window.__probe.hooks.altimeter());
    await page.waitForFunction(() => document.getElementById('wind').textContent === '270/20G30');
    const rows = () => page.$$eval('#rwyPanel .wtab tr', rs => rs.slice(1).map(r => [...r.children].map(c => c.textContent)));
    for (const [what, change, ...want] of PANEL) {
      await change(page);
      const now = await rows();
      for (const row of want) assert.deepEqual(now.find(r => r[0] === row[0]), row, what);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the runway surface condition: set by the runway authority, stored from the low threshold, refused to others', async () => {
    const { context, page, errors } = await board();
    await page.click('#rsc [data-rsc="36"]');
    await page.waitForSelector('#dlg[open] .rscsvg');
    assert.equal(await text(page, '#dlg .hmap-title'), 'RWY 36 · RUNWAY SURFACE CONDITION');
    for (const [third, code] of [[0, '5'], [1, '4'], [2, '3']]) await page.click(`#dlg [data-for="${third}"][data-code="${code}"]`);
    assert.match(await text(page, '#dlg .hnow'), /^Runway 36: 5\/4\/3, in the direction of landing/);
    await page.click('#dlg .dlg-ok');
    assert.deepEqual(await page.evaluate(() => window.__probe.state.cfg.ops.rsc), { '18/36': ['3', '4', '5'] });
    assert.deepEqual(await page.$$eval('#rsc [data-rsc="36"] i', els => els.map(e => e.textContent)), ['5', '4', '3']);
    assert.match(await title(page, '#tb-rsc'), /^Runway 36: 5\/4\/3 \(touchdown \/ mid \/ rollout\)/);
    await page.evaluate(() => { window.__probe.state.cfg.position = 'DEL'; window.__probe.render(); });
    await page.click('#rsc [data-rsc="36"]');
    assert.match(await text(page, '#status'), /^Only CYWG TWR can change the runway surface condition/);
    assert.equal(await page.$('#dlg[open]'), null);
    assert.deepEqual(errors, []);
    await context.close();
  });
}
