import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState, blankStrip, applyStation } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks, unfill } from '../../../src/core/hooks.js';
import { AIRPORTS } from '../../../src/regional/data/airports.js';
import { advance, nextBay, drop, restore, moveTo, dropSpotOf, samePlace, marksHolding } from '../../../src/bays/flow.js';
import { groundFor, rwyBay, rwyBayLabel, rwyBayPairs, hasRwb, bayShown } from '../../../src/bays/bays.js';

hooks.airports = AIRPORTS;
beforeEach(() => setState(defaults()));

const put = (kind, bay, over = {}) => {
  const s = blankStrip(kind, { cs: 'T' + state.strips.length, rwy: over.rwy ?? '' }, { bay, vkey: over.vkey ?? '' });
  Object.assign(s.fl, over.fl ?? {});
  state.strips.push(s);
  return s;
};

test('▶ follows the departure and arrival paths and drops at the end', () => {
  const cases = [
    ['dep', 'cl', {}, 'pst'], ['dep', 'pdc', {}, 'pst'], ['dep', 'pst', {}, 'gnd'], ['dep', 'gnd', {}, 'seq'],
    ['dep', 'seq', { rwy: '36' }, 'rwb'], ['dep', 'seq', { rwy: '31' }, 'twr'], ['dep', 'seq', {}, 'rwb'],
    ['dep', 'twr', {}, 'air'], ['dep', 'rwb', {}, 'air'], ['dep', 'air', {}, ''], ['dep', 'arr', {}, 'cl'],
    ['dep', 'local', {}, ''], ['arr', 'local', {}, ''],
    ['arr', 'arr', { rwy: '13' }, 'twr'], ['arr', 'arr', { rwy: '18' }, 'rwb'], ['arr', 'twr', {}, 'gnd'],
    ['arr', 'gnd', {}, ''], ['arr', 'rwb', { fl: { ga: true } }, 'air'], ['arr', 'air', {}, 'arr'],
    ['arr', 'cl', {}, 'arr'], ['memo', 'info', {}, 'cl'],
  ];
  for (const [kind, bay, over, want] of cases) {
    setState(defaults());
    const s = put(kind, bay, over);
    put(kind, want || 'info');
    assert.equal(nextBay(s), want, `${kind} in ${bay} ${JSON.stringify(over)}`);
    advance(s);
    if (want) {
      assert.equal(s.bay, want);
      assert.equal(state.strips.at(-1), s, 'goes to the bottom of its bay');
    } else {
      assert.equal(state.strips.includes(s), false, 'dropped');
    }
  }
});

test('a go-around goes to AIRBORNE and ends once it leaves the runway bays; AIRBORNE clears hold short', () => {
  const a = put('arr', 'twr', { fl: { ga: true } });
  a.d.hs = 'A3';
  advance(a);
  assert.equal(a.bay, 'air');
  assert.equal(a.fl.ga, false);
  assert.equal(a.d.hs, '');
  advance(a);
  assert.equal(a.bay, 'arr');
  const seen = [];
  hooks.wakeMoved = (s, from) => seen.push([s.d.cs, from, s.bay]);
  const d = put('dep', 'rwb');
  advance(d);
  unfill('wakeMoved');
  assert.deepEqual(seen, [[d.d.cs, 'rwb', 'air']]);
});

test('drop marks linked flights, keeps 40 dropped strips newest first, and memos leave no trace', () => {
  const memo = put('memo', 'info');
  drop(memo);
  assert.deepEqual(state.closed, []);
  const strips = [];
  for (let i = 0; i < 41; i++) strips.push(put('dep', 'cl', { vkey: `C${i}|dep|CYWG|CYYZ` }));
  for (const s of strips) drop(s);
  assert.equal(state.strips.length, 0);
  assert.equal(state.closed.length, 40);
  assert.equal(state.closed[0], strips[40]);
  assert.equal(state.closed.includes(strips[0]), false, 'the oldest went');
  assert.equal(Object.keys(state.gone).length, 41);
  assert.equal(marksHolding(), 41);
  restore(strips[40]);
  assert.equal(state.strips.at(-1), strips[40]);
  assert.equal(strips[40].bay, 'cl');
  assert.equal(state.gone[strips[40].vkey], undefined);
  assert.equal(state.closed.length, 39);
  assert.equal(marksHolding(), 40);
});

test('moveTo lands before a strip that is on the board, else at the bottom', () => {
  const [a, b, c] = [put('dep', 'gnd'), put('dep', 'gnd'), put('dep', 'seq')];
  moveTo(c, 'gnd', a.id);
  assert.deepEqual(state.strips.map(s => s.d.cs), [c, a, b].map(s => s.d.cs));
  moveTo(a, 'seq', 'gone-id');
  assert.deepEqual(state.strips.map(s => s.id), [c.id, b.id, a.id]);
  assert.equal(a.bay, 'seq');
});

test('the landing place is before the first strip whose middle is below the pointer', () => {
  const rows = [{ id: 'a', top: 0, bottom: 48 }, { id: 'b', top: 50, bottom: 98 }, { id: 'c', top: 100, bottom: 148 }];
  const cases = [
    [10, 'x', { before: 'a', mark: 'a', after: false }], [30, 'x', { before: 'b', mark: 'b', after: false }],
    [140, 'x', { before: null, mark: 'c', after: true }], [30, 'b', { before: 'c', mark: 'c', after: false }],
    [130, 'c', { before: null, mark: 'b', after: true }],
  ];
  for (const [y, id, want] of cases) assert.deepEqual(dropSpotOf(rows, y, id), want, `${y} ${id}`);
  assert.deepEqual(dropSpotOf([], 5, 'x'), { before: null, mark: null, after: true });
  assert.deepEqual(dropSpotOf([{ id: 'x', top: 0, bottom: 48 }], 5, 'x'), { before: null, mark: null, after: true });
});

test('landing where the strip already is counts as the same place', () => {
  const [a, b] = [put('dep', 'gnd'), put('dep', 'gnd')];
  put('dep', 'seq');
  const cases = [
    [a, 'gnd', { before: b.id }, true], [a, 'gnd', { before: null }, false], [b, 'gnd', { before: null }, true],
    [b, 'gnd', { before: a.id }, false], [a, 'seq', { before: null }, false],
  ];
  for (const [s, bay, spot, same] of cases) assert.equal(samePlace(s, bay, spot), same, `${s.d.cs} ${bay} ${spot.before}`);
});

test('groundFor gives the ground state a departure move sends', () => {
  const cases = [
    ['pst', 'cl', '', 'ST-UP'], ['pst', 'cl', 'NSTS', 'ST-UP'], ['pst', 'cl', 'ST-UP', ''], ['pst', 'gnd', 'PUSH', ''],
    ['pst', 'gnd', 'TAXI', 'ST-UP'], ['gnd', 'cl', '', 'TAXI'], ['gnd', 'pst', 'PUSH', 'TAXI'], ['gnd', 'pst', 'TAXI', ''],
    ['cl', 'pst', 'ST-UP', 'NSTS'], ['cl', 'pst', 'NSTS', ''], ['cl', 'pst', '', ''], ['pdc', 'gnd', 'TAXI', 'NSTS'],
    ['cl', 'seq', 'TAXI', ''], ['seq', 'gnd', 'TAXI', ''], ['air', 'twr', 'DEPA', ''],
  ];
  for (const [to, from, now, want] of cases) assert.equal(groundFor(to, from, now), want, `${from}->${to} ${now}`);
});

test('runway bays and their titles follow the airport', () => {
  const cases = [
    ['CYWG', 'RWY 31/13', 'RWY 18/36', true], ['CYXE', 'RWY 09/27', 'RWY 15/33', true],
    ['CYQR', 'RWY 08/26', 'RWY 13/31', true], ['CYMJ', 'RWY 11L/29R', 'RWY 11R/29L', true],
    ['CYPG', 'RWY 13L/31R', 'RWY 13R/31L', true],
  ];
  for (const [icao, t1, t2, two] of cases) {
    applyStation(icao, 'TWR');
    assert.equal(rwyBayLabel('twr'), t1, icao);
    assert.equal(rwyBayLabel('rwb'), t2, icao);
    assert.equal(hasRwb(), two, icao);
  }
  state.cfg.icao = 'KXYZ';
  const custom = [['09,27', 'RWY 09/27', false], [' 04 , 22 ,', 'RWY 04/22', false], ['', 'RWY 27', false],
    ['01,19,05,23,09,27', 'RWY 01/19', true]];
  for (const [rwys, t1, two] of custom) {
    Object.assign(state.cfg, { rwys, dep: '27' });
    assert.equal(rwyBayLabel('twr'), t1, rwys);
    assert.equal(hasRwb(), two, rwys);
  }
  Object.assign(state.cfg, { rwys: '', dep: '' });
  assert.equal(rwyBayLabel('twr'), 'RUNWAY');
  assert.deepEqual(rwyBayPairs(), [[]]);
});

test('a strip finds its runway bay by its runway or the runway in use', () => {
  applyStation('CYWG', 'TWR');
  Object.assign(state.cfg, { dep: '31', arr: '18' });
  const cases = [['dep', '18', 'rwb'], ['dep', '36', 'rwb'], ['dep', '31', 'twr'], ['dep', '13', 'twr'], ['dep', '', 'twr'],
    ['arr', '', 'rwb'], ['arr', ' 13 ', 'twr'], ['dep', '07', 'twr']];
  for (const [kind, rwy, bay] of cases) {
    assert.equal(rwyBay(blankStrip(kind, { rwy })), bay, `${kind} ${rwy}`);
  }
  state.cfg.icao = 'KXYZ';
  state.cfg.rwys = '09,27';
  assert.equal(rwyBay(blankStrip('dep', { rwy: '27' })), 'twr');
  assert.equal(bayShown('rwb'), false);
  put('dep', 'rwb');
  assert.equal(bayShown('rwb'), true, 'shown while a strip sits in it');
  assert.equal(bayShown('local'), false);
});
