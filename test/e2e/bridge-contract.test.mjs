// The bridge's contract: a snapshot from the plug-in in the native simulator, with every member
// filled, is read member by member by the board's link; a snapshot of another version is refused.
// The plug-in binds its fixed port, so the test body runs in a network namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { inOwnNamespace, startSim } from './sim.mjs';

const bridge = 'http://127.0.0.1:17852';

// Every member path of a JSON value: "flights[].cs", "procs[][0]".
function written(value, path = '', out = new Set()) {
  if (Array.isArray(value)) {
    for (const v of value) written(v, path + '[]', out);
    if (value.length && !Array.isArray(value[0]) && typeof value[0] !== 'object') {
      value.forEach((_, i) => out.add(`${path}[${i}]`));
    }
  } else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) {
      const p = path ? `${path}.${k}` : k;
      out.add(p);
      written(v, p, out);
    }
  }
  return out;
}

// The same value behind proxies that note every member path read.
function recording(value, read, path = '') {
  if (!value || typeof value !== 'object') return value;
  const list = Array.isArray(value);
  return new Proxy(value, {
    get(target, key) {
      const v = target[key];
      if (typeof key !== 'string') return v;
      if (list && /^\d+$/.test(key)) {
        if (v && typeof v === 'object') return recording(v, read, path + '[]');
        read.add(`${path}[${key}]`);
        return v;
      }
      if (!Object.hasOwn(target, key)) return v;
      const p = path ? `${path}.${key}` : key;
      read.add(p);
      return recording(v, read, p);
    },
  });
}

// A member is filled when some instance of it holds something other than its start value.
function unfilled(snapshot) {
  const seen = new Map();
  const walk = (value, path) => {
    if (Array.isArray(value)) return value.forEach((v, i) => walk(v, Array.isArray(value[0]) || typeof v !== 'object'
      ? `${path}[${i}]` : path + '[]'));
    if (value && typeof value === 'object') {
      return Object.entries(value).forEach(([k, v]) => walk(v, path ? `${path}.${k}` : k));
    }
    seen.set(path, (seen.get(path) ?? false) || (value !== '' && value !== 0 && value !== false && value !== null));
  };
  walk(snapshot, '');
  return [...seen].filter(([, filled]) => !filled).map(([p]) => p.replace(/\[\d+\]\[/g, '[]['));
}

if (inOwnNamespace(fileURLToPath(import.meta.url), 'TAVRIN_CONTRACT_NS',
  'the bridge contract against the simulator, in its own network namespace')) {
  let proc, control, token, snapshot;
  const call = async (method, path, body) =>
    (await fetch(control + path, { method, body: body ? JSON.stringify(body) : undefined })).json();
  const bridgeCall = (path, init = {}) => fetch(bridge + path, { ...init, headers: { 'X-Bridge-Token': token, ...init.headers } });

  before(async () => {
    ({ proc, control } = await startSim('test/e2e/contract-scenario.json'));
    const page = await (await fetch(bridge + '/')).text();
    token = /ES_BRIDGE=\{token:"([0-9a-f]+)"\}/.exec(page)?.[1];
    assert.ok(token, 'the board page carries the token');

    // Read-only mode, then one command it lets through and one it refuses: results of both kinds.
    assert.equal((await call('POST', '/console', { line: '.tavrin readonly on' })).taken, 'plugin');
    for (const body of ['ACA123\nasel\n1', 'ACA123\nsquawk\n4702']) {
      const res = await bridgeCall('/cmd', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body });
      assert.equal(res.status, 200, body);
    }
    assert.deepEqual(await (await bridgeCall('/state?apt=CYWG')).json(), { v: 1, pending: true });
    await call('POST', '/step', { n: 5 });
    snapshot = await (await bridgeCall('/state?apt=CYWG')).json();
  });
  after(() => proc?.kill('SIGTERM'));

  test('the simulator fills every member of the snapshot', () => {
    assert.equal(snapshot.flights.length, 1);
    assert.equal(snapshot.results.length, 2);
    assert.deepEqual(unfilled(snapshot), []);
  });

  test('the board reads every member the plug-in writes', async () => {
    const { hooks } = await import('../../board/src/core/hooks.js');
    const { AIRPORTS } = await import('../../board/src/regional/data/airports.js');
    const { state } = await import('../../board/src/core/state.js');
    const { es, handleES } = await import('../../board/src/link/client.js');
    const { wireLink } = await import('../../board/src/link/index.js');
    const { wireSetup } = await import('../../board/src/setup/wire.js');
    hooks.airports = AIRPORTS;
    wireLink();
    wireSetup();
    hooks.linkToken = () => token;
    state.cfg.icao = 'CYWG';
    // Linked before the commands were sent, so their results are new to the board.
    handleES({ ...snapshot, results: [] });
    const strip = state.strips.find(s => s.fp?.callsign === 'ACA123');
    assert.ok(strip, 'the departure has its strip');
    for (const r of snapshot.results) es.sent.set(r.id, strip.id);
    const read = new Set();
    handleES(recording(snapshot, read));
    assert.equal(es.up, true);
    assert.equal(strip.esErr, 'squawk', 'the refused command marks the strip');
    // What the board reads later, on its own time: the others online and the procedures.
    hooks.othersOnline();
    const { suggest } = await import('../../board/src/regional/sid.js');
    for (const s of state.strips) suggest(s);
    assert.deepEqual([...written(snapshot)].filter(p => !read.has(p)), []);
  });

  test('a snapshot of another version is refused with a message', async () => {
    const { es, handleES } = await import('../../board/src/link/client.js');
    const { said } = await import('../../board/src/core/status.js');
    const n = said.length;
    handleES({ ...snapshot, v: snapshot.v + 1 });
    assert.equal(es.up, false);
    assert.deepEqual(said.slice(n).map(x => [x.text, x.err]), [[
      `EuroScope link: the plug-in answers in bridge version ${snapshot.v + 1}, this board reads version 1. `
      + 'Install the same Tavrin release for both.', true]]);
  });
}
