// The signed updater of Tavrin.exe under Wine, against the relay and a scripted update server
// on loopback: a wrong password is refused, and a newer signed release is downloaded, checked
// and started. Runs in a network namespace of its own, as the window tests do.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { root, launch, boardFile } from '../../board/test/support/browser.mjs';
import { startRuntimeHost } from '../../platform/webview2/standin/host.mjs';
import { startRelay } from '../../relay/launch.mjs';
import { makeStatement } from '../../tools/sign-release.mjs';
import { makePrefix, desktopExe, win64, until } from './support.mjs';
import { inOwnNamespace } from '../e2e/sim.mjs';

const self = fileURLToPath(import.meta.url);
const settingsFile = process.env.TAVRIN_SETTINGS ?? join(root, 'build/dev-settings.json');
const keyFile = join(root, 'build/dev-update-key.pem');
const standin = join(win64, 'test/desktop/setup-standin.exe');

if (inOwnNamespace(self, 'TAVRIN_UPDATE_NS', 'the signed updater under Wine, in its own network namespace', { timeout: 300000 })) {
  let browser, host, wine, work, relay, fake, proc, view, page;
  const setup = existsSync(standin) ? readFileSync(standin) : Buffer.alloc(0);
  const pem = existsSync(keyFile) ? readFileSync(keyFile, 'utf8') : '';
  const settings = JSON.parse(readFileSync(settingsFile, 'utf8'));
  // What the scripted server does now: { info(req, res), file(req, res) }.
  let script = null;
  const ranFile = () => join(wine.drive, 'tavrin-test/setup-ran.txt');
  const ran = () => (existsSync(ranFile()) ? readFileSync(ranFile(), 'utf8') : '');

  async function askUpdate(password = settings.LIVE_KEY) {
    const from = view.log.length;
    await page.evaluate(p => window.chrome.webview.postMessage('update-install:' + p), password);
    const answer = await until('the update answer', () =>
      view.log.slice(from).find(l => l[0] === 'post' && l[1].startsWith('update-')), 90000);
    return answer[1];
  }

  before(async () => {
    assert.ok(existsSync(desktopExe) && existsSync(boardFile) && existsSync(standin), 'build win64 and the board first');
    assert.ok(pem, `the dev update key is missing (${keyFile})`);
    browser = await launch();
    host = await startRuntimeHost({ browser });
    wine = makePrefix();
    work = mkdtempSync(join(tmpdir(), 'tavrin-update-'));
    const release = join(work, 'release');
    mkdirSync(release);
    writeFileSync(join(release, 'Tavrin-Setup.exe'), setup);
    writeFileSync(join(release, 'update-info.txt'), makeStatement(setup, '2.5.4', pem));
    writeFileSync(join(work, 'settings.json'), JSON.stringify({ ...settings, RELAY_UPDATE_DIR: release }));
    relay = await startRelay({ settings: join(work, 'settings.json'), data: join(work, 'data') });
    fake = createServer((req, res) => {
      const which = req.url === '/update/info' ? 'info' : req.url === '/update/file' ? 'file' : null;
      if (!which || req.method !== 'POST' || !script?.[which]) { res.statusCode = 404; return res.end(); }
      script[which](req, res);
    });
    await new Promise(ok => fake.listen(0, '127.0.0.1', ok));
  });
  after(async () => {
    await host?.close();
    await browser?.close();
    relay?.kill();
    fake?.closeAllConnections?.();
    fake?.close();
    wine?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  async function startWindow(server) {
    const next = host.nextView();
    proc = wine.start(['C:\\Tavrin\\Tavrin.exe'], { TAVRIN_WEBVIEW2_HOST: host.address, OSTREL_UPDATE_SERVER: server });
    view = await Promise.race([next, proc.exited.then(c => { throw new Error('Tavrin.exe ended: ' + c); })]);
    page = await view.ready;
    await until('the board', async () => /Tavrin\.html$/.test(page.url())
      && await page.evaluate(() => document.readyState === 'complete' && !!window.chrome?.webview).catch(() => false));
  }
  async function stopWindow() {
    if (proc && proc.exitCode === null) {
      wine.runSync(['taskkill', '/f', '/im', 'Tavrin.exe']);
      await proc.exited;
    }
  }

  test('against the relay: a wrong password is refused; a newer signed release is saved, checked and started', async () => {
    writeFileSync(join(wine.drive, 'Tavrin/uninstall.exe'), 'MZ');
    await startWindow(relay.url + '/ignored');
    try {
    assert.equal(await askUpdate('not-the-room-key'), 'update-failed:the server refused the live-board password');
    assert.equal(ran(), '');
    // A second request while one runs is ignored: one answer only.
    const from = view.log.length;
    assert.equal(await askUpdate(), 'update-started');
    await page.evaluate(() => window.chrome.webview.postMessage('update-install:again')).catch(() => {});
    assert.equal(await proc.exited, 0, 'the window closes for the setup');
    const starts = view.log.slice(from).filter(l => l[0] === 'post' && l[1].startsWith('update-'));
    assert.equal(starts.length, 1);
    const saved = join(wine.dataFolder, 'update/Tavrin-Setup.exe');
    assert.deepEqual(readFileSync(saved), setup);
    await until('the setup to run', () => ran());
    const [line] = ran().trim().split('\n');
    const [command, folder] = line.split('|');
    assert.match(command, /Tavrin-Setup\.exe"? \/S \/run "\/D=C:\\Tavrin"$/);
    assert.match(folder, /\\AppData\\Local\\Tavrin\\update\\?$/i);
    } finally {
      await stopWindow();
      rmSync(ranFile(), { force: true });
    }
  });
}
