import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState, blankStrip } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks, unfill } from '../../../src/core/hooks.js';
import { said } from '../../../src/core/status.js';
import { AIRPORTS } from '../../../src/regional/data/airports.js';
import { mergeES, newPlan, sig } from '../../../src/link/merge.js';
import { esState, plainRoute, planFromES } from '../../../src/link/look.js';
import { cleanFlight } from '../../../src/link/look.js';
import { flight } from './fixture.mjs';

hooks.airports = AIRPORTS;
beforeEach(() => setState(defaults()));

const linked = (bay, f, kind = 'dep') => {
  const s = blankStrip(kind, { cs: f.cs }, { bay });
  state.strips.push(s);
  mergeES(s, f);
  return s;
};
const ff = over => cleanFlight(flight(over, 1));

test('EuroScope\'s ground state moves a departure only forward from the bays it comes from', () => {
  // The fixture's route names runway 36, whose runway bay is the second one at CYWG.
  state.cfg.dep = '31';
  const cases = [
    ['cl', 'ST-UP', 'pst'], ['pdc', 'PUSH', 'pst'], ['gnd', 'PUSH', 'gnd'],
    ['cl', 'TAXI', 'gnd'], ['pst', 'TAXI', 'gnd'], ['seq', 'TAXI', 'seq'],
    ['seq', 'DEPA', 'rwb'], ['gnd', 'DEPA', 'rwb'], ['air', 'DEPA', 'air'], ['cl', 'NSTS', 'cl'],
  ];
  for (const [bay, ground, want] of cases) {
    setState(defaults());
    state.cfg.dep = '31';
    const s = linked(bay, ff({}));
    state.strips.push(blankStrip('dep', { cs: 'OTHER' }, { bay: want }));
    mergeES(s, ff({ ground }));
    assert.equal(s.bay, want, `${ground} in ${bay}`);
    if (want !== bay) assert.equal(state.strips.at(-1), s, 'moved to the bottom');
  }
  const arr = linked('arr', ff({ dest: 'CYWG' }), 'arr');
  mergeES(arr, ff({ dest: 'CYWG', ground: 'TAXI' }));
  assert.equal(arr.bay, 'arr', 'arrivals do not follow ground states');
});

test('a departure seen on the ground moves to AIRBORNE once it climbs away; the wake timer only when still low', () => {
  const stamps = [];
  hooks.wakeStart = (s, over) => {
    stamps.push([s.d.cs, over]);
    s.d.toff = `1234|${s.d.rwy}||D`;
  };
  let running = null;
  hooks.wakeRunning = () => running !== null;
  // A move by EuroScope is not the controller's move: its own wake rule stays out of it.
  hooks.wakeMoved = () => assert.fail('the controller\'s wake rule ran');
  const ground = { gs: 10, alt: 800 };
  const cases = [
    ['lifts off', [ground, { gs: 140, alt: 1100 }], 'air', true],
    ['lifts off with a timer already running', [ground, { gs: 140, alt: 1100 }], 'air', false, 20000],
    ['first seen high after take-off', [ground, { gs: 200, alt: 2800 }], 'air', false],
    ['fast but not climbing', [ground, { gs: 140, alt: 1000 }], 'twr', false],
    ['never seen slow', [{ gs: 45, alt: 800 }, { gs: 140, alt: 1500 }], 'twr', false],
    ['no radar target on the ground', [{ ...ground, pos: false }, { gs: 140, alt: 1500 }], 'twr', false],
  ];
  for (const [name, looks, want, wake, age = null] of cases) {
    setState(defaults());
    stamps.length = 0;
    running = age;
    const s = linked('twr', ff({ cs: 'JZA1', ...looks[0] }));
    s.d.hs = 'K';
    for (const l of looks.slice(1)) mergeES(s, ff({ cs: 'JZA1', ...l }));
    assert.equal(s.bay, want, name);
    assert.deepEqual(stamps, wake ? [['JZA1', false]] : [], name + ': wake timer');
    assert.equal(s.d.toff, wake ? '1234|36||D' : '', name + ': stamp');
    assert.equal(s.d.hs, want === 'air' ? '' : 'K', name + ': hold-short point');
  }
  for (const name of ['wakeStart', 'wakeRunning', 'wakeMoved']) unfill(name);
});

test('in AIRBORNE a radar controller holding the tag takes the strip off the board', () => {
  const cases = [
    ['CYWG_DEP', false, '', true], ['WPG_CTR', false, '', true], ['CYWG_APP', false, '', true],
    ['CYWG_TWR', false, '', false], ['CYWG_GND', false, '', false], ['', false, '', false],
    ['', true, 'CYWG_DEP', true], ['', true, 'CYWG_TWR', false],
  ];
  for (const [tracker, mine, me, gone] of cases) {
    setState(defaults());
    const s = linked('air', ff({ cs: 'JZA1', gs: 200, alt: 5000 }));
    mergeES(s, ff({ cs: 'JZA1', gs: 200, alt: 5000, tracker, mine }), me);
    assert.equal(state.strips.includes(s), !gone, `${tracker || me}`);
    if (gone) assert.match(said.at(-1).text, /^JZA1 left AIRBORNE: \S+ has the tag\.$/);
  }
});

test('only what EuroScope changed is taken, so the controller\'s own values stay', () => {
  const s = linked('cl', ff({ squawk: '4701', hdg: 90, cfl: 5000, clearance: false }));
  assert.deepEqual([s.d.ssr, s.d.hdg, s.d.calt, s.fl.cl], ['4701', '090', '50', false]);
  s.d.hdg = '120';
  s.d.calt = '70';
  mergeES(s, ff({ squawk: '4702', hdg: 90, cfl: 5000, clearance: true }));
  assert.deepEqual([s.d.ssr, s.d.hdg, s.d.calt, s.fl.cl], ['4702', '120', '70', true]);
  mergeES(s, ff({ squawk: '4702', hdg: 0, cfl: 1, clearance: true }));
  assert.deepEqual([s.d.hdg, s.d.calt], ['', 'ILS']);
});

test('a route that differs only by its SID and runway words is taken; another route raises FPL CHG', () => {
  const f = ff({ route: 'KENPA J504 DUNOP' });
  const s = blankStrip('dep', { cs: f.cs, route: 'KENPA J504 DUNOP', type: 'M/A320/L', dest: 'CYYZ', dept: 'CYWG',
    alt: '350' }, { bay: 'cl', fp: planFromES('dep', f, null) });
  state.strips.push(s);
  mergeES(s, f);
  const withSid = ff({ route: 'KENPA2/36 KENPA J504 DUNOP' });
  newPlan(s, planFromES('dep', withSid, null));
  mergeES(s, withSid);
  assert.equal(s.d.route, 'KENPA2/36 KENPA J504 DUNOP');
  assert.deepEqual([s.d.sid, s.d.rwy, s.chg], ['KENPA2', '36', null]);
  const airway = ff({ route: 'KENPA2/36 KENPA J89 DUNOP' });
  newPlan(s, planFromES('dep', airway, null));
  mergeES(s, airway);
  assert.equal(s.d.route, 'KENPA2/36 KENPA J504 DUNOP', 'the strip keeps its route');
  assert.equal(s.chg?.route, 'KENPA2/36 KENPA J89 DUNOP');
});

test('the last look of a flight', () => {
  const cases = [
    ['dep', { route: 'KENPA2/36 KENPA', squawk: '0000', hdg: 5, cfl: 2, final: 0, rfl: 35049 },
      { rwy: '36', sid: 'KENPA2', ssr: '', hdg: '005', calt: 'VIS', alt: '350' }],
    ['dep', { route: 'CYWG/18 KENPA', squawk: '4701', cfl: 4950, final: 24000 },
      { rwy: '18', sid: '', ssr: '4701', calt: '50', alt: '240' }],
    ['arr', { dest: 'CYWG', route: 'DUNOP J504 BEFAN AMBIL5/31R', cfl: -1 }, { rwy: '31R', sid: 'AMBIL5', calt: '' }],
    ['arr', { dest: 'CYWG', route: 'AMBIL5/31X', hdg: -3 }, { rwy: '', sid: '', hdg: '' }],
  ];
  for (const [kind, over, want] of cases) {
    const got = esState(kind, ff(over));
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${over.route} ${k}`);
  }
});

test('plain route', () => {
  const cases = [
    ['KENPA2/36 N0450F350 KENPA J504 DUNOP AMBIL5 CYYZ', 'KENPA J504 DUNOP'],
    ['cywg/18 kenpa.j504.dunop', 'KENPA J504 DUNOP'],
    ['CYWG KENPA3 KENPA', 'KENPA'],
    ['DCT', 'DCT'],
    ['GRZLY4X3 KENPA', 'KENPA'],
    ['', ''],
  ];
  for (const [route, want] of cases) assert.equal(plainRoute(route), want, route);
});

test('an arrival\'s plan gives its ETA from distance and ground speed', () => {
  const now = Date.UTC(2026, 0, 1, 12, 0);
  const cases = [
    [{ gs: 240 }, '1215'], [{ gs: 40 }, ''], [{ gs: 240, pos: false }, ''],
  ];
  for (const [over, want] of cases) {
    const f = cleanFlight(flight({ dest: 'CYWG', origin: 'CYYZ', rules: 'V', ...over }, 60));
    const p = planFromES('arr', f, [49.91, -97.24], now);
    assert.equal(p.eta, want, JSON.stringify(over));
    assert.equal(p.rules, 'VFR');
  }
  assert.equal(planFromES('dep', ff({ gs: 240 }), [49.91, -97.24], now).eta, '');
});

test('a plan from EuroScope is taken, taken silently, or waits as FPL CHG', () => {
  const filed = { callsign: 'ACA100', type: 'A320', wake: 'M', suffix: 'L', rules: 'IFR', dep: 'CYWG', dest: 'CYYZ',
    alt: '35000', route: 'KENPA J504 DUNOP', remarks: '/V/', squawk: '', deptime: '1230', engine: 'J', eta: '' };
  const strip = (d = {}) => blankStrip('dep', { cs: 'ACA100', type: 'M/A320/L', dept: 'CYWG', dest: 'CYYZ', alt: '350',
    route: 'KENPA J504 DUNOP', ...d }, { fp: { ...filed } });
  // [what, the strip's fields, the new plan's changes, taken into fp, waiting in chg]
  const cases = [
    ['only the remarks differ', {}, { remarks: '/T/' }, true, false],
    ['the same level written as a flight level', {}, { alt: 'FL350' }, true, false],
    ['a SID and runway word added', {}, { route: 'KENPA2/36 KENPA J504 DUNOP' }, true, false],
    ['another airway', {}, { route: 'KENPA J89 DUNOP' }, false, true],
    ['another type', {}, { type: 'A321' }, false, true],
    ['another destination', {}, { dest: 'CYOW' }, false, true],
    ['another level', {}, { alt: '37000' }, false, true],
    ['another level the controller already typed', { alt: '370' }, { alt: '37000' }, true, false],
    ['IFR to VFR, strip fields unchanged', {}, { rules: 'VFR' }, true, false],
  ];
  for (const [name, d, change, taken, waits] of cases) {
    const s = strip(d);
    s.chg = { ...filed, route: 'OLD' };
    const plan = { ...filed, ...change };
    newPlan(s, plan);
    assert.equal(s.fp === plan, taken, name + ': taken');
    assert.equal(s.chg === plan, waits, name + ': waits');
    if (!waits) assert.equal(s.chg, null, name + ': an older waiting change is cleared');
  }
  const bare = blankStrip('dep', { cs: 'ACA100' });
  const plan = { ...filed };
  newPlan(bare, plan);
  assert.equal(bare.fp, plan, 'a strip without a plan takes it');
});

test('plan signatures: the same flight plan whatever the level\'s writing and the procedure words', () => {
  const p = { type: 'A320', rules: 'IFR', dep: 'CYWG', dest: 'CYYZ', alt: '35000', route: 'KENPA J504 DUNOP', remarks: '/V/',
    squawk: '4701', eta: '' };
  const cases = [
    [{ alt: 'FL350' }, true], [{ alt: '350' }, true], [{ route: 'KENPA2/36 N0450F350 KENPA J504 DUNOP CYYZ' }, true],
    [{ route: 'kenpa.j504.dunop' }, true], [{ remarks: '/T/', squawk: '4702', eta: '1200' }, true],
    [{ alt: '37000' }, false], [{ route: 'KENPA J89 DUNOP' }, false], [{ rules: 'VFR' }, false], [{ type: 'A321' }, false],
    [{ dest: 'CYOW' }, false], [{ dep: 'CYAV' }, false],
  ];
  for (const [change, same] of cases) assert.equal(sig({ ...p, ...change }) === sig(p), same, JSON.stringify(change));
  assert.equal(sig(p), 'A320|IFR|CYWG|CYYZ|350|KENPA J504 DUNOP');
});
