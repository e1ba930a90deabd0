import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blankStrip } from '../../../src/core/state.js';
import {
  wakeCat, wakeRunways, wakeStamp, wakeAge, wakeSources, wakeHold, wakeText, wakeMoved, holdRed,
} from '../../../src/safety/wake.js';

const NOW = Date.UTC(2026, 11, 19, 12, 0, 0);
const MIN = 60000;
let n = 0;
const strip = (kind, bay, d = {}, extra = {}) => blankStrip(kind, { cs: 'T' + ++n, dept: 'CYWG', ...d }, { bay, ...extra });
// A strip that took off (or overshot) `ago` ms before NOW on `rwy`, of category `cat`.
const gone = (cat, rwy, ago, { over = false, intxn = '', bay = 'air', cs } = {}) => {
  const s = strip('dep', bay, { cs: cs ?? 'LEAD' + ++n, cat, rwy, intxn });
  s.d.toff = wakeStamp(s, over, NOW - ago);
  return s;
};
const holdFor = (s, board, closed = [], front = 'top') =>
  wakeHold(s, wakeSources(board, closed, 'CYWG', NOW), { strips: board, icao: 'CYWG', front, now: NOW });

test('wake category: CAT box, then the type, the filed letter, the type lists and the filed plan', () => {
  const cases = [
    [{ cat: 'h', type: 'C172' }, null, 'H'],
    [{ type: 'A388' }, null, 'J'],
    [{ type: 'H/B744/L' }, null, 'H'],
    [{ type: 'M/A388' }, null, 'J'],
    [{ type: 'B77W/L' }, null, 'H'],
    [{ type: 'DH8D' }, null, 'M'],
    [{ type: 'SR22/G' }, null, 'L'],
    [{ type: 'XX99' }, { type: 'XX99', wake: 'M' }, 'M'],
    [{ type: 'ZZ11' }, { type: 'XX99', wake: 'M' }, ''],
    [{ type: '' }, null, ''],
  ];
  for (const [d, fp, want] of cases) assert.equal(wakeCat(strip('dep', 'twr', d, { fp })), want, JSON.stringify(d));
});

test('runways against each other: same, opposite, crossing; parallels and unknowns are the same runway', () => {
  const cases = [['36', '36', 'same'], ['36', '18', 'opposite'], ['18', '36', 'opposite'], ['36', '31', 'crossing'],
    ['13', '31', 'opposite'], ['18L', '18R', 'same'], ['', '31', 'same'], ['36', 'X', 'same'], ['04', '22', 'opposite']];
  for (const [a, b, want] of cases) assert.equal(wakeRunways(a, b), want, `${a} -> ${b}`);
});

test('a heavy gone from 36 holds a medium waiting by runway and intersection as the table says', () => {
  const cases = [
    ['same runway', { rwy: '36' }, 'same', 2, true],
    ['at an intersection', { rwy: '36', intxn: 'K' }, 'intxn', 3, true],
    ['opposite direction', { rwy: '18' }, 'overflown', 3, true],
    ['crossing runway', { rwy: '31' }, 'crossing', 2, false],
  ];
  for (const [name, d, sit, min, red] of cases) {
    const lead = gone('H', '36', 0);
    const s = strip('dep', 'rwb', { type: 'B738', ...d });
    const h = holdFor(s, [lead, s]);
    assert.equal(h.sit, sit, name);
    assert.equal(h.min, min, name);
    assert.equal(h.left, min * MIN, name);
    assert.equal(holdRed(h), red, name);
  }
  const s = strip('dep', 'rwb', { type: 'B738', rwy: '36' });
  const h = holdFor(s, [gone('H', '36', 55 * 1000, { cs: 'ACA870' }), s]);
  assert.equal(wakeText(h), '2 min behind ACA870 (heavy), same runway. 1:05 to run.');
});

test('an overshoot counts as overflown; a source without category and a medium behind a medium owe nothing', () => {
  const s = strip('dep', 'rwb', { type: 'C172', rwy: '36' });
  assert.equal(holdFor(s, [gone('M', '36', 0, { over: true }), s]).sit, 'overflown');
  const m = strip('dep', 'rwb', { type: 'B738', rwy: '36' });
  assert.equal(holdFor(m, [gone('M', '36', 0), m]), null);
  assert.equal(holdFor(m, [gone('', '36', 0), m]), null);
  // A follower without category counts as light.
  const unknown = strip('dep', 'rwb', { type: 'ZZZZ', rwy: '36' });
  assert.equal(holdFor(unknown, [gone('M', '36', 0), unknown]).min, 2);
});

test('the non-crossing hold wins over a longer crossing one; the same callsign never holds itself', () => {
  const s = strip('dep', 'rwb', { type: 'C172', rwy: '36', cs: 'CGABC' });
  const h = holdFor(s, [gone('J', '31', 0), gone('M', '36', 30 * 1000), s]);
  assert.equal(h.sit, 'same');
  assert.equal(h.left, 90 * 1000);
  assert.equal(holdFor(s, [gone('H', '36', 0, { cs: 'CGABC' }), s]), null);
});

test('stamps: four minutes old no longer count, ahead of this clock count as just now, damaged ones never', () => {
  const s = strip('dep', 'air', { rwy: '36' });
  const cases = [[-3 * MIN, 0], [-4 * MIN, null], [0, 0], [3 * MIN + 59999, 3 * MIN + 59999], [4 * MIN, null]];
  for (const [ago, want] of cases) {
    s.d.toff = wakeStamp(s, false, NOW - ago);
    assert.equal(wakeAge(s, NOW), want, `stamp ${ago} ms ago`);
  }
  for (const bad of ['', 'x|36||D', '123|36|D', '123|36||Q', '1|2|3|D|5']) {
    s.d.toff = bad;
    assert.equal(wakeAge(s, NOW), null, bad);
  }
  s.d.intxn = 'K|X';
  assert.equal(wakeStamp(s, true, NOW), `${NOW}|36|KX|O`);
});

test('a dropped departure still holds the ones behind it; a departure with its own timer is not waiting', () => {
  const lead = gone('H', '36', 10 * 1000);
  const s = strip('dep', 'rwb', { type: 'B738', rwy: '36' });
  assert.equal(holdFor(s, [s], [lead]).sit, 'same');
  s.d.toff = wakeStamp(s, false, NOW);
  assert.equal(holdFor(s, [s], [lead]), null);
  const far = strip('dep', 'rwb', { type: 'B738', rwy: '36', dept: 'CYXE' });
  assert.equal(holdFor(far, [far], [lead]), null, 'another airport');
});

test('two waiting in the runway bay: the one behind owes the interval before the lead has gone', () => {
  const heavy = strip('dep', 'rwb', { type: 'B77W', rwy: '36', cs: 'ACA1' });
  const light = strip('dep', 'rwb', { type: 'C172', rwy: '36' });
  const h = holdFor(light, [heavy, light]);
  assert.deepEqual([h.min, h.gone, h.lead.cs, holdRed(h)], [2, false, 'ACA1', true]);
  assert.equal(wakeText(h), '2 min behind ACA1 (heavy), same runway. It has not gone yet.');
  assert.equal(holdFor(heavy, [heavy, light]), null, 'the heavy is first');
  // Next to depart at the bottom: the order turns round.
  assert.equal(holdFor(light, [heavy, light], [], 'bottom'), null);
  assert.equal(holdFor(light, [light, heavy], [], 'bottom').lead.cs, 'ACA1');
  // A lead on a crossing runway is passed over.
  const cross = strip('dep', 'twr', { type: 'B77W', rwy: '31' });
  const behind = strip('dep', 'twr', { type: 'C172', rwy: '36' });
  assert.equal(holdFor(behind, [cross, behind]), null);
});

test('moving to AIRBORNE starts the timer; back within a minute takes it away, after a minute keeps it', () => {
  const s = strip('dep', 'rwb', { rwy: '36', intxn: 'K' });
  s.bay = 'air';
  wakeMoved(s, 'rwb', NOW);
  assert.equal(s.d.toff, `${NOW}|36|K|D`);
  s.bay = 'rwb';
  wakeMoved(s, 'air', NOW + 59 * 1000);
  assert.equal(s.d.toff, '');
  s.bay = 'air';
  wakeMoved(s, 'gnd', NOW);
  s.bay = 'gnd';
  wakeMoved(s, 'air', NOW + 61 * 1000);
  assert.equal(s.d.toff, `${NOW}|36|K|D`);
  const fromLocal = strip('dep', 'air', { rwy: '36' });
  wakeMoved(fromLocal, 'local', NOW);
  assert.equal(fromLocal.d.toff, '', 'LOCAL is not a ground bay');
  const running = gone('H', '31', 30 * 1000, { bay: 'rwb' });
  const before = running.d.toff;
  running.bay = 'air';
  wakeMoved(running, 'rwb', NOW);
  assert.equal(running.d.toff, before, 'a running timer is kept');
});
