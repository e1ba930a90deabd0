import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState, blankStrip } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks, unfill } from '../../../src/core/hooks.js';
import { AIRPORTS } from '../../../src/regional/data/airports.js';
import { codesInUse } from '../../../src/regional/squawk.js';
import { loadSample } from '../../../src/core/sample.js';
import { fromFeed, feedTime, feedControllers } from '../../../src/feed/read.js';
import { ingestFeed, feedSaid, feedState, NOT_A_FEED } from '../../../src/feed/ingest.js';
import { makeFeed } from '../../../../tools/vatsim-feed.mjs';
import { atisFrom } from '../../../src/airport/weather.js';

hooks.airports = AIRPORTS;
beforeEach(() => {
  setState(defaults());
  unfill('atisFrom');
});

const R = 3440.065;
const CYWG = [49.91, -97.24], CYXE = [52.17, -106.70], CYAV = [50.06, -97.03];
const NOW = Date.UTC(2026, 11, 19, 4, 0, 0);
const north = (from, d) => [from[0] + (d / R) * (180 / Math.PI), from[1]];

// A pilot `d` NM north of `from`.
function pilot(cs, plan, d = 0, gs = 0, from = CYWG) {
  const [latitude, longitude] = north(from, d);
  return { cid: 1, callsign: cs, latitude, longitude, groundspeed: gs, transponder: '2000', heading: 0, altitude: 800,
    flight_plan: plan === null ? null : { flight_rules: 'I', aircraft: 'B738/M-SDFGHIRWY/S', aircraft_faa: 'B738/L',
      aircraft_short: 'B738', departure: 'CYWG', arrival: 'CYYZ', altitude: '35000', route: 'KENPA J504', remarks: '/V/',
      deptime: '0430', assigned_transponder: '0000', ...plan } };
}
const feedOf = (pilots, over = {}) => ({ general: { update_timestamp: '2026-12-19T04:07:00.0000000Z' }, pilots, prefiles: [],
  controllers: [], atis: [], ...over });
const bays = () => state.strips.map(s => `${s.d.cs}:${s.bay}`).sort();

test('a plan record from a feed entry: aircraft forms, wake, suffix, rules, missing members', () => {
  const base = { departure: 'CYWG', arrival: 'CYXE' };
  const cases = [
    ['ICAO form', { aircraft: 'B738/M-SDE2E3FGHIRWXY/LB1', aircraft_short: 'B738', aircraft_faa: 'B738/L' },
      { type: 'B738', wake: 'M', suffix: 'L' }],
    ['super', { aircraft: 'A388/J-SDE2E3FGHIJ3J4J5M1RWXY/LB2D1', aircraft_faa: 'H/A388/L' }, { type: 'A388', wake: 'J', suffix: 'L' }],
    ['wake without equipment', { aircraft: 'C172/L', aircraft_faa: 'C172/G' }, { type: 'C172', wake: 'L', suffix: 'G' }],
    ['FAA form in the ICAO member', { aircraft: 'H/B744/L', aircraft_faa: 'H/B744/L' }, { type: 'H', wake: '', suffix: 'L' }],
    ['short name wins', { aircraft: 'B77W/H-SDE2/LB1', aircraft_short: 'B77W' }, { type: 'B77W', wake: 'H', suffix: '' }],
    ['no wake letter', { aircraft: 'DH8D', aircraft_faa: 'DH8D' }, { type: 'DH8D', wake: '', suffix: '' }],
    ['wake letter not a wake', { aircraft: 'B738/X-SDF', aircraft_faa: 'B738/l' }, { type: 'B738', wake: '', suffix: '' }],
    ['aircraft missing', {}, { type: '', wake: '', suffix: '' }],
    ['aircraft null', { aircraft: null, aircraft_faa: null, aircraft_short: null }, { type: '', wake: '', suffix: '' }],
    ['aircraft of the wrong type', { aircraft: 738, aircraft_faa: ['B738/L'] }, { type: '738', wake: '', suffix: '' }],
  ];
  for (const [name, fp, want] of cases) {
    const r = fromFeed('ACA1', { flight_plan: { ...base, ...fp } }, '');
    assert.deepEqual({ type: r.type, wake: r.wake, suffix: r.suffix }, want, name);
  }
  const full = fromFeed('WJA9', { flight_plan: { ...base, flight_rules: 'V', deptime: '0915', altitude: '4500', route: 'DCT',
    remarks: '/T/', assigned_transponder: '4711' } }, '0522');
  assert.deepEqual(full, { callsign: 'WJA9', type: '', wake: '', suffix: '', squawk: '4711', rules: 'VFR', deptime: '0915',
    dep: 'CYWG', dest: 'CYXE', alt: '4500', route: 'DCT', remarks: '/T/', eta: '0522' });
  for (const rules of ['I', 'Y', 'Z', '', null]) assert.equal(fromFeed('X', { flight_plan: { flight_rules: rules } }).rules, 'IFR', rules);
  const none = fromFeed('X', { flight_plan: null });
  assert.ok(Object.entries(none).every(([k, v]) => k === 'callsign' || k === 'rules' || v === ''), 'no plan: empty texts');
});

test('the feed time and its controllers', () => {
  const cases = [['2026-12-19T04:07:59.1234567Z', '04:07'], ['2026-12-19', '?'], [20261219, '?'], [null, '?']];
  for (const [t, want] of cases) assert.equal(feedTime({ general: { update_timestamp: t } }), want, String(t));
  assert.equal(feedTime({}), '?');
  assert.deepEqual(feedControllers({ controllers: [{ callsign: 'cywg_twr', frequency: '118.300' }, null, { callsign: 4 },
    { callsign: 'WPG_CTR', frequency: null }, 'CYWG_GND'] }), [{ cs: 'CYWG_TWR', freq: '118.300' }, { cs: '4', freq: '' },
    { cs: 'WPG_CTR', freq: '' }]);
});

test('which flights become strips at CYWG and at CYXE', () => {
  const toWg = { departure: 'CYYZ', arrival: 'CYWG' };
  const cases = [
    ['CYWG', 'departure at 45 kt 7 NM out', pilot('D1', {}, 7, 45), 'cl'],
    ['CYWG', 'departure 8.1 NM out', pilot('D2', {}, 8.1, 0), null],
    ['CYWG', 'departure at 50 kt', pilot('D3', {}, 1, 50), null],
    ['CYWG', 'arrival 150 NM out', pilot('A1', toWg, 149.9, 300), 'arr'],
    ['CYWG', 'arrival 151 NM out', pilot('A2', toWg, 151, 300), null],
    ['CYWG', 'arrival at 49 kt', pilot('A3', toWg, 2, 49), null],
    ['CYWG', 'St. Andrews at its field', pilot('L1', { departure: 'CYAV', arrival: 'CYPG' }, 2, 10, CYAV), 'local'],
    ['CYWG', 'St. Andrews 9 NM from its field', pilot('L2', { departure: 'CYAV', arrival: 'CYPG' }, 9, 10, CYAV), null],
    ['CYWG', 'no flight plan', pilot('N1', null, 1, 0), null],
    // Out of range, yet the same place on the sphere as the field.
    ['CYWG', 'latitude out of range', { ...pilot('B1', {}, 0, 0), latitude: 180 - CYWG[0], longitude: CYWG[1] + 180 }, null],
    ['CYWG', 'longitude out of range', { ...pilot('B4', {}, 0, 0), longitude: CYWG[1] + 360 }, null],
    ['CYWG', 'longitude of the wrong type', { ...pilot('B2', {}, 0, 0), longitude: '-97.24' }, null],
    ['CYWG', 'ground speed null', { ...pilot('B3', {}, 0, 0), groundspeed: null }, null],
    ['CYWG', 'overflight', pilot('O1', { departure: 'CYXE', arrival: 'CYYZ' }, 3, 400), null],
    ['CYXE', 'departure on the ground', pilot('X1', { departure: 'CYXE' }, 3, 0, CYXE), 'cl'],
    ['CYXE', 'arrival 100 NM out', pilot('X2', { departure: 'CYWG', arrival: 'CYXE' }, 100, 400, CYXE), 'arr'],
    ['CYXE', 'St. Andrews is no LOCAL field here', pilot('X3', { departure: 'CYAV', arrival: 'CYPG' }, 1, 0, CYAV), null],
    ['CYXE', 'CYWG departure', pilot('X4', {}, 1, 0), null],
  ];
  for (const [icao, name, p, want] of cases) {
    setState(defaults());
    state.cfg.icao = icao;
    ingestFeed(feedOf([p]), NOW);
    assert.deepEqual(bays(), want ? [`${p.callsign}:${want}`] : [], `${icao}: ${name}`);
  }
});

test('an arrival gets its ETA, the board its codes, ATIS and frequency; a departure its frequency', () => {
  hooks.atisFrom = atisFrom;
  const feed = feedOf([pilot('ARR1', { departure: 'CYYZ', arrival: 'CYWG', assigned_transponder: '4712' }, 60, 300),
    pilot('DEP1', { arrival: 'CYXE', aircraft_faa: 'B738/L' }, 1, 0)], {
    controllers: [{ callsign: 'CYWG_DEP', frequency: '118.800' }, { callsign: 'CYWG_E_DEP', frequency: '119.550' }],
    atis: [{ callsign: 'CYWG_ATIS', atis_code: 'Q', text_atis: ['INFO Q'] }],
    prefiles: [{ callsign: 'PRE1', flight_plan: { departure: 'CYWG', assigned_transponder: '4713' } }] });
  const r = ingestFeed(feed, NOW);
  const arr = state.strips.find(s => s.d.cs === 'ARR1');
  assert.equal(arr.d.etd, '0412', '60 NM at 300 kt is 12 minutes');
  assert.equal(arr.fp.eta, '0412');
  assert.equal(arr.vkey, 'ARR1|arr|CYYZ|CYWG');
  assert.equal(state.cfg.atis, 'Q');
  assert.equal(state.cfg.freq, '118.800');
  assert.equal(state.strips.find(s => s.d.cs === 'DEP1').d.freq, '118.800', 'CYXE is west: the main departure');
  assert.equal(state.strips.find(s => s.d.cs === 'DEP1').d.type, 'M/B738/L');
  for (const c of ['4712', '4713', '2000']) assert.ok(codesInUse().has(c), c);
  assert.deepEqual(feedState.controllers.map(c => c.cs), ['CYWG_DEP', 'CYWG_E_DEP']);
  assert.equal(feedSaid('CYWG', r), 'CYWG: 2 new, 0 changed. Feed 04:07Z.');
  assert.equal(feedSaid('CYAV', { fresh: 0, changed: 0, time: '?', noPos: true }),
    'CYAV: 0 new, 0 changed. Feed ?Z. No position stored for this airport: no range filter or ETA.');
});

test('prefiles: only when included, never for a callsign flying, LOCAL ones in LOCAL', () => {
  const feed = feedOf([pilot('FLY1', { departure: 'CYYZ', arrival: 'CYVR' }, 500, 400)], { prefiles: [
    { callsign: 'FLY1', flight_plan: { departure: 'CYWG', arrival: 'CYXE' } },
    { callsign: 'PRE1', flight_plan: { departure: 'CYWG', arrival: 'CYXE', aircraft_short: 'DH8D' } },
    { callsign: 'PRE2', flight_plan: { departure: 'CYAV', arrival: 'CYPG' } },
    { callsign: 'PRE3', flight_plan: { departure: 'CYYZ', arrival: 'CYWG' } },
    { callsign: 'PRE4', flight_plan: null }, null, { flight_plan: { departure: 'CYWG' } }] });
  ingestFeed(feed, NOW);
  assert.deepEqual(bays(), []);
  state.cfg.prefiles = true;
  ingestFeed(feed, NOW);
  assert.deepEqual(bays(), ['PRE1:cl', 'PRE2:local']);
  assert.ok(state.strips.every(s => s.pre && !s.offline));
  assert.equal(state.strips.find(s => s.d.cs === 'PRE2').d.rwy, AIRPORTS.CYAV.dep, 'the field\'s departure runway');
});

test('a second load adds nothing; a changed plan waits as a change; strips gone from the feed are offline', () => {
  state.cfg.prefiles = true;
  loadSample();
  const hand = blankStrip('dep', { cs: 'HAND1' });
  state.strips.push(hand);
  const { feed } = makeFeed({ pilots: 1500, seed: 3 });
  const first = ingestFeed(feed, NOW);
  const n = state.strips.length;
  assert.ok(first.fresh > 20 && state.strips.every(s => !s.sample), 'samples gone, strips made');
  assert.ok(state.strips.includes(hand), 'a strip made by hand stays');
  assert.deepEqual(ingestFeed(feed, NOW), { fresh: 0, changed: 0, time: '04:20', noPos: false });
  assert.equal(state.strips.length, n);

  const dep = state.strips.find(s => s.bay === 'cl' && s.vkey);
  const mine = feed.pilots.find(p => p.callsign === dep.fp.callsign);
  mine.flight_plan.route = 'DCT OTHER DCT';
  mine.flight_plan.altitude = '12000';
  const gone = state.strips.find(s => s.kind === 'arr');
  feed.pilots = feed.pilots.filter(p => p.callsign !== gone.fp.callsign);
  assert.equal(ingestFeed(feed, NOW).changed, 1);
  assert.equal(dep.chg.route, 'DCT OTHER DCT', 'offered as a newer plan');
  assert.notEqual(dep.d.route, 'DCT OTHER DCT', 'the strip keeps the old one until taken');
  assert.equal(gone.offline, true);
  assert.equal(state.strips.filter(s => s.offline).length, 1);
  assert.equal(hand.offline, false, 'a hand-made strip is never offline');
});

test('the generated feed gives exactly the strips its flights were placed for', () => {
  const { feed, expected, at } = makeFeed({ pilots: 1500, seed: 7 });
  for (const icao of ['CYWG', 'CYXE']) {
    setState(defaults());
    state.cfg.icao = icao;
    ingestFeed(feed, at);
    const want = [...expected[icao].dep.map(c => c + ':cl'), ...expected[icao].arr.map(c => c + ':arr'),
      ...expected[icao].local.map(c => c + ':local')].sort();
    assert.ok(want.length > 50, icao);
    assert.deepEqual(bays(), want, icao);
  }
});

test('what is not a feed leaves the board as it was; bad entries are skipped', () => {
  loadSample();
  const before = JSON.stringify(state);
  for (const bad of [null, 42, 'text', [], {}, { pilots: {} }, { pilots: null }, { general: {}, controllers: [] }]) {
    assert.throws(() => ingestFeed(bad, NOW), { message: NOT_A_FEED }, JSON.stringify(bad));
    assert.equal(JSON.stringify(state), before);
  }
  setState(defaults());
  const ok = pilot('OK1', {}, 1, 0);
  const r = ingestFeed({ pilots: [null, 5, 'x', [], { callsign: null }, { callsign: 'NOFP', flight_plan: 'x' },
    { ...pilot('BAD1', {}, 1, 0), flight_plan: { departure: ['CYWG'] } }, ok], prefiles: 'x', controllers: { a: 1 }, atis: 7,
  general: null }, NOW);
  assert.deepEqual(bays(), ['OK1:cl']);
  assert.equal(r.time, '?');
});

test('a dropped flight, a flight with a LOCAL strip and a LOCAL field that got a controller', () => {
  const local = { departure: 'CYAV', arrival: 'CYPG' };
  const cases = [
    ['a recent drop mark', () => { state.gone['D1|dep|CYWG|CYYZ'] = { t: NOW - 60e3 }; }, [pilot('D1', {}, 1, 0)], []],
    ['a drop mark over 12 hours old', () => { state.gone['D1|dep|CYWG|CYYZ'] = { t: NOW - 13 * 3600e3 }; },
      [pilot('D1', {}, 1, 0)], ['D1:cl']],
    ['a drop mark of a linked page', () => { state.gone['D1|dep|CYWG|CYYZ'] = { t: NOW, link: 'tok' }; },
      [pilot('D1', {}, 1, 0)], ['D1:cl']],
    // Airborne out of St. Andrews for Winnipeg, it would otherwise be an arrival.
    ['a LOCAL strip by hand under the callsign', () => { state.strips.push(blankStrip('dep', { cs: 'l2' }, { bay: 'local' })); },
      [pilot('L2', { departure: 'CYAV', arrival: 'CYWG' }, 12, 120, CYAV)], ['l2:local']],
    ['no LOCAL strip', () => {}, [pilot('L2', { departure: 'CYAV', arrival: 'CYWG' }, 12, 120, CYAV)], ['L2:arr']],
    ['a St. Andrews tower online', () => {
      state.strips.push(blankStrip('dep', { cs: 'L3' }, { bay: 'local', vkey: 'L3|dep|CYAV|CYPG' }));
    }, [pilot('L3', local, 1, 0, CYAV)], [], { controllers: [{ callsign: 'CYAV_TWR', frequency: '120.300' }] }],
  ];
  for (const [name, before, pilots, want, over = {}] of cases) {
    setState(defaults());
    before();
    ingestFeed(feedOf(pilots, over), NOW);
    assert.deepEqual(bays(), want, name);
  }
});
