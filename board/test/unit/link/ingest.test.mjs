import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState, blankStrip } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks, unfill } from '../../../src/core/hooks.js';
import { AIRPORTS } from '../../../src/regional/data/airports.js';
import { ingestES } from '../../../src/link/ingest.js';
import { flight, snapshot, CYAV } from './fixture.mjs';

hooks.airports = AIRPORTS;
beforeEach(() => setState(defaults()));

const bays = () => state.strips.map(s => `${s.d.cs}:${s.bay}`);

test('which flights get a new strip, and in which bay', () => {
  const arr = { origin: 'CYYZ', dest: 'CYWG', gs: 250, alt: 9000 };
  const cases = [
    ['departure on the ground 7 NM out', flight({}, 7), {}, 'cl'],
    ['departure 9 NM out', flight({}, 9), {}, null],
    ['departure rolling at 50 kt', flight({ gs: 50 }, 1), {}, null],
    ['no radar target, every departure listed', flight({ pos: false, lat: 0, lon: 0 }), {}, 'cl'],
    ['no radar target, only connected ones', flight({ pos: false, lat: 0, lon: 0 }), { esWaiting: false }, null],
    ['no radar target; the feed\'s prefiles setting is another one', flight({ pos: false, lat: 0, lon: 0 }),
      { esWaiting: false, prefiles: true }, null],
    ['no radar target, tracked by another', flight({ pos: false, tracker: 'CZWG_CTR' }), {}, null],
    ['no radar target, tracked by me', flight({ pos: false, tracker: 'CYWG_TWR', mine: true }), {}, 'cl'],
    ['no radar target, already DEPA', flight({ pos: false, ground: 'DEPA' }), {}, null],
    ['arrival 150 NM out', flight(arr, 150), {}, 'arr'],
    ['arrival 151 NM out', flight(arr, 151), {}, null],
    ['arrival 151 NM out, range 200', flight(arr, 151), { range: 200 }, 'arr'],
    ['St. Andrews departure at its field', flight({ origin: 'CYAV' }, 2, CYAV), {}, 'local'],
    ['St. Andrews departure far from its field', flight({ origin: 'CYAV' }, 20, CYAV), {}, null],
    ['St. Andrews departure without radar target', flight({ origin: 'CYAV', pos: false }), {}, 'local'],
    ['St. Andrews departure without radar target, only connected ones', flight({ origin: 'CYAV', pos: false }),
      { esWaiting: false }, null],
    ['overflight', flight({ origin: 'CYXE', dest: 'CYYZ', gs: 400 }, 10), {}, null],
  ];
  for (const [name, f, cfg, want] of cases) {
    setState(defaults());
    Object.assign(state.cfg, cfg);
    ingestES(snapshot([f]));
    assert.deepEqual(bays(), want ? [`ACA100:${want}`] : [], name);
  }
});

test('St. Andrews departures go to LOCAL only on the Winnipeg board while the field is unstaffed', () => {
  const f = flight({ origin: 'CYAV' }, 1, CYAV);
  ingestES(snapshot([f], { controllers: [{ cs: 'CYAV_TWR', freq: '118.000' }] }));
  assert.deepEqual(bays(), []);
  ingestES(snapshot([f]));
  assert.deepEqual(bays(), ['ACA100:local']);
  assert.equal(state.strips[0].d.rwy, AIRPORTS.CYAV?.dep ?? '', 'the field\'s own runway');
  ingestES(snapshot([f], { controllers: [{ cs: 'CYAV_TWR', freq: '118.000' }] }));
  assert.deepEqual(bays(), [], 'dropped once St. Andrews is staffed');
  assert.equal(state.closed[0].d.cs, 'ACA100');
});

test('a new departure strip carries its plan, EuroScope\'s runway and the departure frequency', () => {
  const f = flight({ squawk: '4712', depRwy: '31', route: 'N0450F350 KENPA J504 DUNOP', cfl: 7000, hdg: 90 }, 1);
  ingestES(snapshot([f], { controllers: [{ cs: 'CYWG_DEP', freq: '121.000' }] }));
  const [s] = state.strips;
  assert.equal(s.bay, 'cl');
  assert.deepEqual(
    [s.d.cs, s.d.dest, s.d.dept, s.d.type, s.d.ssr, s.d.rwy, s.d.alt, s.d.freq, s.d.etd, s.d.calt, s.d.hdg, s.d.iv],
    ['ACA100', 'CYYZ', 'CYWG', 'M/A320/L', '4712', '31', '350', '121.000', '1230', '70', '090', 'I']);
  assert.equal(s.fp.fromES, true);
  assert.equal(s.vkey, 'ACA100|dep|CYWG|CYYZ');
  assert.equal(s.voice, '');
});

test('a flight that leaves the list goes offline and comes back; a dropped one stays dropped', () => {
  ingestES(snapshot([flight({}, 1), flight({ cs: 'WJA5' }, 1)]));
  assert.deepEqual(bays(), ['ACA100:cl', 'WJA5:cl']);
  ingestES(snapshot([flight({ cs: 'WJA5' }, 1)]));
  assert.deepEqual(state.strips.map(s => s.offline), [true, false]);
  ingestES(snapshot([flight({}, 1), flight({ cs: 'WJA5' }, 1)]));
  assert.deepEqual(state.strips.map(s => s.offline), [false, false]);
  state.gone['WJA5|dep|CYWG|CYYZ'] = { t: Date.now(), link: '' };
  state.strips.splice(1, 1);
  ingestES(snapshot([flight({}, 1), flight({ cs: 'WJA5' }, 1)]));
  assert.deepEqual(bays(), ['ACA100:cl'], 'the drop mark holds');
});

test('damaged snapshot members are passed over without harm', () => {
  const data = snapshot([null, 'x', 7, [], {}, { cs: '' }, flight({ cs: 'ok1', gs: 'fast', hdg: null, alt: '?' }, 1),
    flight({ cs: 'ACA2' }, 1)], { controllers: [null, 3, { cs: 5 }], runways: [null, { name: 7 }] });
  assert.doesNotThrow(() => ingestES(data));
  assert.deepEqual(bays(), ['OK1:cl', 'ACA2:cl'], 'numbers that are not numbers count as 0');
  assert.doesNotThrow(() => ingestES({ flights: 'none', controllers: {}, runways: 1 }));
  assert.equal(state.strips.length, 2);
});

test('a strip made by hand links to its flight; sample strips leave', () => {
  const mine = blankStrip('dep', { cs: 'ACA100', dest: 'CYYZ', dept: 'CYWG', type: 'M/A320/L', alt: '350',
    route: 'KENPA J504 DUNOP' }, { fp: { callsign: 'ACA100', dep: 'CYWG', type: 'A320', rules: 'IFR', dest: 'CYYZ',
    alt: '35000', route: 'KENPA J504 DUNOP' } });
  const sample = blankStrip('dep', { cs: 'SMP1' }, { sample: true });
  state.strips.push(mine, sample);
  ingestES(snapshot([flight({ squawk: '4701' }, 1)]));
  assert.deepEqual(bays(), ['ACA100:cl']);
  assert.equal(state.strips[0], mine);
  assert.equal(mine.d.ssr, '4701');
  assert.equal(mine.fp.engine, 'J');
  assert.equal(mine.chg, null, 'the same plan, taken silently');
});

test('EuroScope runways are followed when asked; the live board may hold them', () => {
  const runways = [{ name: '31', dep: true, arr: false }, { name: '13', dep: false, arr: false },
    { name: '18', dep: false, arr: true }, { name: '36', dep: false, arr: false }];
  ingestES(snapshot([], { runways }));
  assert.deepEqual([state.cfg.dep, state.cfg.arr], ['31', '18']);
  setState(defaults());
  state.cfg.follow = false;
  ingestES(snapshot([], { runways }));
  assert.deepEqual([state.cfg.dep, state.cfg.arr], ['36', '36']);
  setState(defaults());
  state.cfg.icao = 'KXYZ';
  ingestES(snapshot([], { runways: [...runways, { name: '31', dep: false, arr: false }], apt: 'KXYZ' }));
  assert.equal(state.cfg.rwys, '31,13,18,36');
});

test('an observer or an ATIS at St. Andrews leaves it a LOCAL field', () => {
  const f = flight({ origin: 'CYAV' }, 1, CYAV);
  for (const [cs, want] of [['CYAV_OBS', ['ACA100:local']], ['CYAV_ATIS', ['ACA100:local']], ['CYAV_GND', []]]) {
    setState(defaults());
    ingestES(snapshot([f], { controllers: [{ cs, freq: '118.000' }] }));
    assert.deepEqual(bays(), want, cs);
  }
});

test('the live board hears what EuroScope changed once the link has settled, and the runways followed', () => {
  const now = 10_000_000;
  const heard = [];
  const shared = [];
  hooks.liveOn = () => true;
  hooks.syncFromES = before => heard.push(before);
  hooks.shareCfg = keys => shared.push(keys);
  ingestES(snapshot([flight({ squawk: '4701' }, 1)]), now, now - 1000);
  assert.equal(heard.length, 0, 'not in the first seconds after linking');
  const s = state.strips[0];
  ingestES(snapshot([flight({ squawk: '4702', ground: 'TAXI' }, 1)]), now + 6000, now - 1000);
  assert.equal(heard.length, 1);
  const w = heard[0].get(s.id);
  assert.deepEqual([w.bay, w.ssr, w.rwy, w.cl, w.toff, w.hs], ['cl', '4701', '36', false, '', ''], 'the values before');
  assert.deepEqual([s.bay, s.d.ssr], ['gnd', '4702']);
  const runways = [{ name: '31', dep: true, arr: true }];
  const cases = [
    ['TWR follows and shares', 'TWR', () => false, ['31', '31'], [['dep', 'arr']]],
    ['DEL follows, shares nothing', 'DEL', () => false, ['31', '31'], []],
    ['the live board decides the departure runway', 'TWR', k => k === 'dep', ['36', '31'], [['arr']]],
  ];
  for (const [name, position, held, want, shares] of cases) {
    setState(defaults());
    state.cfg.position = position;
    shared.length = 0;
    hooks.rwyHeld = held;
    ingestES(snapshot([], { runways }), now, now);
    assert.deepEqual([state.cfg.dep, state.cfg.arr], want, name);
    assert.deepEqual(shared, shares, name);
  }
  for (const name of ['liveOn', 'syncFromES', 'shareCfg', 'rwyHeld']) unfill(name);
});

test('a snapshot says it changed the board exactly when the saved board differs', async () => {
  const { core } = await import('../../../src/core/state.js');
  const t0 = 20_000_000;
  const arr = (over = {}, out = 60) => flight({ cs: 'ARR1', origin: 'CYYZ', dest: 'CYWG', gs: 250, alt: 9000, ...over }, out);
  const dep = (over = {}) => flight({ cs: 'DEP1', ...over }, 1);
  const over = flight({ cs: 'OVR1', origin: 'CYXE', dest: 'CYYZ', gs: 400 }, 30);
  const lcl = flight({ cs: 'LCL1', origin: 'CYAV', dest: 'CYPG' }, 1, CYAV);
  const base = [dep(), arr(), over, lcl];
  // [step, flights, snapshot members, minutes later, whether the board changes]
  const steps = [
    ['new strips', base, {}, 0, true],
    ['the same snapshot again', base, {}, 0, false],
    ['an overflight moves', [dep(), arr(), { ...over, lat: over.lat + 0.1 }, lcl], {}, 0, false],
    ['a squawk', [dep({ squawk: '4701' }), arr(), over, lcl], {}, 0, true],
    ['a ground state move', [dep({ squawk: '4701', ground: 'ST-UP' }), arr(), over, lcl], {}, 0, true],
    ['the arrival closer: a new ETA', [dep({ squawk: '4701', ground: 'ST-UP' }), arr({}, 20), over, lcl], {}, 0, true],
    ['a departure leaves the list', [arr({}, 20), over, lcl], {}, 0, true],
    ['and comes back', [dep({ squawk: '4701', ground: 'ST-UP' }), arr({}, 20), over, lcl], {}, 0, true],
    ['a changed plan', [dep({ squawk: '4701', ground: 'ST-UP', route: 'KENPA2/36 KENPA J89 DUNOP' }), arr({}, 20), over,
      lcl], {}, 0, true],
    ['EuroScope\'s runways and a departure controller', base, {
      runways: [{ name: '31', dep: true, arr: true }], controllers: [{ cs: 'CYWG_DEP', freq: '124.100' }] }, 0, true],
    ['St. Andrews staffed', base, { controllers: [{ cs: 'CYAV_TWR', freq: '118.000' }] }, 0, true],
    ['a radar controller has the tag in AIRBORNE', [dep({ tracker: 'CYWG_DEP', gs: 200, alt: 5000 }), arr(), over], {}, 0,
      true],
    ['the dropped flight out of the list for six minutes: its mark goes', [arr(), over], {}, 6, true],
    ['nothing more', [arr(), over], {}, 6, false],
  ];
  setState(defaults());
  state.strips.push(blankStrip('dep', { cs: 'SMP1' }, { sample: true }));
  for (const [name, flights, extra, later, changes] of steps) {
    if (name.startsWith('a radar controller')) state.strips.find(s => s.d.cs === 'DEP1').bay = 'air';
    const before = core();
    const said = ingestES(snapshot(flights, extra), t0 + later * 60_000);
    assert.equal(core() !== before, changes, name + ': the board');
    assert.equal(said, changes, name + ': what the snapshot says');
  }
  assert.ok(!state.strips.some(s => s.d.cs === 'DEP1') && !state.gone['DEP1|dep|CYWG|CYYZ'], 'the run went to its end');
});

test('flights whose callsigns differ only in case are two flights, each with its own strip', () => {
  const upper = flight({ route: 'KENPA J504 DUNOP' }, 1);
  const lower = flight({ cs: 'aca100', route: 'KARIS V300 CYXE', dest: 'CYXE' }, 2);
  ingestES(snapshot([upper, lower]));
  assert.deepEqual(state.strips.map(s => [s.fp.callsign, s.d.dest]), [['ACA100', 'CYYZ'], ['aca100', 'CYXE']]);
  ingestES(snapshot([upper, lower]));
  assert.equal(state.strips.length, 2);
  assert.deepEqual(state.strips.map(s => [s.fp.callsign, s.d.dest, !!s.chg]), [['ACA100', 'CYYZ', false], ['aca100', 'CYXE', false]]);
});

test('an arrival keeps taking EuroScope\'s ETA while a changed plan waits as FPL CHG', () => {
  const t0 = Date.UTC(2026, 0, 1, 12, 0);
  const arr = (out, route = 'DUNOP J504 BEFAN') => flight({ cs: 'ARR1', origin: 'CYYZ', dest: 'CYWG', gs: 240, alt: 9000, route },
    out);
  ingestES(snapshot([arr(60)]), t0);
  const [s] = state.strips;
  assert.equal(s.d.etd, '1215');
  ingestES(snapshot([arr(40, 'DUNOP J89 BEFAN')]), t0);
  assert.ok(s.chg, 'another airway waits as FPL CHG');
  assert.deepEqual([s.d.etd, s.o.etd], ['1210', '1210'], 'the ETA follows the flight');
  s.d.etd = '1230';
  ingestES(snapshot([arr(20, 'DUNOP J89 BEFAN')]), t0);
  assert.equal(s.d.etd, '1230', 'an ETA the controller typed stays');
});
