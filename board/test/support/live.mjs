// The live board in browser tests: the relay started as a program (the one place that
// names it), boards built for a server's address, and a scripted stand-in server.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { before, after } from 'node:test';
import { root, launch } from './browser.mjs';
import { relayBinary } from '../../../relay/launch.mjs';

// The relay program and its arguments before [--settings FILE] [--data DIR] [--port N].
const relayCommand = () => [relayBinary()];

export const LIVE_KEY = 'k3y9room0pass7xz';
export const SECRET = 'q3Vx8Zr0Lm_T5aYc-N2bKd7Wf1Gh4Js6Pe9Ui0Oo3Rt';
export const SALT = 'tavrin-live-salt!';

const dirs = [];
function tempDir() {
  const d = mkdtempSync(join(tmpdir(), 'tavrin-live-'));
  dirs.push(d);
  return d;
}
export function cleanUp() {
  for (const d of dirs.splice(0)) rmSync(d, { recursive: true, force: true });
}

export function writeSettings(dir, url, secret = SECRET, extra = {}) {
  const point = Buffer.alloc(65, 7);
  point[0] = 4;
  const path = join(dir, 'settings.json');
  writeFileSync(path, JSON.stringify({
    LIVE_URL: url, LIVE_KEY, SYNC_SECRET: secret, SYNC_SALT: SALT, UPDATE_PUBLIC_KEY: point.toString('base64'),
    UPDATE_SERVER: url, VATSIM_DATA_URL: 'http://127.0.0.1:1', METAR_URL: 'http://127.0.0.1:1', ...extra,
  }));
  return path;
}

// The relay on an ephemeral port (or `port`) with a store of its own (or `data`, to restart
// on one); `extra`: settings of the relay's own.
export function startRelay({ data, port = 0, extra = {} } = {}) {
  const dir = tempDir();
  const settings = writeSettings(dir, 'http://127.0.0.1:1', SECRET, extra);
  const store = data ?? join(dir, 'data');
  const [program, ...args] = relayCommand();
  const child = spawn(program, [...args, '--settings', settings, '--data', store, '--port', String(port)],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  return new Promise((ok, fail) => {
    const seen = d => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) ok({ url: m[1], data: store, stop: () => stopChild(child), output: () => out });
    };
    child.stdout.on('data', seen);
    child.stderr.on('data', seen);
    child.on('exit', code => fail(new Error(`relay exited (${code}): ${out}`)));
  });
}

function stopChild(child) {
  if (child.exitCode !== null) return Promise.resolve();
  return new Promise(ok => {
    child.on('exit', ok);
    child.kill('SIGTERM');
  });
}

// The board with the test probe, built for one server address (and sealing secret).
const built = new Map();
export function liveBoard(url, { secret = SECRET } = {}) {
  const id = `${url}|${secret}`;
  if (!built.has(id)) {
    const dir = tempDir();
    const out = join(dir, 'Tavrin.html');
    built.set(id, import('../../build.mjs').then(b => b.buildBoard({
      settingsFile: writeSettings(dir, url, secret), out, entry: join(root, 'board', 'test', 'support', 'probe-entry.mjs'),
    })).then(() => pathToFileURL(out).href));
  }
  return built.get(id);
}

// A stand-in server: every POST /sync is recorded and answered by `reply(body, n)`, which
// gives { status, body, delay } (body an object is sent as JSON). CORS as the relay's.
export function fakeServer(reply) {
  const requests = [];
  const waiters = [];
  const server = createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'POST, OPTIONS',
      'Access-Control-Allow-Headers': 'Content-Type, X-Room-Key, X-Pass' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      return res.end();
    }
    let text = '';
    req.on('data', d => { text += d; });
    req.on('end', async () => {
      let body = null;
      try {
        body = JSON.parse(text);
      } catch {}
      const entry = { body, headers: req.headers, at: Date.now() };
      requests.push(entry);
      for (const w of waiters.splice(0)) w();
      const r = (await reply(body, requests.length - 1, entry)) ?? {};
      if (r.delay) await new Promise(ok => setTimeout(ok, r.delay));
      const json = typeof r.body !== 'string';
      const out = json ? JSON.stringify(r.body ?? {}) : r.body;
      res.writeHead(r.status ?? 200, { ...cors, 'Content-Type': json ? 'application/json' : 'text/plain' });
      res.end(out);
    });
  });
  return new Promise(ok => server.listen(0, '127.0.0.1', () => ok({
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    // Waits until `n` requests (of those `which` picks) have come, in real time; gives the n-th.
    async count(n, which = () => true, timeout = 10000) {
      const end = Date.now() + timeout;
      let got;
      while ((got = requests.filter(which)).length < n) {
        if (Date.now() > end) throw new Error(`${got.length} of ${n} requests came`);
        await new Promise(w => { waiters.push(w); setTimeout(w, 50); });
      }
      return got[n - 1];
    },
    close: () => new Promise(done => { server.closeAllConnections(); server.close(done); }),
  })));
}

// A sync reply with the usual members.
export function syncReply({ epoch = 'e1', rev = 1, changes = [], peers = ['CYWG_TWR'], empty = false, wait } = {}) {
  const r = { epoch, rev, changes, peers, empty };
  if (wait !== undefined) r.wait = wait;
  return r;
}

// A board page in a context (storage) of its own; `clock`: the page's timers run only when
// the test moves its clock on.
export async function openLive(browser, url, { init, initArg, clock = false, viewport = { width: 1600, height: 900 } } = {}) {
  const context = await browser.newContext({ viewport });
  if (clock) await context.clock.install({ time: new Date('2026-12-19T10:00:00Z') });
  if (init) await context.addInitScript(init, initArg);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => !!window.__probe);
  // Past the connection screen as a board opened from a file is (the live board starts there).
  await page.evaluate(() => document.querySelector('#gate [data-gate="free"]')?.click());
  if (clock) await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  return { context, page, errors };
}

// A board linked to EuroScope as the live board sees it, emptied, connected and on.
export async function linkedLive(browser, url) {
  const b = await openLive(browser, url);
  await b.page.evaluate(() => {
    const p = window.__probe;
    p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
    p.state.strips.length = 0;
    p.state.closed.length = 0;
    p.save();
    p.render();
    p.live.syncConnect(p.live.sync.url, p.live.sync.key, '');
  });
  await b.page.waitForFunction(() => window.__probe.live.sync.state === 'on', null, { polling: 20 });
  return b;
}

// One browser and one relay for the tests of a file, started before them and stopped after:
// fills and gives {browser, relay, url} (the board built for that relay).
export function liveSuite() {
  const ctx = {};
  before(async () => {
    ctx.browser = await launch();
    ctx.relay = await startRelay();
    ctx.url = await liveBoard(ctx.relay.url);
  });
  after(async () => {
    await ctx.browser?.close();
    await ctx.relay?.stop();
    cleanUp();
  });
  return ctx;
}
