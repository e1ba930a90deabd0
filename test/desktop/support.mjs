// The desktop window under Wine with the stand-in WebView2 runtime: a prefix of its own with
// the runtime installed where the real one is looked up, the shipped Tavrin.exe and the
// board in an install folder, the system browser recorded, and helpers to drive it all.
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, boardFile } from '../../board/test/support/browser.mjs';

export const win64 = join(root, 'build/win64');
export const desktopExe = join(win64, 'desktop/Tavrin.exe');
const standinDll = join(win64, 'platform/webview2/EmbeddedBrowserWebView.dll');
const tools = join(win64, 'test/desktop');
export const RUNTIME_VERSION = '120.0.2210.91';
const CLIENT = 'Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';

export const sha256 = file => createHash('sha256').update(readFileSync(file)).digest('hex');

// A fresh prefix copied from the run's booted one, with the runtime and the suite installed.
export function makePrefix({ board = true } = {}) {
  for (const f of [desktopExe, standinDll, join(tools, 'window-probe.exe'), join(tools, 'EuroScope.exe')])
    if (!existsSync(f)) throw new Error(`build the 64-bit Windows targets first (missing ${f})`);
  const base = process.env.TAVRIN_WINEPREFIX ?? join(root, 'build/wine/prefix');
  if (!existsSync(join(base, 'system.reg'))) {
    spawnSync(join(root, 'tools/wine-run.sh'), ['cmd', '/c', 'exit'], { env: { ...process.env, TAVRIN_WINEPREFIX: base } });
  }
  const work = mkdtempSync(join(tmpdir(), 'tavrin-desktop-'));
  const prefix = join(work, 'prefix');
  cpSync(base, prefix, { recursive: true, verbatimSymlinks: true });
  const c = join(prefix, 'drive_c');
  const runtime = join(c, 'Program Files (x86)/Microsoft/EdgeWebView/Application', RUNTIME_VERSION, 'EBWebView/x64');
  mkdirSync(runtime, { recursive: true });
  cpSync(standinDll, join(runtime, 'EmbeddedBrowserWebView.dll'));
  mkdirSync(join(c, 'Tavrin'), { recursive: true });
  cpSync(desktopExe, join(c, 'Tavrin/Tavrin.exe'));
  if (board) cpSync(boardFile, join(c, 'Tavrin/Tavrin.html'));
  mkdirSync(join(c, 'tavrin-test'), { recursive: true });
  for (const t of ['window-probe.exe', 'EuroScope.exe']) cpSync(join(tools, t), join(c, 'tavrin-test', t));
  const w = new Wine(work, prefix);
  // The machine-wide runtime key in the 64-bit view, where a 64-bit loader reads it.
  const r = w.runSync(['reg', 'add', 'HKLM\\SOFTWARE\\WOW6432Node\\' + CLIENT, '/v', 'pv', '/d', RUNTIME_VERSION, '/f', '/reg:64']);
  if (r.status !== 0) throw new Error('reg add failed: ' + r.stdout + r.stderr);
  // Wine hands what the shell opens to the desktop's xdg-open: this one records it.
  mkdirSync(join(work, 'bin'));
  writeFileSync(join(work, 'bin/xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${w.opened}'\n`, { mode: 0o755 });
  return w;
}

export class Wine {
  constructor(work, prefix) {
    this.work = work;
    this.prefix = prefix;
    this.opened = join(work, 'opened.txt');
    this.env = {
      ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=',
      PATH: `${join(work, 'bin')}:${process.env.PATH}`,
    };
  }
  get drive() { return join(this.prefix, 'drive_c'); }
  // The user's data folder of the desktop window.
  get dataFolder() {
    const users = join(this.drive, 'users');
    const user = spawnSync('ls', [users], { encoding: 'utf8' }).stdout.split('\n').find(u => u && u !== 'Public');
    return join(users, user, 'AppData/Local/Tavrin');
  }
  runSync(args, env = {}) {
    return spawnSync('timeout', ['60', 'wine', ...args], { env: { ...this.env, ...env }, encoding: 'utf8' });
  }
  start(args, env = {}) {
    const p = spawn('wine', args, { env: { ...this.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    p.exited = new Promise(resolve => p.on('exit', code => { p.endedAt = Date.now(); resolve(code); }));
    return p;
  }
  // Tavrin.exe as the plug-in or a user starts it, talking to `host`.
  desktop(args = [], host) {
    return this.start(['C:\\Tavrin\\Tavrin.exe', ...args], host ? { TAVRIN_WEBVIEW2_HOST: host.address } : {});
  }
  probe(...args) {
    return this.runSync(['C:\\tavrin-test\\window-probe.exe', ...args]).stdout.trim();
  }
  // title, rectangle, visible / minimised / maximised, style of the desktop window.
  info() {
    const line = this.probe('info');
    if (line === 'none' || !line) return null;
    const [title, rect, flags, style] = line.split('|');
    const [left, top, right, bottom] = rect.split(',').map(Number);
    const [visible, iconic, zoomed] = flags.split(' ').map(f => f === '1');
    return { title, left, top, right, bottom, width: right - left, height: bottom - top, visible, iconic, zoomed, style: Number(style) };
  }
  openedUrls() {
    return existsSync(this.opened) ? readFileSync(this.opened, 'utf8').split('\n').filter(Boolean) : [];
  }
  stop() {
    spawnSync('wineserver', ['-k'], { env: this.env });
    rmSync(this.work, { recursive: true, force: true });
  }
}

export const sleep = ms => new Promise(r => setTimeout(r, ms));

export async function until(what, check, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await check();
    if (v) return v;
    await sleep(200);
  }
  throw new Error('timed out waiting for ' + what);
}
