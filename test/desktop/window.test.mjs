// Tavrin.exe under Wine with the stand-in WebView2 runtime hosting the real board: the
// window, hand-over, placement, link watcher, navigation policy, closing, web messages and
// the PDC typed into a stand-in EuroScope window. The plug-in's port is fixed, so the body
// runs in a network namespace of its own (Wine's server and Chromium with it).
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { root, launch, boardFile } from '../../board/test/support/browser.mjs';
import { startRuntimeHost } from '../../platform/webview2/standin/host.mjs';
import { makePrefix, desktopExe, sha256, sleep, until } from './support.mjs';
import { inOwnNamespace, startSim } from '../e2e/sim.mjs';

const self = fileURLToPath(import.meta.url);
const LINK = 'http://127.0.0.1:17852/';
const WS_CAPTION = 0x00C00000;

if (inOwnNamespace(self, 'TAVRIN_DESKTOP_NS', 'the desktop window under Wine, in its own network namespace',
  { timeout: 600000 })) {
  let browser, host, wine, work;
  const shots = join(root, 'build/test-files');

  // Starts Tavrin.exe; with `view` it waits for the board page of this start.
  async function start(args = [], { view = true } = {}) {
    const next = view ? host.nextView() : null;
    const proc = wine.desktop(args, host);
    if (!view) return { proc };
    const v = await Promise.race([next, proc.exited.then(c => { throw new Error('Tavrin.exe ended: ' + c); })]);
    const page = await v.ready;
    await until('the board to load', async () => /Tavrin\.html$|17852\/$|:\d+\/$/.test(page.url())
      && await page.evaluate(() => document.readyState === 'complete').catch(() => false));
    return { proc, view: v, page };
  }
  async function closeAndWait(proc) {
    assert.equal(wine.probe('close'), '');
    return proc.exited;
  }
  const placementFile = () => {
    mkdirSync(wine.dataFolder, { recursive: true });
    return join(wine.dataFolder, 'window.dat');
  };
  function placement(show, [l, t, r, b]) {
    const buf = Buffer.alloc(44);
    [44, 0, show, -1, -1, -1, -1, l, t, r, b].forEach((v, i) => buf.writeInt32LE(v, i * 4));
    return buf;
  }
  const readPlacement = () => {
    const b = readFileSync(placementFile());
    return { size: b.length, length: b.readInt32LE(0), show: b.readInt32LE(8),
      rect: [28, 32, 36, 40].map(o => b.readInt32LE(o)) };
  };
  // Answers the desktop window posted to the board since `from`.
  const answers = (view, from = 0) => view.log.slice(from).filter(l => l[0] === 'post').map(l => l[1]);

  before(async () => {
    assert.ok(existsSync(desktopExe) && existsSync(boardFile), 'build win64 and the board first');
    mkdirSync(shots, { recursive: true });
    browser = await launch();
    host = await startRuntimeHost({ browser });
    wine = makePrefix();
    work = mkdtempSync(join(tmpdir(), 'tavrin-desktop-sim-'));
  });
  // A test that failed half-way leaves no window behind for the next one.
  afterEach(async () => {
    for (let i = 0; i < 3 && wine.info(); i++) {
      wine.probe('dismiss', 'ok');
      wine.runSync(['taskkill', '/f', '/im', 'Tavrin.exe']);
      await sleep(500);
    }
  });
  after(async () => {
    await host?.close();
    await browser?.close();
    wine?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('the shipped program, with the runtime found where Windows keeps it', () => {
    const dist = join(root, 'dist/Tavrin.exe');
    if (existsSync(dist)) assert.equal(sha256(join(wine.drive, 'Tavrin/Tavrin.exe')), sha256(dist));
    const imports = spawnSync('x86_64-w64-mingw32-objdump', ['-p', desktopExe], { encoding: 'utf8' }).stdout
      .split('\n').filter(l => l.includes('DLL Name:')).map(l => l.split(':')[1].trim().toLowerCase());
    const system = ['advapi32.dll', 'bcrypt.dll', 'gdi32.dll', 'kernel32.dll', 'msvcrt.dll', 'ole32.dll', 'shell32.dll',
      'shlwapi.dll', 'user32.dll', 'version.dll', 'winhttp.dll', 'ws2_32.dll'];
    assert.deepEqual(imports.filter(d => !system.includes(d)), [], 'only Windows system DLLs');
  });

  test('a first start shows the board file in a 1600 x 950 window called Tavrin; closing ends on "exit-done"', async () => {
    rmSync(placementFile(), { force: true });
    const { proc, view, page } = await start(['C:\\somewhere\\else.html', 'extra']);
    assert.match(page.url(), /\/Tavrin\/Tavrin\.html$/);
    assert.equal(await page.evaluate(() => window.TAVRIN_DIR), 'C:\\Tavrin');
    assert.equal(await page.evaluate(() => typeof window.chrome.webview.postMessage), 'function');
    assert.deepEqual(view.background, [255, 16, 20, 26]);
    const info = await until('the title', () => { const i = wine.info(); return i?.visible && i; });
    assert.deepEqual([info.title, info.width, info.height, info.zoomed], ['Tavrin', 1600, 950, false]);
    await until('the board drawn in the window', () => view.sent.length && view.log.length, 5000);
    await sleep(2500);  // a frame of the page reaches the window every second
    spawnSync('import', ['-window', 'root', join(shots, 'desktop-first-start.png')], { env: process.env });

    assert.equal(await closeAndWait(proc), 0);
    const exec = view.log.find(l => l[0] === 'exec');
    assert.equal(exec[2], "typeof window.ostrelExit === 'function' && window.ostrelExit() === true");
    assert.equal(view.sent.find(l => l[0] === 'execdone')[3], 'true');
    assert.ok(view.sent.some(l => l[0] === 'message' && l[4] === 'exit-done'), 'the board said goodbye');
    assert.ok(proc.endedAt - exec.at < 2500, 'it ended on "exit-done", before the guard');
    const saved = readPlacement();
    assert.deepEqual([saved.size, saved.length, saved.show], [44, 44, 1]);
  });

  test('placement: restored, maximised, and ignored when broken or off every monitor', async () => {
    const cases = [
      ['normal', placement(1, [120, 90, 1120, 790]), i => [i.left, i.top, i.width, i.height, i.zoomed], [120, 90, 1000, 700, false]],
      ['maximised', placement(3, [120, 90, 1120, 790]), i => [i.zoomed], [true]],
      ['off every monitor', placement(1, [5000, 5000, 6000, 5700]), i => [i.width, i.height, i.left < 1920], [1600, 950, true]],
      ['short file', placement(1, [120, 90, 1120, 790]).subarray(0, 43), i => [i.width, i.height], [1600, 950]],
      ['wrong length field', Buffer.concat([Buffer.from([40, 0, 0, 0]), placement(1, [120, 90, 1120, 790]).subarray(4)]),
        i => [i.width, i.height], [1600, 950]],
    ];
    for (const [name, bytes, pick, want] of cases) {
      writeFileSync(placementFile(), bytes);
      const { proc } = await start();
      const info = await until('the window', () => { const i = wine.info(); return i?.visible && i; });
      assert.deepEqual(pick(info), want, name);
      assert.equal(await closeAndWait(proc), 0);
    }
    // Maximised and minimised windows are saved as maximised and normal.
    for (const [how, show] of [['maximize', 3], ['minimize', 1]]) {
      const { proc } = await start();
      wine.probe(how);
      await sleep(500);
      assert.equal(await closeAndWait(proc), 0);
      assert.equal(readPlacement().show, show, how);
    }
  });

  test('a second start hands its address over and ends with 0; the title follows the served board', async () => {
    const served = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(readFileSync(boardFile));
    });
    await new Promise(r => served.listen(0, '127.0.0.1', r));
    const address = `http://127.0.0.1:${served.address().port}/`;
    try {
      const { proc, page } = await start();
      // The same board again: the first window only comes forward, restored when minimised.
      wine.probe('minimize');
      await until('minimised', () => wine.info()?.iconic);
      const same = wine.desktop([], host);
      assert.equal(await same.exited, 0);
      await until('restored', () => !wine.info()?.iconic);
      assert.match(page.url(), /Tavrin\.html$/);
      const second = wine.desktop([address, 'ignored'], host);
      assert.equal(await second.exited, 0);
      await until('the handed-over board', () => page.url() === address);
      await until('the link title', () => wine.info()?.title === 'Tavrin  -  EuroScope link');
      // Other hand-over ids only bring the window forward.
      assert.equal(wine.probe('copydata', '0x1234', 'file:///C:/x.html'), '1');
      await sleep(300);
      assert.equal(page.url(), address);
      assert.equal(await closeAndWait(proc), 0);
    } finally {
      served.close();
    }
  });

  test('web messages: only the board\'s own strings count; other sites open in the recorded browser', async () => {
    const { proc, view, page } = await start();
    const from = view.log.length;
    await page.evaluate(() => {
      for (const m of ['hello', 'PDC-SEND', 'pdc-send ', { text: 'pdc-send' }, 7, 'exit-done']) window.chrome.webview.postMessage(m);
    });
    // A message the runtime reports from another address is dropped.
    view.take(['message', 'https://example.com/', '"pdc-send"', '1', 'pdc-send']);
    await page.evaluate(() => {
      window.chrome.webview.postMessage('update-install:');
      window.chrome.webview.postMessage('pdc-send');
    });
    await until('two answers', () => answers(view, from).length >= 2);
    await sleep(500);
    assert.deepEqual(answers(view, from), ['update-failed:no live-board password', 'pdc-failed:EuroScope window not found']);
    const got = await page.evaluate(() => new Promise(resolve => {
      window.chrome.webview.addEventListener('message', e => resolve(e.data), { once: true });
      window.chrome.webview.postMessage('pdc-send');
    }));
    assert.equal(got, 'pdc-failed:EuroScope window not found');
    assert.ok(wine.info(), 'exit-done while not closing changed nothing');

    const board = page.url();
    await page.evaluate(() => { location.href = 'https://example.com/docs?q=1'; });
    await until('the browser to open', () => wine.openedUrls().includes('https://example.com/docs?q=1'));
    assert.equal(page.url(), board, 'the board stays');
    assert.equal(await closeAndWait(proc), 0);
  });

  test('F11 toggles full screen on key-down only; closing full screen saves the placement from before', async () => {
    writeFileSync(placementFile(), placement(1, [100, 100, 1300, 900]));
    const { proc } = await start();
    await until('the window', () => wine.info()?.visible);
    const key = kind => { wine.probe('key', '122', kind); };
    key('up');
    key('sysdown');
    assert.ok(wine.info().style & WS_CAPTION, 'key-up and Alt+F11 do not toggle');
    key('down');
    const full = await until('full screen', () => { const i = wine.info(); return !(i.style & WS_CAPTION) && i; });
    assert.deepEqual([full.left, full.top, full.width, full.height], [0, 0, 1920, 1080]);
    assert.equal(await closeAndWait(proc), 0);
    assert.deepEqual(readPlacement().rect, [100, 100, 1300, 900]);
  });

  test('the board\'s own full-screen request is followed both ways', async () => {
    const { proc, page } = await start();
    await page.evaluate(() => {
      const b = document.createElement('button');
      b.id = 'full-check';
      b.textContent = 'full';
      b.style.cssText = 'position:fixed;left:0;top:0;z-index:99999';
      b.onclick = () => document.documentElement.requestFullscreen();
      document.body.appendChild(b);
    });
    await page.click('#full-check');
    await until('full screen', () => !(wine.info().style & WS_CAPTION));
    await page.evaluate(() => document.exitFullscreen());
    await until('a frame again', () => wine.info().style & WS_CAPTION);
    assert.equal(await closeAndWait(proc), 0);
  });

  test('a served board that does not load: the box, then the board file', async () => {
    const { proc, page } = await start();
    assert.equal(await wine.desktop(['http://127.0.0.1:9/'], host).exited, 0);
    const text = await until('the box', () => { const t = wine.probe('dismiss', 'ok'); return t !== 'none' && t; });
    assert.equal(text, 'The EuroScope link is not answering. Opening the board without EuroScope.~~Type .tavrin in EuroScope to link it again.');
    await until('the board file', () => /Tavrin\.html$/.test(page.url()));
    await until('the plain title', () => wine.info()?.title === 'Tavrin');
    assert.equal(await closeAndWait(proc), 0);
  });

  test('a runtime that fails, and no runtime at all, are told in their boxes', async () => {
    // The runtime is there but cannot start its browser: the window stays, empty.
    const failing = wine.start(['C:\\Tavrin\\Tavrin.exe']);
    let text = await until('the failure box', () => { const t = wine.probe('dismiss', 'ok'); return t !== 'none' && t; });
    assert.equal(text, 'The board window could not start (WebView2 failed).');
    await sleep(300);
    assert.ok(wine.info()?.visible, 'the empty window stays');
    assert.equal(await closeAndWait(failing), 0);

    const dll = join(wine.drive, 'Program Files (x86)/Microsoft/EdgeWebView/Application');
    const aside = dll + '.aside';
    spawnSync('mv', [dll, aside]);
    try {
      const none = wine.desktop([], host);
      text = await until('the runtime box', () => { const t = wine.probe('dismiss', 'no'); return t !== 'none' && t; });
      assert.equal(text, 'Tavrin needs the Microsoft Edge WebView2 Runtime, which is part of Windows 11.~~Open the download page now?');
      assert.equal(await none.exited, 0);
      assert.deepEqual(wine.openedUrls().filter(u => u.includes('microsoft')), [], 'No opens nothing');
    } finally {
      spawnSync('mv', [aside, dll]);
    }
  });

  test('a board that does not answer is closed by the 3 s guard; one without ostrelExit at once', async () => {
    for (const [name, script, atLeast, below] of [
      ['silent', 'window.ostrelExit = () => true', 2500, 8000],
      ['no function', 'delete window.ostrelExit', 0, 2500],
    ]) {
      const { proc, view, page } = await start();
      await page.evaluate(script);
      assert.equal(await closeAndWait(proc), 0, name);
      const took = proc.endedAt - view.log.find(l => l[0] === 'exec').at;
      assert.ok(took >= atLeast && took < below, `${name}: closed after ${took} ms`);
    }
  });

  test('a second start while the first waits for its board takes over once it has gone', async () => {
    const { proc, page } = await start();
    await page.evaluate('window.ostrelExit = () => true');
    const next = host.nextView();
    assert.equal(wine.probe('close'), '');
    await sleep(300);
    const second = wine.desktop([], host);
    assert.equal(await proc.exited, 0, 'the first ended after its guard');
    const view = await Promise.race([next, second.exited.then(c => { throw new Error('second start ended: ' + c); })]);
    await view.ready;
    await until('the new window', () => wine.info()?.visible);
    assert.equal(await closeAndWait(second), 0);
  });

  test('without a board nor a link the box says so and the exit code is 1', async () => {
    const html = join(wine.drive, 'Tavrin/Tavrin.html');
    const keep = readFileSync(html);
    rmSync(html);
    try {
      const { proc } = await start([], { view: false });
      // While the box is up the first start holds the mutex but has no window: a second start
      // looks for one 20 times and ends with 0, showing nothing.
      await sleep(1500);
      const second = wine.desktop([], host);
      assert.equal(await second.exited, 0);
      const text = await until('the box', () => { const t = wine.probe('dismiss', 'ok'); return t !== 'none' && t; });
      assert.equal(text, '"Tavrin.html" was not found next to this program. Keep them in the same folder.');
      assert.equal(await proc.exited, 1);
    } finally {
      writeFileSync(html, keep);
    }
  });

  test('on a layout where "." needs Shift nothing of .pdc is typed and the board hears why', async () => {
    const record = join(work, 'euroscope-fr.txt');
    spawnSync('setxkbmap', ['fr'], { env: process.env });
    try {
      const es = wine.start(['C:\\tavrin-test\\EuroScope.exe', '--record', 'Z:' + record.replaceAll('/', '\\')]);
      await until('EuroScope', () => existsSync(record) && readFileSync(record, 'utf8').includes('ready'));
      const { proc, page } = await start();
      const answer = await page.evaluate(() => new Promise(resolve => {
        window.chrome.webview.addEventListener('message', e => resolve(e.data), { once: true });
        window.chrome.webview.postMessage('pdc-send');
      }));
      assert.equal(answer, 'pdc-failed:keyboard layout has no plain key for .pdc');
      const chars = readFileSync(record, 'utf8').split('\n').filter(l => l.startsWith('char: ')).map(l => Number(l.slice(6)));
      assert.equal(chars.filter(c => c === 8).length, 120, 'the command line was cleared first');
      assert.deepEqual(chars.filter(c => c !== 8), [], 'no character of .pdc was typed');
      es.kill();
      assert.equal(await closeAndWait(proc), 0);
    } finally {
      spawnSync('setxkbmap', ['us'], { env: process.env });
    }
  });

  test('when EuroScope does not come to the front nothing is typed and the board hears why', async () => {
    const record = join(work, 'euroscope-away.txt');
    const es = wine.start(['C:\\tavrin-test\\EuroScope.exe', '--record', 'Z:' + record.replaceAll('/', '\\'),
      '--elsewhere', '1']);
    await until('EuroScope', () => existsSync(record) && readFileSync(record, 'utf8').includes('ready'));
    const { proc, page } = await start();
    const answer = await page.evaluate(() => new Promise(resolve => {
      window.chrome.webview.addEventListener('message', e => resolve(e.data), { once: true });
      window.chrome.webview.postMessage('pdc-send');
    }));
    assert.equal(answer, 'pdc-failed:Windows would not bring EuroScope to the front');
    assert.ok(!readFileSync(record, 'utf8').includes('char: '), 'no key reached EuroScope');
    es.kill();
    assert.equal(await closeAndWait(proc), 0);
  });

  test('the link watcher moves to the served board; the PDC is typed into EuroScope and the board says so', async () => {
    // The plug-in serves the board built with the PDC handle from its own folder.
    const folder = join(work, 'plugin');
    mkdirSync(folder, { recursive: true });
    copyFileSync(join(root, 'build/host/plugin/libTavrin.so'), join(folder, 'libTavrin.so'));
    const { buildBoard } = await import('../../board/build.mjs');
    const { settingsPath } = await import('../../tools/settings.mjs');
    await buildBoard({ settingsFile: settingsPath(), out: join(folder, 'Tavrin.html'), entry: join(root, 'test/desktop/pdc-entry.mjs') });

    const { proc, view, page } = await start();
    assert.equal(wine.info().title, 'Tavrin');
    const { proc: sim, control: controlUrl } = await startSim('test/e2e/link-scenario.json',
      { plugin: join(folder, 'libTavrin.so'), clock: false });
    const control = Number(new URL(controlUrl).port);
    try {
      await until('the served board', () => page.url() === LINK, 15000);
      await until('the link title', () => wine.info()?.title === 'Tavrin  -  EuroScope link');
      const toLink = () => view.log.filter(l => l[0] === 'navigate' && l[2] === LINK).length;

      const check = fn => page.evaluate(fn);
      await until('JZA101 linked', () => check(() => window.__desktopCheck?.state.strips.some(s => s.d.cs === 'JZA101' && s.es)), 20000);
      const givePdc = () => check(async () => {
        const c = window.__desktopCheck;
        const strip = c.state.strips.find(s => s.d.cs === 'JZA101');
        const id = await c.sendCommand(strip, 'pdc', '.msg $aircraft PDC 007 CLRD TO $arr VIA $sid SQUAWK $squawk');
        await new Promise(r => setTimeout(r, 2500));  // the plug-in loads the alias at its next timer call
        const answer = await c.typePdcInEuroScope('007', 'JZA101');
        return { id, answer, said: c.said.at(-1) };
      });

      // No EuroScope yet: the reason reaches the board.
      let r = await givePdc();
      assert.ok(r.id > 0);
      assert.equal(r.answer, 'pdc-failed:EuroScope window not found');
      assert.deepEqual(r.said, { text: 'PDC 007 for JZA101 is ready but was not sent (EuroScope window not found). '
        + 'In EuroScope type .pdc and press Enter.', err: true });

      const record = join(work, 'euroscope.txt');
      const es = wine.start(['C:\\tavrin-test\\EuroScope.exe', '--record', 'Z:' + record.replaceAll('/', '\\'),
        '--console', String(control), '--text', 'half typed']);
      await until('EuroScope', () => existsSync(record) && readFileSync(record, 'utf8').includes('ready'));
      r = await givePdc();
      assert.equal(r.answer, 'pdc-sent');
      assert.deepEqual(r.said, { text: 'PDC 007 sent to JZA101.', err: false });
      const typed = readFileSync(record, 'utf8');
      assert.match(typed, /^line: \.pdc $/m, 'the old command line was cleared and .pdc typed');
      const state = await (await fetch(`http://127.0.0.1:${control}/state`)).json();
      assert.deepEqual(state.sent.map(m => [m.to, m.text]), [['JZA101', 'PDC 007 CLRD TO CYXE VIA KARIS3 SQUAWK '
        + state.flights.find(f => f.callsign === 'JZA101').squawk]], typed + JSON.stringify(state.aliases));
      es.kill();
      assert.equal(toLink(), 1, 'a link that stays up brings no further navigation');
      assert.equal(await closeAndWait(proc), 0);
    } finally {
      sim.kill('SIGTERM');
    }
  });
}
