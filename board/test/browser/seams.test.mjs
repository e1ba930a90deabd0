import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

// Seams whose concerns are not on the board yet. When a concern lands, its names leave this
// list; a name that appears here unasked is a seam that stopped being filled.
const STILL_UNFILLED = [];

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

test('after start-up only the seams of concerns not yet built are unfilled, from a file and from the plug-in', async () => {
  for (const bridge of [false, true]) {
    const { context, page, errors } = await openBoard(browser, { url: probeUrl });
    if (bridge) await context.addInitScript(() => { window.ES_BRIDGE = { token: 'tok1' }; });
    await page.reload();
    await ready(page);
    assert.deepEqual((await page.evaluate(() => window.__probe.unfilled())).sort(), [...STILL_UNFILLED].sort(),
      bridge ? 'from the plug-in' : 'from a file');
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('the editor\'s FLOW button reaches the flow concern through its seam', async () => {
  const { context, page } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.click('#bay-cl .strip:not(.ghost) .cs');
  await page.click('#editor [data-ed="flow"]');
  assert.match(await page.textContent('#dlg .dlg-head'), /^Flow time request · /);
  await context.close();
});
