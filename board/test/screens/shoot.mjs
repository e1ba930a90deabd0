// Makes the reference screenshots of the board: node board/test/screens/shoot.mjs
// The full board at 1920x1080 and in a narrow window (first start, the sample strips), and
// the ground screen of a GND board, and the TWR seat (DEL and GND online; the probe build
// stands in for EuroScope's controller list); the bay owner tags for a few line-ups (a login, the
// controllers online, a fake live board state, holds); the hold-short and gate maps of CYWG; the
// flight editor (departure, arrival, a changed plan, view only) and each quick picker.
import { join } from 'node:path';
import { launch, openBoard, ready, root, buildProbe, probeUrl } from '../support/browser.mjs';
import { startWeatherServices } from '../../../test/fakes/http-files.mjs';

const shots = [
  ['board-1920x1080.png', { width: 1920, height: 1080 }, false],
  ['board-narrow-1000.png', { width: 1000, height: 900 }, true],
  ['ground-screen-1920x1080.png', { width: 1920, height: 1080 }, false, [], { position: 'GND' }],
  ['twr-seat-1920x1080.png', { width: 1920, height: 1080 }, false, ['CYWG_DEL', 'CYWG_GND']],
  ['owners-gnd-alone-1920x1080.png', { width: 1920, height: 1080 }, false, [], { login: 'CYWG_GND' }],
  ['owners-twr-held-1920x1080.png', { width: 1920, height: 1080 }, false, ['CYWG_GND'],
    { login: 'CYWG_TWR', hold: { gnd: 'CYWG_TWR' } }],
  ['owners-observer-1920x1080.png', { width: 1920, height: 1080 }, false, ['CYWG_TWR', 'WPG_CTR'], { login: 'CYWG_OBS' }],
  ['owners-relief-1920x1080.png', { width: 1920, height: 1080 }, false, ['CYWG_GND', 'CYWG_TWR'],
    { login: 'CYWG_1_GND', live: true }],
  ['owners-needs-link-1920x1080.png', { width: 1920, height: 1080 }, false, [], { position: 'GND', live: true }],
];
const LIVE = { on: true, connected: true, ready: true, readyAt: 0, peers: [] };
await buildProbe();
const browser = await launch();
try {
  for (const [name, viewport, fullPage, others, world] of shots) {
    const { context, page } = await openBoard(browser, { viewport, ...(others ? { url: probeUrl } : {}) });
    await ready(page);
    if (others) {
      await page.evaluate(([list, w, live]) => {
        const p = window.__probe;
        p.hooks.othersOnline = () => list;
        if (w) {
          if (w.position) p.state.cfg.position = w.position;
          p.hooks.login = () => w.login ?? '';
          p.hooks.esLook = () => (w.login ? { linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] } : null);
          p.hooks.syncState = () => (w.live ? live : null);
          Object.assign(p.holds, w.hold ?? {});
        }
        p.render();
      }, [others, world ?? null, LIVE]);
    }
    await page.evaluate(() => { document.getElementById('status')?.remove(); });
    await page.screenshot({ path: join(root, 'board', 'test', 'screens', name), fullPage });
    await context.close();
  }
  // The hold-short map and the gate map of CYWG, at a desktop and a laptop size.
  for (const viewport of [{ width: 1920, height: 1080 }, { width: 1280, height: 800 }]) {
    const size = `${viewport.width}x${viewport.height}`;
    const { context, page } = await openBoard(browser, { viewport, url: probeUrl });
    await ready(page);
    await page.evaluate(() => { document.getElementById('status')?.remove(); });
    await page.click('#board .strip:has(.cs b:text-is("WJA454")) .hs');
    await page.waitForSelector('#dlg[open] .hsvg');
    await page.screenshot({ path: join(root, 'board', 'test', 'screens', `hold-short-map-${size}.png`) });
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.__probe.hooks.openGateMap('WJA454', '4A', () => {}));
    await page.waitForSelector('.gatedlg[open] .gsvg');
    await page.screenshot({ path: join(root, 'board', 'test', 'screens', `gate-map-${size}.png`) });
    await context.close();
  }
  for (const viewport of [{ width: 1920, height: 1080 }, { width: 1280, height: 800 }]) {
    const size = `${viewport.width}x${viewport.height}`;
    const { context, page } = await openBoard(browser, { viewport, url: probeUrl });
    await ready(page);
    const shot = name => page.screenshot({ path: join(root, 'board', 'test', 'screens', `${name}-${size}.png`) });
    const quiet = () => page.evaluate(() => { document.getElementById('status')?.remove(); });
    // The sample board with WJA454 linked in PUSH/START (the probe stands in for EuroScope).
    await page.evaluate(() => {
      const p = window.__probe;
      const s = p.state.strips.find(x => x.d.cs === 'WJA454');
      s.bay = 'pst';
      s.fp = { callsign: 'WJA454', type: 'B737', dep: 'CYWG', dest: 'CYYC', alt: 'FL360', route: s.d.route, rules: 'IFR' };
      s.es = { ground: 'ST-UP' };
      p.es.up = true;
      p.hooks.esLinked = x => !!x.es;
      p.render();
    });
    await quiet();
    const strip = cs => `#board .strip:has(.cs b:text-is("${cs}"))`;
    for (const [cs, name] of [['ACA262', 'editor-departure'], ['ACA255', 'editor-arrival'], ['WJA454', 'editor-ground-state']]) {
      await page.click(`${strip(cs)} .cs`);
      await page.waitForSelector('#editor[open]');
      await shot(name);
      await page.keyboard.press('Escape');
    }
    await page.evaluate(() => {
      const s = window.__probe.state.strips.find(x => x.d.cs === 'ACA262');
      s.fp = { callsign: 'ACA262', type: 'A320', dep: 'CYWG', dest: 'CYYZ', alt: 'FL350', route: s.d.route, rules: 'IFR' };
      s.chg = { ...s.fp, alt: 'FL370', route: 'VOGIG2 VOGIG J504 DUNOP' };
      window.__probe.render();
    });
    await page.click(`${strip('ACA262')} .cs`);
    await shot('editor-plan-changed');
    await page.keyboard.press('Escape');
    // DEL alone: GROUND is GND's bay, GND offline.
    await page.evaluate(() => { window.__probe.state.cfg.position = 'DEL'; window.__probe.render(); });
    await page.click(`${strip('WEN3310')} .cs`);
    await page.waitForSelector('#editor .edban.view');
    await shot('editor-view-only');
    await page.keyboard.press('Escape');
    await page.evaluate(() => { window.__probe.state.cfg.position = 'TWR'; window.__probe.render(); });
    for (const [sel, name] of [[`${strip('ACA262')} .rwy`, 'pick-rwy'], [`${strip('ACA262')} .proc`, 'pick-proc'],
      [`${strip('ACA262')} .hdg`, 'pick-hdg'], [`${strip('WJA454')} .rwy`, 'pick-ps'], ['#tb-depRwy', 'pick-dep-rwy']]) {
      await page.click(sel);
      await page.waitForSelector('.pick');
      await quiet();
      await shot(name);
      await page.keyboard.press('Escape');
    }
    await context.close();
  }
  // The weather in the top band and TWR CONFIG (a crosswind), the status panel, the RSC editor.
  const wxs = await startWeatherServices();
  wxs.setMetar('CYWG', 'CYWG 121200Z 27020G30KT 280V340 3/4SM R36/2200FT/D -SN BKN008 M05/M07 A2991');
  wxs.setMetar('CYAV', 'CYAV 121200Z 27015KT 15SM FEW040 M05/M08 A2990');
  {
    const { context, page } = await openBoard(browser, { viewport: { width: 1920, height: 1080 }, url: probeUrl });
    await ready(page);
    await page.evaluate(base => {
      const p = window.__probe;
      const real = window.fetch.bind(window);
      p.hooks.pageFetch = (url, o) => real(base + new URL(url).pathname, o);
      p.state.cfg.atis = 'K';
      p.state.cfg.ops.rsc = { '18/36': ['5', '4', '3'] };
      p.hooks.altimeter();
      document.getElementById('status')?.remove();
    }, wxs.url);
    await page.waitForFunction(() => document.getElementById('alt').textContent === '29.91');
    const out = name => join(root, 'board', 'test', 'screens', name);
    await page.screenshot({ path: out('top-band-weather-1920.png'), clip: { x: 0, y: 0, width: 1920, height: 100 } });
    const cfg = await page.$('#twrcfg');
    await cfg.screenshot({ path: out('twr-config-crosswind.png') });
    await page.click('#rsc [data-rsc="36"]');
    await page.waitForSelector('#dlg[open] .rscsvg');
    await page.screenshot({ path: out('rsc-editor-1920x1080.png') });
    await context.close();
  }
  await wxs.close();
} finally {
  await browser.close();
}
