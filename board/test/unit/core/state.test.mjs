import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

// A local storage that can be told to refuse writes.
const store = new Map();
let refuse = false;
globalThis.localStorage = {
  getItem: k => (store.has(k) ? store.get(k) : null),
  setItem: (k, v) => { if (refuse) throw new Error('QuotaExceededError'); store.set(k, String(v)); },
  removeItem: k => store.delete(k),
};

const { state, board, setState, setMode, save, switchBoard, modeOf, applyStation, blankStrip, fieldsFrom, goneNow, find } =
  await import('../../../src/core/state.js');
const { hooks } = await import('../../../src/core/hooks.js');
const { said } = await import('../../../src/core/status.js');
const { defaults } = await import('../../../src/core/record.js');
const { loadSample, dropSamples } = await import('../../../src/core/sample.js');
const { AIRPORTS } = await import('../../../src/regional/data/airports.js');
hooks.airports = AIRPORTS;

beforeEach(() => {
  store.clear();
  refuse = false;
  setMode('ops');
  setState(defaults());
});

test('a refused write is warned and the board stays in memory', () => {
  state.strips.push(blankStrip('dep', { cs: 'ACA1' }));
  refuse = true;
  assert.equal(save(), false);
  assert.deepEqual(said.at(-1), { text: 'This browser would not save the board.', err: true });
  assert.equal(state.strips[0].d.cs, 'ACA1');
  refuse = false;
  assert.equal(save(), true);
  assert.equal(JSON.parse(store.get('czwg-efs-v1')).strips[0].d.cs, 'ACA1');
});

test('modeOf maps EuroScope connection types to boards', () => {
  const cases = [[1, 'ops'], [2, 'ops'], [3, 'training'], [5, 'training'], [6, 'training'], [0, ''], [4, ''], ['x', '']];
  for (const [t, m] of cases) assert.equal(modeOf(t), m, String(t));
});

test('ops and training boards each come back as left; a new training board copies the settings', async () => {
  applyStation('CYXE', 'TWR');
  state.strips.push(blankStrip('dep', { cs: 'OPS1' }));
  assert.equal(switchBoard('training'), true);
  assert.equal(board.key, 'czwg-efs-train-v1');
  const live = await import('../../../src/core/state.js');
  assert.equal(live.KEY, 'czwg-efs-train-v1');
  assert.equal(live.boardMode, 'training');
  assert.deepEqual(state.strips, []);
  assert.equal(state.cfg.icao, 'CYXE');
  assert.equal(state.cfg.rwys, '09,27,15,33');
  state.strips.push(blankStrip('arr', { cs: 'SIM1' }));
  const trainingLeft = JSON.stringify(state);
  assert.equal(switchBoard('training'), false, 'already there');
  assert.equal(switchBoard(''), false);
  switchBoard('ops');
  assert.deepEqual(state.strips.map(s => s.d.cs), ['OPS1']);
  switchBoard('training');
  assert.equal(JSON.stringify(state), trainingLeft);
  assert.deepEqual(JSON.parse(store.get('czwg-efs-v1')).strips.map(s => s.d.cs), ['OPS1']);
});

test('switching keeps the airport EuroScope answers for', () => {
  state.strips.push(blankStrip('dep', { cs: 'OPS1' }));
  switchBoard('training');
  switchBoard('ops');
  state.cfg.icao = 'CYQR';
  switchBoard('training');
  assert.equal(state.cfg.icao, 'CYQR');
});

test('changing the airport keeps hand-made and memo strips and resets what belongs to the old one', () => {
  const es = blankStrip('dep', { cs: 'ES1' }, { vkey: 'ES1|dep|CYWG|CYYC' });
  const hand = blankStrip('dep', { cs: 'HAND1' });
  const memo = blankStrip('memo', {}, { text: 'RWY 13 CLOSED' });
  state.strips.push(es, hand, memo);
  state.gone['X|dep|CYWG|CYYZ'] = { t: Date.now(), link: '' };
  Object.assign(state.cfg, { atis: 'K', freq: '121.000', tmu: ['CYWG', 'P', 'S'] });
  state.cfg.ops.sp = '6';
  state.cfg.ops.gs = 'us';
  applyStation('CYWG', 'GND');
  assert.equal(state.strips.length, 3, 'same airport: nothing removed');
  assert.equal(state.cfg.position, 'GND');
  applyStation('CYQT', 'GND');
  assert.deepEqual(state.strips.map(s => s.d.cs || s.text), ['HAND1', 'RWY 13 CLOSED']);
  assert.deepEqual(state.gone, {});
  assert.equal(state.cfg.atis, '');
  assert.equal(state.cfg.freq, '');
  assert.deepEqual(state.cfg.tmu, ['', '', '']);
  assert.equal(state.cfg.ops.sp, '6');
  assert.equal(state.cfg.ops.gs, 'ok');
  assert.equal(state.cfg.dep, '25');
  assert.equal(state.cfg.sqFrom, '5201');
});

test('the sample board: seven strips at the board airport, replaced not doubled, dropped on demand', () => {
  state.cfg.atis = 'D';
  loadSample();
  loadSample();
  const s = state.strips;
  assert.deepEqual(s.map(x => `${x.kind} ${x.bay} ${x.d.cs}`), ['dep cl PAG902', 'dep cl WJA454', 'dep cl ACA262',
    'dep gnd WEN3310', 'dep twr CGXYZ', 'arr arr ACA255', 'arr arr WJA121']);
  assert.ok(s.every(x => x.sample));
  assert.equal(s[0].fl.mark, true);
  assert.equal(s[1].fl.mark, false);
  assert.deepEqual(s.map(x => x.fl.cl), [false, false, false, true, true, false, false]);
  assert.deepEqual(s.map(x => x.d.atis), ['', '', '', 'D', 'D', '', '']);
  assert.equal(s[3].voice, 'TEXT');
  assert.equal(s[4].d.type, 'L/PC12/L');
  assert.equal(s[0].d.alt, '160');
  assert.equal(s[0].d.ssr, '');
  assert.equal(s[1].d.ssr, '4712');
  assert.equal(s[0].d.dept, 'CYWG');
  assert.equal(s[5].d.dept, 'CYYZ');
  assert.equal(s[5].d.dest, 'CYWG');
  assert.match(s[5].d.etd, /^\d{4}$/);
  const hand = blankStrip('dep', { cs: 'HAND1' });
  state.strips.push(hand);
  state.closed.push({ ...s[0] });
  assert.equal(dropSamples(), true);
  assert.deepEqual(state.strips, [hand]);
  assert.deepEqual(state.closed, []);
  assert.equal(dropSamples(), false);
});

test('blankStrip and fieldsFrom give strips of the board airport', () => {
  state.cfg.dep = '31';
  const s = blankStrip('dep', fieldsFrom('dep', { callsign: 'A1', remarks: '/R/' }));
  assert.equal(s.bay, 'cl');
  assert.equal(s.d.rwy, '31');
  assert.deepEqual(s.o, s.d);
  assert.notEqual(s.o, s.d);
  assert.equal(s.voice, 'RCV');
  assert.equal(blankStrip('arr', {}).bay, 'arr');
  assert.equal(blankStrip('arr', {}, { bay: 'gnd' }).bay, 'gnd');
  state.strips.push(s);
  assert.equal(find(s.id), s);
  assert.equal(find('nope'), undefined);
});

test('goneNow follows the page bridge token', () => {
  const token = { v: '' };
  const was = hooks.linkToken;
  hooks.linkToken = () => token.v;
  state.gone = { old: true, here: { t: Date.now(), link: '' } };
  assert.equal(goneNow('old'), true);
  assert.equal(goneNow('here'), true);
  token.v = 'abc';
  assert.equal(goneNow('old'), false);
  assert.equal(goneNow('here'), false);
  hooks.linkToken = was;
});
