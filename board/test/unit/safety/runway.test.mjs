import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blankStrip } from '../../../src/core/state.js';
import { hsOn, hsCat2, hsName, hsSay, rwyOccupied, rwyTraffic, rwyTrafficText } from '../../../src/safety/runway.js';
import { mapIntxns, feetText } from '../../../src/safety/intxns.js';
import { fitProc } from '../../../src/regional/sources.js';
import { hooks } from '../../../src/core/hooks.js';
import { MAPS } from '../../../src/regional/data/maps.js';

test('hold-short values as said', () => {
  const cases = [
    ['A', false, '', 'Hold short of taxiway A'],
    ['18/36', true, '', 'On runway 18/36'],
    ['31', true, '', 'On runway 31'],
    ['CAT2-31', false, '31', 'Hold short of the CAT II hold line, runway 31'],
    ['CAT2-36L', false, '36L', 'Hold short of the CAT II hold line, runway 36L'],
    ['CAT2-X', false, '', 'Hold short of taxiway CAT2-X'],
  ];
  for (const [v, on, cat2, say] of cases) {
    assert.equal(hsOn(v), on, v);
    assert.equal(hsCat2(v), cat2, v);
    assert.equal(hsSay(v), say, v);
  }
  assert.equal(hsName('18/36'), 'runway 18/36');
});

test('a strip in GROUND on 18/36 is traffic for arrivals on 36 and 18, not 31; the first strip counts', () => {
  const on = blankStrip('dep', { cs: 'WJA1', dept: 'CYWG', hs: '18/36' }, { bay: 'gnd' });
  const second = blankStrip('dep', { cs: 'WJA2', dept: 'CYWG', hs: '18/36' }, { bay: 'gnd' });
  const taxiing = blankStrip('dep', { cs: 'WJA3', dept: 'CYWG', hs: 'A' }, { bay: 'gnd' });
  const lined = blankStrip('dep', { cs: 'WJA4', dept: 'CYWG', hs: '31' }, { bay: 'twr' });
  const occ = rwyOccupied([on, second, taxiing, lined]);
  assert.deepEqual([...occ.keys()], ['18/36']);
  const arr = (rwy, bay = 'arr', dest = 'CYWG') => blankStrip('arr', { cs: 'ACA2', dest, rwy }, { bay });
  const opt = { icao: 'CYWG', rwyInUse: '36' };
  const t = rwyTraffic(arr('36'), occ, opt);
  assert.equal(t.strip, on);
  assert.equal(rwyTrafficText(t), 'Traffic on runway 18/36: WJA1 is on it (GROUND). No landing clearance until it is off');
  assert.ok(rwyTraffic(arr('18', 'rwb'), occ, opt));
  assert.ok(rwyTraffic(arr(''), occ, opt), 'no runway: the one in use');
  assert.equal(rwyTraffic(arr('31'), occ, opt), null);
  assert.equal(rwyTraffic(arr('36', 'gnd'), occ, opt), null, 'only SEQ ARRIVAL and the runway bays');
  assert.equal(rwyTraffic(arr('36', 'arr', 'CYXE'), occ, opt), null, 'another airport');
});

test('intersection departures at CYWG give the published and measured distances, sorted', () => {
  const got = mapIntxns(MAPS.CYWG).map(e => `${e.end} ${e.twy} ${feetText(e)}`);
  assert.deepEqual(got, ['13 B 5,700’', '13 V ≈3,900’', '18 F ≈6,900’', '18 P 6,200’', '18 K ≈4,800’',
    '31 V 5,200’', '31 B ≈2,900’', '36 K ≈6,200’', '36 P ≈4,600’', '36 F ≈4,100’']);
});

test('a new runway removes only a listed procedure that does not serve it', () => {
  Object.assign(hooks, { esLook: () => null, boardEse: () => ({}) });
  const cases = [['KARIS3', '31', ''], ['KARIS3', '36', 'KARIS3'], ['NOSUCH1', '31', 'NOSUCH1'], ['KARIS3', '', '']];
  for (const [sid, rwy, want] of cases) {
    const d = { dept: 'CYWG', sid, rwy };
    fitProc(d, 'dep');
    assert.equal(d.sid, want, `${sid} on ${rwy}`);
  }
});
