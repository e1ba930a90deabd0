import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const store = new Map();
globalThis.localStorage = { getItem: k => store.get(k) ?? null, setItem: (k, v) => store.set(k, String(v)), removeItem: k => store.delete(k) };

const { state, setState, blankStrip } = await import('../../../src/core/state.js');
const { defaults } = await import('../../../src/core/record.js');
const { noteStrips, commit } = await import('../../../src/core/pipeline.js');
const { hooks, unfill } = await import('../../../src/core/hooks.js');
const { said } = await import('../../../src/core/status.js');
const { AIRPORTS } = await import('../../../src/regional/data/airports.js');
const { changeCommands, CALT_HELP } = await import('../../../src/link/commands.js');
const { es, handleES, sendChanges, sendCommand, poll, resetLink, newLink } = await import('../../../src/link/client.js');
const { wireLink } = await import('../../../src/link/index.js');

hooks.airports = AIRPORTS;
wireLink({ savedOnPage: () => saved });
let saved = false;
const requests = [];
let answer = () => ({ status: 200, json: { id: 1 } });
hooks.linkToken = () => 'tok';
const scheduled = [];
hooks.pageLater = (fn, ms) => scheduled.push([fn.name, ms]);
hooks.pageFetch = async (url, init = {}) => {
  requests.push({ url, method: init.method ?? 'GET', body: init.body, token: init.headers?.['X-Bridge-Token'], cache: init.cache });
  const a = await answer(url, init);
  if (a instanceof Error) throw a;
  return { status: a.status, ok: a.status >= 200 && a.status < 300, json: async () => (a.json === undefined ? JSON.parse('x') : a.json) };
};

const linkedStrip = (over = {}, kind = 'dep', bay = 'cl') => {
  const s = blankStrip(kind, { cs: 'ACA1', ...over }, { bay, fp: { callsign: 'ACA1', dep: 'CYWG' } });
  s.es = { ground: '' };
  state.strips.push(s);
  return s;
};

beforeEach(() => {
  setState(defaults());
  Object.assign(es, newLink());
  es.up = true;
  es.apt = 'CYWG';
  requests.length = 0;
  saved = false;
  answer = () => ({ status: 200, json: { id: 1 } });
});

test('each change a controller makes gives its command', () => {
  const cases = [
    [{ route: '  KENPA   J504 ' }, {}, [['route', 'KENPA J504']]],
    [{ sid: 'KENPA2' }, {}, [['depproc', 'KENPA2|']]],
    [{ rwy: '31', sid: 'KENPA2' }, {}, [['depproc', 'KENPA2|31']]],
    [{ ssr: '4701' }, {}, [['squawk', '4701']]],
    [{ ssr: '' }, { ssr: '4701' }, []],
    [{ hdg: '090' }, {}, [['heading', '90']]],
    [{ hdg: '' }, { hdg: '090' }, [['heading', '0']]],
    [{ hdg: '4000' }, {}, []],
    [{ calt: '70' }, {}, [['cfl', '7000']]],
    [{ calt: 'ils' }, {}, [['cfl', '1']]],
    [{ calt: 'VIS' }, {}, [['cfl', '2']]],
    [{ calt: '' }, { calt: '70' }, [['cfl', '0']]],
    [{ calt: 'FL' }, {}, [], [CALT_HELP]],
    [{ alt: '350' }, {}, [['rfl', '35000']]],
    [{ alt: '2' }, {}, []],
  ];
  for (const [after, beforeVals, want, errors = []] of cases) {
    setState(defaults());
    const s = linkedStrip(beforeVals);
    const before = noteStrips();
    Object.assign(s.d, after);
    const got = changeCommands(before, state.strips);
    assert.deepEqual(got.commands.map(c => [c.field, c.value]), want, JSON.stringify(after));
    assert.deepEqual(got.errors, errors);
  }
});

test('moves, clearance and arrivals; strips not linked or new send nothing', () => {
  const dep = linkedStrip();
  const arr = linkedStrip({ cs: 'WJA2' }, 'arr', 'arr');
  const handMade = blankStrip('dep', { cs: 'X1' }, { bay: 'cl' });
  state.strips.push(handMade);
  const before = noteStrips();
  dep.bay = 'pst';
  dep.fl.cl = true;
  arr.d.sid = 'AMBIL5';
  arr.d.rwy = '18';
  handMade.d.ssr = '4711';
  state.strips.push(Object.assign(linkedStrip({ cs: 'NEW' }), {}));
  state.strips.at(-1).d.ssr = '4712';
  const got = changeCommands(before, state.strips).commands.map(c => [c.strip.d.cs, c.field, c.value]);
  assert.deepEqual(got, [['ACA1', 'clearance', '1'], ['ACA1', 'ground', 'ST-UP'], ['WJA2', 'arrproc', 'AMBIL5|18']]);
  dep.es.ground = 'PUSH';
  const b2 = noteStrips();
  dep.bay = 'gnd';
  arr.bay = 'gnd';
  assert.deepEqual(changeCommands(b2, state.strips).commands.map(c => [c.field, c.value]), [['ground', 'TAXI']]);
  // Dropped by one change and brought back by the next: it was not on the board when noted.
  state.strips.splice(state.strips.indexOf(dep), 1);
  const b3 = noteStrips();
  dep.d.ssr = '4713';
  state.strips.push(dep);
  assert.deepEqual(changeCommands(b3, state.strips).commands, []);
});

test('the link tells the board which strips are linked to EuroScope now', () => {
  const linked = linkedStrip();
  const handMade = blankStrip('dep', { cs: 'X1' }, { bay: 'pst' });
  assert.deepEqual([hooks.esLinked(linked), hooks.esLinked(handMade)], [true, false]);
  es.up = false;
  assert.equal(hooks.esLinked(linked), false);
});

test('a commit sends its commands in order to the plug-in, with the token', async () => {
  const s = linkedStrip();
  let id = 10;
  answer = () => ({ status: 200, json: { id: id++ } });
  commit(() => {
    s.d.ssr = '4701';
    s.bay = 'pst';
  });
  await sendChanges(new Map());
  assert.deepEqual(requests.map(r => [r.url, r.method, r.body, r.token]), [
    ['/cmd', 'POST', 'ACA1\nsquawk\n4701', 'tok'], ['/cmd', 'POST', 'ACA1\nground\nST-UP', 'tok']]);
  assert.deepEqual([...es.sent], [[10, s.id], [11, s.id]]);
  es.up = false;
  requests.length = 0;
  commit(() => { s.d.ssr = '4702'; });
  await sendChanges(new Map());
  assert.equal(requests.length, 0, 'nothing while the link is down');
});

test('a command refused on its way marks the strip and says why', async () => {
  const cases = [
    [{ status: 400 }, 'value not accepted'], [{ status: 503 }, 'plugin answered 503'],
    [new Error('connection refused'), 'connection refused'],
  ];
  for (const [a, why] of cases) {
    setState(defaults());
    const s = linkedStrip();
    answer = () => a;
    assert.equal(await sendCommand(s, 'squawk', '4701'), 0);
    assert.equal(s.esErr, 'squawk');
    assert.equal(said.at(-1).text, `ACA1: squawk did not reach EuroScope (${why}).`);
  }
  const plain = blankStrip('dep', { cs: 'X' });
  assert.equal(await sendCommand(plain, 'squawk', '4701'), undefined);
});

test('results: old ones are only noted; a failure marks and warns; a later success clears', () => {
  const s = linkedStrip();
  const result = (id, ok, msg = '') => ({ id, ok, cs: 'ACA1', field: 'squawk', msg });
  resetLink();
  es.sent.set(1, s.id);
  handleES({ v: 1, apt: 'CYWG', stamp: 5, results: [result(1, false, 'old')], flights: [] });
  assert.equal(s.esErr, '', 'results in the first snapshot are old');
  const n = said.length;
  es.sent.set(2, s.id);
  handleES({ v: 1, apt: 'CYWG', stamp: 6, results: [result(1, false, 'old'), result(2, false, 'plugin is read-only')] });
  assert.equal(s.esErr, 'squawk');
  assert.deepEqual(said.slice(n).map(x => x.text), ['ACA1: squawk failed in EuroScope: plugin is read-only.']);
  es.sent.set(3, s.id);
  handleES({ v: 1, apt: 'CYWG', stamp: 7, results: [result(2, false, 'x'), result(3, true)] });
  assert.equal(s.esErr, '');
  handleES({ v: 1, apt: 'CYWG', stamp: 1, results: [result(1, false, 'after reload')] });
  assert.equal(s.esErr, '', 'a stamp going back makes the results old again');
});

test('a snapshot of another bridge version is refused with a message, once, and the link counts as down', async () => {
  const { flight } = await import('./fixture.mjs');
  for (const v of [2, 0, '1', undefined]) {
    Object.assign(es, newLink());
    es.up = true;
    const n = said.length;
    handleES({ v, apt: 'CYWG', stamp: 1, me: 'CYWG_GND', flights: [flight({}, 1)] });
    handleES({ v, pending: true });
    assert.equal(es.up, false, String(v));
    assert.deepEqual(state.strips, [], String(v));
    assert.deepEqual(said.slice(n).map(x => [x.text, x.err]), [[
      `EuroScope link: the plug-in answers in bridge version ${v ?? 'none'}, this board reads version 1. `
      + 'Install the same Tavrin release for both.', true]], String(v));
  }
  handleES({ v: 1, apt: 'CYWG', stamp: 1, flights: [] });
  assert.equal(es.up, true);
});

test('snapshots of another airport or still pending are ignored; the login picks the position once', () => {
  es.up = false;
  handleES({ v: 1, pending: true });
  handleES({ v: 1, apt: 'CYXE', stamp: 1, flights: [] });
  assert.equal(es.up, false);
  handleES({ v: 1, apt: 'CYWG', stamp: 1, me: 'CYWG_GND', flights: [] });
  assert.equal(es.up, true);
  assert.equal(said.at(-1).text, 'Linked to EuroScope.');
  assert.deepEqual([state.cfg.icao, state.cfg.position], ['CYWG', 'GND']);
  handleES({ v: 1, apt: 'CYWG', stamp: 2, me: 'CYWG_TWR', flights: [] });
  assert.equal(state.cfg.position, 'GND', 'once per page');
  const cases = [['CYWG_E_DEP', false, 'E_DEP'], ['CYXE_TWR', false, 'TWR'], ['CYWG_DEL', true, 'GND'], ['XXXX_TWR', false, 'GND']];
  for (const [login, savedHere, want] of cases) {
    setState(defaults());
    state.cfg.position = 'GND';
    Object.assign(es, newLink());
    saved = savedHere;
    handleES({ v: 1, apt: 'CYWG', stamp: 1, me: login, flights: [] });
    assert.equal(state.cfg.position, want, login);
  }
});

test('a failing poll warns once per loss and the link comes back by itself', async () => {
  const texts = () => said.map(x => x.text);
  const n = said.length;
  const cases = [
    [{ status: 403 }, 'EuroScope link lost: reload this page: the plugin was restarted'],
    [{ status: 500 }, null],
  ];
  for (const [a, want] of cases) {
    answer = () => a;
    await poll();
    if (want) assert.equal(texts().at(-1), want);
    assert.equal(es.up, false);
  }
  assert.equal(said.length - n, 1, 'one warning while it stays down');
  assert.deepEqual(scheduled.slice(-2), [['poll', 1500], ['poll', 1500]], 'the next poll 1.5 s after each one ends');
  answer = () => ({ status: 200, json: { v: 1, apt: 'CYWG', stamp: 3, me: '', flights: [] } });
  await poll();
  assert.equal(es.up, true);
  assert.equal(requests.at(-1).url, '/state?apt=CYWG');
  answer = () => ({ status: 200 });
  await poll();
  assert.equal(texts().at(-1), 'EuroScope link lost: the plugin\'s answer is not JSON');
});

test('while the board is busy strips stay as they are; the next snapshot after brings everything', async () => {
  const { setDragging } = await import('../../../src/core/pipeline.js');
  const { flight } = await import('./fixture.mjs');
  resetLink();
  const snap = (ground, stamp) => ({ v: 1, apt: 'CYWG', stamp, me: '', flights: [flight({ squawk: '4701', ground }, 1)] });
  handleES(snap('', 1));
  const s = state.strips.find(x => x.d.cs === 'ACA100');
  assert.equal(s.bay, 'cl');
  setDragging(true);
  handleES(snap('TAXI', 2));
  assert.equal(s.bay, 'cl');
  setDragging(false);
  handleES(snap('TAXI', 3));
  assert.equal(s.bay, 'gnd');
  assert.equal(requests.length, 0, 'EuroScope\'s own moves are not sent back');
});

test('while linked the network feed is read once a minute for its squawk codes and ATIS; a failing read is ignored', async () => {
  const { codesInUse } = await import('../../../src/regional/squawk.js');
  let clock = 1_000_000;
  hooks.pageNow = () => clock;
  hooks.feedOrigin = () => 'https://feed.example';
  hooks.atisFrom = feed => { state.cfg.atis = feed.atis?.find(a => a.callsign === 'CYWG_ATIS')?.atis_code ?? state.cfg.atis; };
  let feed = { status: 200, json: { pilots: [{ transponder: '4721', flight_plan: { assigned_transponder: '4722' } }],
    prefiles: [{ flight_plan: { assigned_transponder: '4723' } }], atis: [{ callsign: 'CYWG_ATIS', atis_code: 'K' }] } };
  answer = url => (url.startsWith('https://feed') ? feed : { status: 200, json: { v: 1, apt: 'CYWG', stamp: 1, flights: [] } });
  const feedReads = () => requests.filter(r => r.url.startsWith('https://feed')).length;
  Object.assign(es, newLink());
  const settle = () => new Promise(r => setTimeout(r, 0));
  await poll();
  await settle();
  assert.equal(feedReads(), 1);
  const read = requests.find(r => r.url.startsWith('https://feed'));
  assert.deepEqual([read.token, read.cache], [undefined, 'no-store'], 'never the bridge token, never from a cache');
  assert.deepEqual([...es.netCodes].sort(), ['4721', '4722', '4723']);
  assert.ok(codesInUse().has('4722'), 'the network\'s codes count as in use');
  assert.equal(state.cfg.atis, 'K');
  clock += 59_000;
  await poll();
  await settle();
  assert.equal(feedReads(), 1, 'not again within the minute');
  clock += 2_000;
  feed = { status: 500 };
  await poll();
  await settle();
  assert.equal(feedReads(), 2);
  assert.deepEqual([...es.netCodes].sort(), ['4721', '4722', '4723'], 'a failed read keeps the last codes');
  clock += 61_000;
  feed = { status: 200, json: { error: 'maintenance' } };
  await poll();
  await settle();
  assert.equal(feedReads(), 3);
  assert.ok(codesInUse().has('4722'), 'an answer that is not a feed keeps them too');
  assert.equal(es.up, true, 'and does not touch the link');
  clock += 61_000;
  answer = url => (url.startsWith('https://feed') ? feed : new Error('connection refused'));
  await poll();
  await settle();
  assert.equal(feedReads(), 3, 'not while the link is down');
  hooks.feedDue();
  answer = url => (url.startsWith('https://feed') ? feed : { status: 200, json: { v: 1, apt: 'CYWG', stamp: 2, flights: [] } });
  await poll();
  await settle();
  assert.equal(feedReads(), 4, 'an airport change makes the next read due at once');
  unfill('atisFrom');
  unfill('pageNow');
  unfill('feedOrigin');
});

test('a plug-in that comes back restarted says to reload, even when the link was already lost', async () => {
  const lost = () => said.map(x => x.text).filter(t => t.startsWith('EuroScope link lost: '));
  const n = lost().length;
  const answers = [new Error('Failed to fetch'), { status: 403 }, { status: 403 }, new Error('Failed to fetch'), { status: 403 }];
  for (const a of answers) {
    answer = () => a;
    await poll();
  }
  assert.deepEqual(lost().slice(n), ['EuroScope link lost: Failed to fetch',
    'EuroScope link lost: reload this page: the plugin was restarted']);
});

test('a snapshot of the other connection type switches boards first; its results count as old', async () => {
  const { board } = await import('../../../src/core/state.js');
  const { flight } = await import('./fixture.mjs');
  resetLink();
  const snap = (connection, stamp, results = []) => ({ v: 1, apt: 'CYWG', stamp, me: '', connection, results,
    flights: [flight({ cs: connection === 6 ? 'SWB1' : 'OPS1' }, 1)] });
  handleES(snap(1, 1));
  assert.deepEqual(state.strips.map(s => s.d.cs), ['OPS1']);
  const n = said.length;
  handleES(snap(6, 2, [{ id: 9, ok: false, cs: 'X', field: 'squawk', msg: 'old' }]));
  assert.equal(board.mode, 'training');
  assert.deepEqual(state.strips.map(s => s.d.cs), [], 'the switch stops there');
  handleES(snap(6, 3, [{ id: 9, ok: false, cs: 'X', field: 'squawk', msg: 'old' }]));
  assert.deepEqual(state.strips.map(s => s.d.cs), ['SWB1'], 'the next snapshot is taken in on the training board');
  assert.ok(!said.slice(n).some(m => /failed in EuroScope/.test(m.text)), 'results from before the switch are not shown');
  handleES(snap(1, 4));
  assert.equal(board.mode, 'ops');
  assert.deepEqual(state.strips.map(s => s.d.cs), ['OPS1'], 'the operations board as it was left');
});

test('a poll or command whose answer stops half way is given up after 4 s, and polling goes on', async t => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const was = hooks.pageFetch;
  // Headers arrive, the body never ends; reading it fails once the request is aborted, as fetch does.
  hooks.pageFetch = async (url, init) => ({ status: 200, ok: true, json: () => new Promise((_, no) => {
    init.signal.addEventListener('abort', () => no(Object.assign(new Error('The operation was aborted.'), { name: 'AbortError' })));
  }) });
  const ended = p => Promise.race([p.then(() => true), new Promise(r => setImmediate(() => r(false)))]);
  try {
    const n = scheduled.length;
    const polled = poll();
    await new Promise(r => setImmediate(r));
    t.mock.timers.tick(4000);
    assert.equal(await ended(polled), true, 'the poll ended');
    assert.deepEqual(scheduled.slice(n), [['poll', 1500]]);
    assert.equal(es.up, false);
    assert.equal(said.at(-1).text, 'EuroScope link lost: no answer in 4 s');
    es.up = true;
    const s = linkedStrip();
    const sent = sendCommand(s, 'squawk', '4701');
    await new Promise(r => setImmediate(r));
    t.mock.timers.tick(4000);
    assert.equal(await ended(sent), true, 'the command ended');
    assert.equal(await sent, 0);
    assert.equal(said.at(-1).text, 'ACA1: squawk did not reach EuroScope (no answer in 4 s).');
  } finally {
    hooks.pageFetch = was;
  }
});

test('the link coming back is said first, so a failure in the same snapshot stays on show', async () => {
  const { board } = await import('../../../src/core/state.js');
  let clock = 5_000_000;
  hooks.pageNow = () => clock;
  try {
    const s = linkedStrip();
    es.first = false;
    es.up = false;
    es.sent.set(4, s.id);
    said.length = 0;
    handleES({ v: 1, apt: 'CYWG', stamp: 9, connection: 1, flights: [],
      results: [{ id: 4, ok: false, cs: 'ACA1', field: 'squawk', msg: 'EuroScope refused the change' }] });
    assert.deepEqual(said.map(x => x.text), ['Linked to EuroScope.',
      'ACA1: squawk failed in EuroScope: EuroScope refused the change.']);
    // Linked straight into the other board: the link is up from that snapshot on.
    assert.equal(board.mode, 'ops');
    es.up = false;
    clock += 60_000;
    said.length = 0;
    handleES({ v: 1, apt: 'CYWG', stamp: 10, connection: 6, flights: [] });
    assert.equal(board.mode, 'training');
    assert.deepEqual(said.map(x => x.text), ['Linked to EuroScope.']);
    assert.equal(es.linkedAt, clock);
    handleES({ v: 1, apt: 'CYWG', stamp: 11, connection: 1, flights: [] });
    assert.equal(board.mode, 'ops');
  } finally {
    unfill('pageNow');
  }
});

test('each way a poll fails gives its reason, and the readout shows each state of the link', async () => {
  const { showLink } = await import('../../../src/link/client.js');
  const cases = [
    [{ status: 403 }, 'reload this page: the plugin was restarted'], [{ status: 404 }, 'plugin answered 404'],
    [new Error('Failed to fetch'), 'Failed to fetch'], [{ status: 200 }, 'the plugin\'s answer is not JSON'],
  ];
  for (const [a, why] of cases) {
    es.up = true;
    answer = () => a;
    await poll();
    assert.equal(said.at(-1).text, 'EuroScope link lost: ' + why);
    assert.deepEqual([requests.at(-1).url, requests.at(-1).token, requests.at(-1).cache], ['/state?apt=CYWG', 'tok', 'no-store']);
  }
  const el = { textContent: '', className: '' };
  globalThis.document = { getElementById: id => (id === 'esread' ? el : null) };
  const token = hooks.linkToken;
  try {
    const states = [
      ['', false, false, '', 'OFF', 'val '], ['tok', false, true, 'CYWG_TWR', 'NO LINK', 'val link-down'],
      ['tok', true, true, 'CYWG_TWR', 'READ ONLY', 'val link-up'], ['tok', true, false, 'CYWG_TWR', 'CYWG_TWR', 'val link-up'],
      ['tok', true, false, '', 'LINKED', 'val link-up'],
    ];
    for (const [tok, up, readOnly, me, text, cls] of states) {
      hooks.linkToken = () => tok;
      Object.assign(es, { up, readOnly, me });
      showLink();
      assert.deepEqual([el.textContent, el.className], [text, cls], text);
    }
  } finally {
    hooks.linkToken = token;
    delete globalThis.document;
  }
});
