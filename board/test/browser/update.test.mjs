// The UPDATE button inside the desktop window (its message channel faked): the checks on the
// page's clock and after the live board refuses this release, the dialog, and the answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launch } from '../support/browser.mjs';
import { fakeWebview } from '../support/webview.mjs';
import { liveBoard, openLive, syncReply, cleanUp, LIVE_KEY } from '../support/live.mjs';

let browser, server, url;
// What /update/info and /sync answer now: { status, body }.
let info = { status: 204, body: '' };
let sync = { status: 200, body: JSON.stringify(syncReply()) };
const asked = [];

before(async () => {
  browser = await launch();
  server = createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'POST, OPTIONS',
      'Access-Control-Allow-Headers': 'Content-Type, X-Room-Key, X-Pass' };
    if (req.method === 'OPTIONS') { res.writeHead(204, cors); return res.end(); }
    req.resume();
    req.on('end', () => {
      const r = req.url === '/update/info' ? info : req.url === '/sync' ? sync : { status: 404, body: '' };
      if (req.url === '/update/info') asked.push({ method: req.method, key: req.headers['x-room-key'] });
      res.writeHead(r.status, { ...cors, 'Content-Type': 'text/plain' });
      res.end(r.status === 204 ? undefined : r.body);
    });
  });
  await new Promise(ok => server.listen(0, '127.0.0.1', ok));
  url = await liveBoard(`http://127.0.0.1:${server.address().port}`);
});
after(async () => {
  await browser?.close();
  server?.closeAllConnections();
  server?.close();
  cleanUp();
});

const button = page => page.evaluate(() => {
  const b = document.getElementById('btn-update');
  const s = getComputedStyle(b);
  return { shown: !b.hidden && s.display !== 'none', text: b.textContent, tip: b.title, colour: s.color, back: s.backgroundColor };
});
const said = page => page.evaluate(() => {
  const s = document.getElementById('status');
  return s ? [s.textContent, s.classList.contains('err')] : null;
});
// Waits (in real time) until /update/info has been asked `n` times in all.
async function askedTimes(n) {
  const end = Date.now() + 5000;
  while (asked.length < n && Date.now() < end) await new Promise(r => setTimeout(r, 20));
  assert.equal(asked.length, n, 'requests to /update/info');
  await new Promise(r => setTimeout(r, 50));
}

test('the button shows a newer release, confirms, hands the password over and shows the answers', async () => {
  const { context, page, errors } = await openLive(browser, url, { clock: true, init: fakeWebview });
  const own = await page.evaluate(() => document.getElementById('brand').textContent);
  const from = asked.length;
  info = { status: 200, body: '9.1.2\n' + 'a'.repeat(64) + '\n' + 'b'.repeat(128) + '\nnote\n' };
  assert.equal((await button(page)).shown, false);
  await page.clock.runFor(3000);
  assert.equal(asked.length, from, 'no check before 5 s');
  await page.clock.runFor(2500);
  await askedTimes(from + 1);
  assert.deepEqual(asked.at(-1), { method: 'POST', key: LIVE_KEY });
  assert.deepEqual(await button(page), { shown: true, text: 'UPDATE v8.1.2', tip: `Tavrin 8.1.2 is available; you have ${own}`,
    colour: 'rgb(255, 255, 255)', back: 'rgb(31, 122, 61)' });

  // CANCEL posts nothing.
  await page.click('#btn-update');
  assert.equal(await page.textContent('#dlg h3'), 'Update to Tavrin 8.1.2');
  assert.deepEqual(await page.$$eval('#dlg p', ps => ps.map(p => p.textContent)), [
    `You have ${own}. Zentor-SIM downloads the update, installs it and opens again by itself, in about half a minute. Your board and settings are kept.`,
    'If EuroScope has the plug-in loaded, unload and load it again afterwards (OTHER SET > Plug-ins) so EuroScope uses the new one too.',
  ]);
  assert.deepEqual(await page.$$eval('#dlg button', bs => bs.map(b => b.textContent)), ['CANCEL', 'UPDATE NOW']);
  await page.click('#dlg .dlg-cancel');
  assert.deepEqual(await page.evaluate(() => window.__posted), []);

  // A failure brings the button back; a start says Tavrin closes and opens again.
  for (const [answer, text, err, after] of [
    ['update-failed:the download is too large', 'Update not installed: the download is too large.', true, 'UPDATE v8.1.2'],
    ['update-failed', 'Update not installed: unknown reason.', true, 'UPDATE v8.1.2'],
    ['update-started', 'Installing Tavrin 8.1.2. Tavrin closes and opens again by itself.', false, 'UPDATING...'],
  ]) {
    await page.evaluate(() => { window.__posted.length = 0; window.__answer = null; });
    await page.click('#btn-update');
    await page.click('#dlg .dlg-ok');
    assert.deepEqual(await page.evaluate(() => window.__posted), ['update-install:' + LIVE_KEY]);
    assert.equal((await button(page)).text, 'UPDATING...');
    assert.deepEqual(await said(page), ['Downloading Tavrin 8.1.2...', false]);
    // Busy: pressing again opens nothing and no check goes out.
    await page.click('#btn-update');
    assert.equal(await page.evaluate(() => document.getElementById('dlg').open), false);
    const n = asked.length; 
    await page.clock.fastForward(3 * 3600 * 1000);
    assert.equal(asked.length, n, 'no check while busy');
    // The faked window sends its answer on the next post.
    await page.evaluate(a => { window.__answer = a; window.chrome.webview.postMessage('probe'); }, answer);
    await page.clock.runFor(50);
    await page.waitForFunction(t => document.getElementById('status')?.textContent === t, text, { polling: 20 });
    assert.deepEqual(await said(page), [text, err]);
    assert.equal((await button(page)).text, after);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('later checks: 500 leaves the button, 204 or an older release hides it; a refusal for an old release asks at once', async () => {
  const { context, page, errors } = await openLive(browser, url, { clock: true, init: fakeWebview });
  let n = asked.length;
  for (const [status, body, shown, wait] of [
    [200, '9.1.2\n', true, 5500], [500, '', true], [401, '', true], [204, '', false], [200, '9.1.2\n', true],
    [200, '2.0.0\n', false],
  ]) {
    info = { status, body };
    await page.clock.fastForward(wait ?? 3 * 3600 * 1000);
    await askedTimes(++n);
    assert.equal((await button(page)).shown, shown, `${status} ${body.trim()}`);
  }
  // The live board says this release needs an update: the service is asked at once.
  info = { status: 200, body: '9.1.3\n' };
  sync = { status: 401, body: 'update needed' };
  await page.evaluate(() => { const l = window.__probe.live; l.syncConnect(l.sync.url, l.sync.key, ''); });

  await page.waitForFunction(() => window.__probe.live.sync.state === 'refused', null, { polling: 20 });
  await askedTimes(++n);
  assert.equal((await button(page)).text, 'UPDATE v8.1.3');
  assert.deepEqual(errors, []);
  sync = { status: 200, body: JSON.stringify(syncReply()) };
  await context.close();
});
