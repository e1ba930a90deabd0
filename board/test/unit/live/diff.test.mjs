import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanStrip, cfgDefaults } from '../../../src/core/record.js';
import { snapOf, blankSnap, diffSnaps, esChanges } from '../../../src/live/diff.js';
import { esWatch } from '../../../src/link/ingest.js';

const K = 'F:dep:ACA123:CYWG';
const flight = (o = {}) => cleanStrip({
  id: 'f1', kind: 'dep', bay: 'cl', fp: { callsign: 'ACA123', dep: 'CYWG', dest: 'CYYZ' },
  d: { cs: 'ACA123', rwy: '36' }, o: { cs: 'ACA123', rwy: '36' }, ...o,
});
const board = (strips, closed = [], tmu = ['', '', '']) => ({ cfg: { ...cfgDefaults(), tmu }, strips, closed });
const names = ops => ops.map(([k]) => k);

// Runs `act` on a board and gives what it would share.
function after(b, act, opts) {
  const before = snapOf(b);
  act(b);
  return diffSnaps(before, snapOf(b), opts);
}

test('a new strip equal to its initial values shares only what it is', () => {
  const b = board([]);
  const ops = after(b, x => x.strips.push(flight({ fl: { cl: true } })));
  assert.deepEqual(names(ops), [`${K}|gone`, `${K}|bay`, `${K}|fl.cl`, `${K}|make`, 'o|cl']);
  assert.equal(ops[0][1], false);
  assert.deepEqual(ops.at(-1)[1], [K]);
});

test('changes to a strip on the board share each changed value and the make record', () => {
  const cases = [
    // action, names shared
    [s => { s.bay = 'gnd'; }, [`${K}|bay`, `${K}|make`, 'o|gnd', 'o|cl']],
    [s => { s.d.sid = 'LORNE'; }, [`${K}|d.sid`, `${K}|make`]],
    [s => { s.fl.fr = true; }, [`${K}|fl.fr`, `${K}|make`]],
    [s => { s.accepted = 'sig1'; }, [`${K}|accepted`, `${K}|make`]],
    [() => {}, []],
  ];
  for (const [act, want] of cases) {
    const b = board([flight()]);
    assert.deepEqual(names(after(b, x => act(x.strips[0]))), want, String(act));
  }
});

test('dropping: a flight goes to the dropped strips and keeps sharing its take-off time; a memo just goes', () => {
  const b = board([flight({ d: { cs: 'ACA123', toff: '' } })]);
  const drop = x => { x.closed.unshift(x.strips.pop()); };
  assert.deepEqual(after(b, drop), [[`${K}|gone`, true], ['o|cl', []]]);
  assert.deepEqual(after(b, x => { x.closed[0].d.toff = '1204'; }), [[`${K}|d.toff`, '1204']]);

  const m = board([cleanStrip({ id: 'm1', kind: 'memo', bay: 'info', text: 'hi' })]);
  assert.deepEqual(after(m, x => { x.strips.pop(); }), [['M:m1|gone', true], ['o|info', []]]);

  const restored = after(b, x => { x.strips.push(x.closed.shift()); });
  assert.equal(restored[0][0], `${K}|gone`);
  assert.equal(restored[0][1], false);
});

test('seeding skips strips left over from the last session and then the flow program too', () => {
  const left = flight({ id: 'old1' });
  const now = cleanStrip({ id: 'm2', kind: 'memo', bay: 'info', text: 'x' });
  const b = board([left, now], [], ['CYYZ', 'MIT 20', '']);
  const seeded = diffSnaps(blankSnap('CYWG'), snapOf(b), { seeding: true, old: ['old1'] });
  assert.ok(!names(seeded).some(k => k.startsWith('F:') || k.startsWith('t|')), names(seeded).join());
  assert.ok(names(seeded).includes('M:m2|make'));
  const clean = diffSnaps(blankSnap('CYWG'), snapOf(b), { seeding: true, old: [] });
  assert.deepEqual(clean.filter(([k]) => k.startsWith('t|')), [['t|0', 'CYYZ'], ['t|1', 'MIT 20']]);
});

test('what EuroScope changed on a linked strip, and a strip it took off', () => {
  const s = flight();
  const gone = flight({ id: 'f2', fp: { callsign: 'WJA9', dep: 'CYWG' } });
  const b = board([s, gone]);
  const before = { f1: esWatch(s), f2: esWatch(gone) };
  s.d.ssr = '4701';
  s.fl.cl = true;
  b.closed.unshift(b.strips.pop());
  const ops = esChanges(before, b);
  assert.deepEqual(new Set(names(ops)), new Set(['F:dep:WJA9:CYWG|gone', `${K}|fl.cl`, `${K}|d.ssr`, `${K}|make`]));
  assert.equal(names(ops).at(-1), `${K}|make`);
  assert.equal(esChanges({ f1: esWatch(s) }, b).length, 0);
});
