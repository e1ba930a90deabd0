// Watches the demo's board: opens it from the plug-in in Chromium, keeps it open while the
// CYWG scenario runs, lists every script error and console error, and keeps a screenshot.
//   node board/test/screens/demo-watch.mjs [minutes]      (with `make demo` running)
import { join } from 'node:path';
import { launch, openBoard, ready, root } from '../support/browser.mjs';

const minutes = Number(process.argv[2] ?? 10);
const browser = await launch();
try {
  const { page, errors } = await openBoard(browser, { url: 'http://127.0.0.1:17852/' });
  page.on('console', m => { if (m.type() === 'error') errors.push('console: ' + m.text()); });
  await ready(page);
  const end = Date.now() + minutes * 60000;
  while (Date.now() < end) {
    await new Promise(r => setTimeout(r, 60000));
    const counts = await page.$$eval('#board .bay', bays => bays.map(b => `${b.dataset.bay}:${b.querySelectorAll('.list .strip').length}`).join(' '));
    console.log(new Date().toISOString().slice(11, 19), await page.textContent('#esread'), counts);
  }
  await page.evaluate(() => { document.getElementById('status')?.remove(); });
  await page.screenshot({ path: join(root, 'board', 'test', 'screens', 'demo-cywg-1920x1080.png') });
  console.log(errors.length ? 'errors:\n' + errors.join('\n') : 'no script or console error');
  process.exitCode = errors.length ? 1 : 0;
} finally {
  await browser.close();
}
