// Screenshots of the connection screen (waiting, and a login that may not open), the suite
// menu, the training frame, HELP, INFO and the on-screen keyboard over the flight editor:
// node board/test/screens/shoot-gate.mjs
import { join } from 'node:path';
import { launch, openBoard, ready, buildProbe, probeUrl, root } from '../support/browser.mjs';

const out = name => join(root, 'board', 'test', 'screens', name);
const viewport = { width: 1920, height: 1080 };
await buildProbe();
const browser = await launch();

async function linked(me, connection) {
  const { context, page } = await openBoard(browser, { url: probeUrl, viewport });
  await context.addInitScript(() => { window.ES_BRIDGE = { token: 'tok1' }; });
  await page.reload();
  await ready(page, { gate: false });
  await page.evaluate(([me, connection]) => {
    const p = window.__probe;
    window.__snap = { v: 1, apt: p.state.cfg.icao, me, connection, stamp: 1, flights: [], procs: [], runways: [],
      controllers: [{ cs: 'CYWG_GND', freq: '121.900' }, { cs: 'WPG_CTR', freq: '132.500' }] };
    p.hooks.pageFetch = async () => ({ ok: true, status: 200, json: async () => window.__snap });
    p.handleES(window.__snap);
  }, [me, connection]);
  return { context, page };
}
const quiet = page => page.evaluate(() => { document.getElementById('status')?.remove(); });

try {
  {
    const { context, page } = await openBoard(browser, { url: probeUrl, viewport });
    await ready(page, { gate: false });
    await page.screenshot({ path: out('gate-from-file-1920x1080.png') });
    await context.close();
  }
  {
    const { context, page } = await linked('EDDF_TWR', 1);
    await page.waitForFunction(() => document.getElementById('gate-fir')?.textContent === 'No Tavrin configuration');
    await page.screenshot({ path: out('gate-no-configuration-1920x1080.png') });
    await context.close();
  }
  {
    const { context, page } = await linked('WPG_FMP', 1);
    await page.waitForFunction(() => document.getElementById('gate').hidden, null, { timeout: 5000 });
    await quiet(page);
    await page.screenshot({ path: out('suite-menu-1920x1080.png') });
    await context.close();
  }
  {
    const { context, page } = await linked('CYWG_TWR', 6);
    await page.waitForFunction(() => document.body.classList.contains('training'), null, { timeout: 8000 });
    await quiet(page);
    await page.screenshot({ path: out('training-frame-1920x1080.png') });
    await page.click('#btn-info');
    await page.waitForSelector('#dlg[open] #info-ctl');
    await page.screenshot({ path: out('info-1920x1080.png') });
    await page.click('#info-help');
    await page.screenshot({ path: out('help-1920x1080.png') });
    await context.close();
  }
  {
    const { context, page } = await openBoard(browser, { url: probeUrl, viewport, hasTouch: true });
    await ready(page);
    await quiet(page);
    await page.tap('#bay-cl .strip .cs');
    await page.waitForSelector('#editor[open] .ein[data-f="ssr"]');
    await page.tap('#editor[open] .ein[data-f="ssr"]');
    await page.waitForSelector('#osk:not([hidden])');
    await page.screenshot({ path: out('keyboard-over-editor-1920x1080.png') });
    await context.close();
  }
} finally {
  await browser.close();
}
