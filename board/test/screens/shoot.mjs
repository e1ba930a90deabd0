// Makes the reference screenshots of the board: node board/test/screens/shoot.mjs
// (the full board at 1920x1080 and a narrow window, first start with the sample strips).
import { join } from 'node:path';
import { launch, openBoard, root } from '../support/browser.mjs';

const shots = [
  ['board-1920x1080.png', { width: 1920, height: 1080 }, false],
  ['board-narrow-1000.png', { width: 1000, height: 900 }, true],
];
const browser = await launch();
try {
  for (const [name, viewport, fullPage] of shots) {
    const { context, page } = await openBoard(browser, { viewport });
    await page.waitForSelector('#loading', { state: 'detached' });
    await page.evaluate(() => { document.getElementById('status')?.remove(); });
    await page.screenshot({ path: join(root, 'board', 'test', 'screens', name), fullPage });
    await context.close();
  }
} finally {
  await browser.close();
}
