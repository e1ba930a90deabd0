// The updater's Wine tests: one prefix with Tavrin.exe installed, the stand-in WebView2 runtime,
// a scripted update server on loopback, signed statements, and the "update-install:" exchange.
import assert from 'node:assert/strict';
import { createHash, sign } from 'node:crypto';
import { createServer } from 'node:http';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, launch, boardFile } from '../../board/test/support/browser.mjs';
import { startRuntimeHost } from '../../platform/webview2/standin/host.mjs';
import { signedText } from '../../tools/sign-release.mjs';
import { makePrefix, desktopExe, win64, until } from './support.mjs';

export const settingsFile = process.env.TAVRIN_SETTINGS ?? join(root, 'build/dev-settings.json');
export const keyFile = join(root, 'build/dev-update-key.pem');
export const standin = join(win64, 'test/desktop/setup-standin.exe');
export const MiB30 = 31457280;

export const hex = b => Buffer.from(b).toString('hex');
export const sha = b => createHash('sha256').update(b).digest('hex');
// A statement of `release` over `digest`, signed with `key` (r then s) unless `sig` is given.
export function statementFor(release, digest, key, sig) {
  const s = sig ?? hex(sign('sha256', signedText(release, digest), { key, dsaEncoding: 'ieee-p1363' }));
  return `${release}\n${digest}\n${s}\nnote\n`;
}

// Answers with status 200 and `body` as a whole.
export const send = body => (req, res) => { res.setHeader('Content-Type', 'application/octet-stream'); res.end(body); };
export const status = code => (req, res) => { res.statusCode = code; res.end(); };

// The prefix, the runtime host and the scripted server; `open(env)` starts Tavrin.exe from
// C:\Tavrin with the board; `ask()` posts "update-install:" and gives the answer.
export async function updateRig() {
  assert.ok(existsSync(desktopExe) && existsSync(boardFile) && existsSync(standin), 'build win64 and the board first');
  const pem = readFileSync(keyFile, 'utf8');
  const settings = JSON.parse(readFileSync(settingsFile, 'utf8'));
  const browser = await launch();
  const host = await startRuntimeHost({ browser });
  const wine = makePrefix();
  const rig = { pem, settings, wine, setup: readFileSync(standin), script: null, keys: [], proc: null, view: null, page: null };
  // The scripted server: POST /update/info and /update/file go to rig.script.info / .file.
  const fake = createServer((req, res) => {
    const which = req.url === '/update/info' ? 'info' : req.url === '/update/file' ? 'file' : null;
    if (!which || req.method !== 'POST' || !rig.script?.[which]) { res.statusCode = 404; return res.end(); }
    rig.keys.push(req.headers['x-room-key']);
    rig.script[which](req, res);
  });
  await new Promise(ok => fake.listen(0, '127.0.0.1', ok));
  rig.port = fake.address().port;
  rig.server = `http://127.0.0.1:${rig.port}`;
  // The server goes down: nothing listens on its port any more.
  rig.down = async () => { fake.closeAllConnections(); await new Promise(ok => fake.close(ok)); };

  const ranFile = join(wine.drive, 'tavrin-test/setup-ran.txt');
  rig.ran = () => (existsSync(ranFile) ? readFileSync(ranFile, 'utf8') : '');
  rig.uninstaller = present => {
    const f = join(wine.drive, 'Tavrin/uninstall.exe');
    if (present) writeFileSync(f, 'MZ');
    else rmSync(f, { force: true });
  };
  rig.open = async (env = {}, exe = 'C:\\Tavrin\\Tavrin.exe') => {
    const next = host.nextView();
    rig.proc = wine.start([exe], { TAVRIN_WEBVIEW2_HOST: host.address, ...env });
    const proc = rig.proc;
    rig.view = await Promise.race([next, proc.exited.then(c => { throw new Error('Tavrin.exe ended: ' + c); })]);
    rig.page = await rig.view.ready;
    await until('the board', async () => /Tavrin\.html$/.test(rig.page.url())
      && await rig.page.evaluate(() => document.readyState === 'complete' && !!window.chrome?.webview).catch(() => false));
  };
  // The first "update-" answer to one request, within `ms` (the updater's own limits are shorter).
  rig.ask = async (password = settings.LIVE_KEY, ms = 90000) => {
    const from = rig.view.log.length;
    await rig.page.evaluate(p => window.chrome.webview.postMessage('update-install:' + p), password);
    const answer = await until('the update answer', () =>
      rig.view.log.slice(from).find(l => l[0] === 'post' && l[1].startsWith('update-')), ms);
    return answer[1];
  };
  // Ends every program of the prefix (taskkill can hang under Wine).
  rig.stop = async () => {
    spawnSync('wineserver', ['-k'], { env: wine.env });
    if (rig.proc) await Promise.race([rig.proc.exited, new Promise(ok => setTimeout(ok, 10000))]);
  };
  rig.close = async () => {
    await rig.stop();
    await host.close();
    await browser.close();
    fake.closeAllConnections();
    if (fake.listening) fake.close();
    wine.stop();
  };
  return rig;
}

// Runs each case [name, reason, script, prepare?] against the open window: the answer must be
// "update-failed:" + reason and nothing may have been started. Prints each case as it ends.
export async function refusals(t, rig, cases) {
  for (const [name, reason, script, prepare] of cases) {
    await prepare?.();
    rig.script = script;
    const began = Date.now();
    const answer = await rig.ask();
    t.diagnostic(`${name}: ${answer} (${Date.now() - began} ms)`);
    assert.equal(answer, 'update-failed:' + reason, name);
    assert.equal(rig.ran(), '', `${name}: nothing was started`);
  }
}
