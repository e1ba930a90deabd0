// The browser side of the stand-in WebView2 runtime: the runtime DLL inside the Windows
// program connects here over loopback (TAVRIN_WEBVIEW2_HOST=127.0.0.1:PORT) and each
// connection becomes one Chromium page driven by Playwright. The page gets
// window.chrome.webview (postMessage and "message" events); navigation, start-up scripts,
// scripts, web messages, the title and full screen travel as tab-separated lines.
import net from 'node:net';
import { EventEmitter } from 'node:events';

const escape = s => String(s).replace(/[\\\t\n\r]/g, c => ({ '\\': '\\\\', '\t': '\\t', '\n': '\\n', '\r': '\\r' })[c]);
const unescape = s => s.replace(/\\(.)/g, (_, c) => ({ t: '\t', n: '\n', r: '\r' })[c] ?? c);

// What WebView2 gives every document before its own scripts.
const PAGE_SCRIPT = `(() => {
  const target = new EventTarget();
  const webview = {
    postMessage(m) {
      const json = JSON.stringify(m === undefined ? null : m);
      window.__tavrinPost(json === undefined ? 'null' : json, typeof m === 'string');
    },
    addEventListener: (t, f, o) => target.addEventListener(t, f, o),
    removeEventListener: (t, f, o) => target.removeEventListener(t, f, o),
  };
  Object.defineProperty(window, '__tavrinDeliver', { value: data => target.dispatchEvent(new MessageEvent('message', { data })) });
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
  let last = null;
  const tell = () => { if (document.title !== last) { last = document.title; window.__tavrinTitle(last); } };
  document.addEventListener('DOMContentLoaded', () => {
    tell();
    new MutationObserver(tell).observe(document.documentElement, { subtree: true, childList: true, characterData: true });
  });
  document.addEventListener('fullscreenchange', () => window.__tavrinFullscreen(!!document.fullscreenElement));
})();`;

// Web error statuses of WebView2 for Chromium's network errors.
function errorStatus(message) {
  if (/ERR_ABORTED/.test(message)) return 14;
  if (/ERR_CONNECTION_REFUSED|ERR_ADDRESS_UNREACHABLE/.test(message)) return 12;
  if (/ERR_CONNECTION_RESET/.test(message)) return 10;
  if (/ERR_NAME_NOT_RESOLVED/.test(message)) return 13;
  return 0;
}

// One view: the page of one CreateCoreWebView2Controller.
class View extends EventEmitter {
  constructor(socket, browser, viewport) {
    super();
    this.socket = socket;
    this.browser = browser;
    this.viewport = viewport;
    this.page = null;
    this.log = [];          // every line from the runtime, as arrays
    this.sent = [];         // every line to it
    this.keys = [];         // [kind, virtual key, handled] of keys that reached the view
    this.background = null; // [A, R, G, B]
    this.closed = false;
    this.decisions = new Map();
    this.navigations = 0;
    this.expected = null;
    this.pendingNav = null;
    this.queue = Promise.resolve();
    let buffer = '';
    socket.setEncoding('utf8');
    socket.on('data', d => {
      buffer += d;
      let end;
      while ((end = buffer.indexOf('\n')) >= 0) {
        const fields = buffer.slice(0, end).split('\t').map(unescape);
        buffer = buffer.slice(end + 1);
        this.take(fields);
      }
    });
    socket.on('close', () => this.finish('gone'));
    socket.on('error', () => {});
    this.ready = new Promise(r => this.once('page', r));
  }

  send(...fields) {
    if (fields[0] !== 'frame') this.sent.push(fields);
    if (!this.socket.destroyed) this.socket.write(fields.map(escape).join('\t') + '\n');
  }

  take(fields) {
    fields.at = Date.now();
    this.log.push(fields);
    this.emit('line', fields);
    const [verb, ...rest] = fields;
    if (verb === 'decide') return this.decisions.get(rest[0])?.(rest[1] === '1');
    if (verb === 'key') return this.keys.push(rest);
    if (verb === 'background') return (this.background = rest.map(Number));
    this.queue = this.queue.then(() => this.run(verb, rest)).catch(e => this.emit('fault', e));
  }

  async run(verb, a) {
    if (verb === 'open') return this.open();
    if (!this.page || this.closed) return;
    const page = this.page;
    if (verb === 'script') return page.addInitScript({ content: a[1] });
    if (verb === 'navigate') return this.navigate(a[0], a[1]);
    if (verb === 'exec') {
      let ok = '1', json = 'null';
      try {
        json = await page.evaluate(js => {
          const v = (0, eval)(js);
          return JSON.stringify(v === undefined ? null : v) ?? 'null';
        }, a[1]);
      } catch {
        ok = '0';
      }
      return this.send('execdone', a[0], ok, json);
    }
    if (verb === 'post') return page.evaluate(t => window.__tavrinDeliver?.(t), a[0]).catch(() => {});
    if (verb === 'postjson') return page.evaluate(j => window.__tavrinDeliver?.(JSON.parse(j)), a[0]).catch(() => {});
    if (verb === 'bounds') {
      const [width, height] = a.map(Number);
      if (width > 0 && height > 0) await page.setViewportSize({ width, height });
      return;
    }
    if (verb === 'close') return this.finish('closed');
  }

  async open() {
    this.context = await this.browser.newContext({ viewport: this.viewport });
    const page = await this.context.newPage();
    page.on('pageerror', e => this.emit('pageerror', e));
    await page.exposeBinding('__tavrinPost', (source, json, isString) => {
      if (source.frame !== page.mainFrame()) return;
      this.send('message', source.frame.url(), json, isString ? '1' : '0', isString ? JSON.parse(json) : '');
    });
    await page.exposeBinding('__tavrinTitle', (source, title) => this.send('title', title));
    await page.exposeBinding('__tavrinFullscreen', (source, on) => this.send('fullscreen', on ? '1' : '0'));
    await page.addInitScript({ content: PAGE_SCRIPT });
    // Navigations the page starts itself ask the program first, as WebView2's do.
    await page.route('**/*', async route => {
      const req = route.request();
      if (!req.isNavigationRequest() || req.frame() !== page.mainFrame()) return route.continue();
      if (this.expected === req.url()) {
        this.expected = null;
        return route.continue();
      }
      const id = String(++this.navigations);
      const cancel = await new Promise(resolve => {
        this.decisions.set(id, resolve);
        this.send('navstart', id, req.url());
      });
      this.decisions.delete(id);
      if (cancel) return route.abort('aborted');
      this.pendingNav = id;
      return route.continue();
    });
    page.on('load', () => {
      if (!this.pendingNav) return;
      this.send('navdone', this.pendingNav, '1', '0', page.url());
      this.pendingNav = null;
    });
    this.page = page;
    // What the page shows, drawn in the program's window now and then.
    this.frames = setInterval(() => this.frame(), 1000);
    this.emit('page', page);
  }

  async frame() {
    if (this.closed || this.drawing || !this.page) return;
    this.drawing = true;
    try {
      const png = await this.page.screenshot({ type: 'png', timeout: 2000 });
      this.send('frame', png.toString('base64'));
    } catch {}
    this.drawing = false;
  }

  async navigate(id, url) {
    this.expected = url;
    try {
      await this.page.goto(url, { waitUntil: 'load' });
      this.send('navdone', id, '1', '0', this.page.url());
    } catch (e) {
      this.expected = null;
      if (!this.closed) this.send('navdone', id, '0', String(errorStatus(e.message)), url);
    }
  }

  async finish(why) {
    if (this.closed) return;
    this.closed = true;
    clearInterval(this.frames);
    for (const resolve of this.decisions.values()) resolve(true);
    await this.context?.close().catch(() => {});
    this.socket.destroy();
    this.emit('closed', why);
  }
}

// Starts the helper on an ephemeral loopback port.
export async function startRuntimeHost({ browser, viewport = { width: 1584, height: 911 } }) {
  const events = new EventEmitter();
  const views = [];
  const server = net.createServer(socket => {
    const view = new View(socket, browser, viewport);
    views.push(view);
    events.emit('view', view);
  });
  await new Promise((resolve, reject) => server.listen(0, '127.0.0.1', resolve).on('error', reject));
  return {
    address: `127.0.0.1:${server.address().port}`,
    events,
    views,
    nextView: () => new Promise(resolve => events.once('view', resolve)),
    close: async () => {
      for (const v of views) await v.finish('host closed');
      await new Promise(r => server.close(r));
    },
  };
}

// Run by hand: node host.mjs [port] — prints the address for TAVRIN_WEBVIEW2_HOST.
if (import.meta.url === `file://${process.argv[1]}`) {
  const { launch } = await import('../../../board/test/support/browser.mjs');
  const browser = await launch();
  const host = await startRuntimeHost({ browser });
  console.log(`TAVRIN_WEBVIEW2_HOST=${host.address}`);
  host.events.on('view', v => v.on('line', l => console.log('<', l.join(' | '))));
}
