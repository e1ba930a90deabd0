import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openBoard, boardFile, root } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('the board opens from a file, shows its brand version and loads nothing of its own from outside', async () => {
  const { context, page, errors } = await openBoard(browser);
  const settings = JSON.parse(readFileSync(join(root, 'build', 'dev-settings.json'), 'utf8'));
  const requests = [];
  page.on('request', r => requests.push([r.url(), r.resourceType()]));
  await page.reload();
  await page.waitForSelector('#brand');
  const release = readFileSync(join(root, 'VERSION'), 'utf8').trim();
  assert.equal(release, '2.5.3');
  assert.equal(await page.textContent('#brand'), 'Tavrin 1.5.3');
  assert.match(await page.textContent('#clock'), /^\d{4}Z$/);
  // Only the weather it asks for is fetched from the network: the METARs of the airport.
  const outside = requests.filter(([u]) => !u.startsWith('file:'));
  assert.deepEqual(outside.filter(([u, type]) => !(type === 'fetch' && u.startsWith(settings.METAR_URL + '/'))), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the built document is self-contained: styles and script inline, no outside references', () => {
  const html = readFileSync(boardFile, 'utf8');
  assert.match(html, /<style>[\s\S]+\.topband[\s\S]+<\/style>/);
  assert.equal((html.match(/<script>/g) ?? []).length, 1);
  assert.doesNotMatch(html, /<script[^>]+src=|<link[^>]+href=(?!"data:)|@import|url\(\s*['"]?https?:/i);
  assert.match(html, /"2\.5\.3"/);
});
