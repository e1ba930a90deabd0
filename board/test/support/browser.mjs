// Chromium for the board's browser tests: Debian's build found on PATH (or TAVRIN_CHROMIUM),
// driven by Playwright, never a downloaded browser.
import { chromium } from 'playwright-core';
import { accessSync, constants, existsSync } from 'node:fs';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { execFileSync } from 'node:child_process';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const boardFile = process.env.TAVRIN_BOARD_HTML ?? join(root, 'build', 'board', 'Tavrin.html');
export const boardUrl = pathToFileURL(boardFile).href;

export function findChromium() {
  if (process.env.TAVRIN_CHROMIUM) return process.env.TAVRIN_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = join(dir, name);
      try {
        accessSync(p, constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no Chromium on PATH; install Debian\'s chromium or set TAVRIN_CHROMIUM');
}

export async function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A fresh page of the board document, with the page's errors collected.
export async function openBoard(browser, { url = boardUrl, viewport = { width: 1920, height: 1080 }, ...options } = {}) {
  if (url === boardUrl && !existsSync(boardFile)) execFileSync('node', [join(root, 'board', 'build.mjs')]);
  const context = await browser.newContext({ viewport, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(url);
  return { context, page, errors };
}

// The board built with the test probe (board/test/support/probe-entry.mjs), once per run.
export const probeFile = join(root, 'build', 'board-test', 'Tavrin.html');
export const probeUrl = pathToFileURL(probeFile).href;
let probeBuilt = null;
export function buildProbe() {
  probeBuilt ??= Promise.all([import('../../build.mjs'), import('../../../tools/settings.mjs')]).then(([b, s]) => b.buildBoard({
    settingsFile: s.settingsPath(),
    out: probeFile,
    entry: join(root, 'board', 'test', 'support', 'probe-entry.mjs'),
  }));
  return probeBuilt;
}

// Waits for the loading screen to go, so that the pointer reaches the board; a board without
// EuroScope is then let past the connection screen, as a user would (`gate: false` stays there).
export async function ready(page, { gate = true } = {}) {
  await page.waitForSelector('#loading', { state: 'detached', timeout: 10000 });
  if (!gate) return;
  if (await page.isVisible('#gate [data-gate="free"]')) return page.click('#gate [data-gate="free"]');
  // From the plug-in: once the screen lets this login in (it may take the simulator's steps),
  // the strip board is chosen from the menu, once, as a controller would.
  await page.evaluate(() => {
    const t = setInterval(() => {
      const card = document.querySelector('#suite:not([hidden]) .card[data-app=zentor]:not(.off)');
      if (card) card.click();
      if (card || document.body.classList.contains('training')) clearInterval(t);
    }, 100);
  });
}
