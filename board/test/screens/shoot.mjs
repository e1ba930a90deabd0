// Makes the reference screenshots of the board: node board/test/screens/shoot.mjs
// The full board at 1920x1080 and in a narrow window (first start, the sample strips), and
// the ground screen of a GND board, and the TWR seat (DEL and GND online; the probe build
// stands in for EuroScope's controller list).
import { join } from 'node:path';
import { launch, openBoard, ready, root, buildProbe, probeUrl } from '../support/browser.mjs';

const shots = [
  ['board-1920x1080.png', { width: 1920, height: 1080 }, false, ''],
  ['board-narrow-1000.png', { width: 1000, height: 900 }, true, ''],
  ['ground-screen-1920x1080.png', { width: 1920, height: 1080 }, false, 'GND'],
  ['twr-seat-1920x1080.png', { width: 1920, height: 1080 }, false, '', ['CYWG_DEL', 'CYWG_GND']],
];
await buildProbe();
const browser = await launch();
try {
  for (const [name, viewport, fullPage, position, others] of shots) {
    const { context, page } = await openBoard(browser, { viewport, ...(others ? { url: probeUrl } : {}) });
    await ready(page);
    if (others) {
      await page.evaluate(list => { window.__probe.hooks.othersOnline = () => list; window.__probe.render(); }, others);
    }
    if (position) {
      await page.evaluate(pos => {
        const b = JSON.parse(localStorage.getItem('czwg-efs-v1'));
        b.cfg.position = pos;
        localStorage.setItem('czwg-efs-v1', JSON.stringify(b));
      }, position);
      await page.reload();
      await ready(page);
    }
    await page.evaluate(() => { document.getElementById('status')?.remove(); });
    await page.screenshot({ path: join(root, 'board', 'test', 'screens', name), fullPage });
    await context.close();
  }
} finally {
  await browser.close();
}
