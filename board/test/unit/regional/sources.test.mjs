import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { procSource, procsFor, procIcao, procKind, SOURCE } from '../../../src/regional/index.js';
import { hooks } from '../../../src/core/hooks.js';

const entries = (list) => list.map((e) => [e.name, e.rwys ? [...e.rwys].sort() : '*']);

let es = null, ese = {};
beforeEach(() => {
  es = null; ese = {};
  Object.assign(hooks, { esLook: () => es, boardEse: () => ese });
});

test('procedures come from EuroScope, else the imported .ese, else the built-in table', () => {
  const esProcs = [['SID', '36', 'KARIS3'], ['STAR', '36', 'AMBIL5'], ['SID', '31', 'VOGIG2']];
  ese = { CYWG: { SID: [['13', 'MUSIB1']], STAR: [] }, CYXE: { SID: [['27', 'ERDED2']], STAR: [] } };
  const cases = [
    // EuroScope snapshot, icao, kind, from, names
    [{ linked: true, apt: 'CYWG', procs: esProcs }, 'CYWG', 'SID', 'EuroScope sector file', ['KARIS3', 'VOGIG2']],
    [{ linked: true, apt: 'CYWG', procs: esProcs }, 'CYWG', 'STAR', 'EuroScope sector file', ['AMBIL5']],
    [{ linked: false, apt: 'CYWG', procs: esProcs }, 'CYWG', 'SID', 'imported .ese', ['MUSIB1']],
    [{ linked: true, apt: 'CYXE', procs: esProcs }, 'CYWG', 'SID', 'imported .ese', ['MUSIB1']],
    [{ linked: true, apt: 'CYWG', procs: [] }, 'CYWG', 'SID', 'imported .ese', ['MUSIB1']],
    // the .ese has no STAR for CYWG: the built-in list, in its own order
    [null, 'CYWG', 'STAR', SOURCE, ['AMBIL5', 'BEFAN5', 'KELTO5', 'NORAK6', 'PEPNO5']],
    [null, 'CYXE', 'SID', 'imported .ese', ['ERDED2']],
    [null, 'CYQT', 'SID', SOURCE, ['LESIS4', 'NUBOM3', 'CYQT1']],
    [null, 'CYMJ', 'STAR', SOURCE, []],
    [null, 'KMSP', 'SID', SOURCE, []],
  ];
  for (const [snap, icao, kind, from, names] of cases) {
    es = snap;
    const got = procSource(icao, kind);
    assert.equal(got.from, from, `${icao} ${kind} ${JSON.stringify(snap)}`);
    assert.deepEqual(got.list.map((e) => e.name), names, `${icao} ${kind}`);
  }
});

test('equal names merge into one entry with all their runways, sorted by name', () => {
  es = { linked: true, apt: 'CYWG', procs: [['SID', '36', 'YWG3'], ['SID', '31', 'GRZLY5'], ['SID', '13', 'YWG3'], ['SID', '36', 'GRZLY5'], ['SID', '', 'DUXUS2']] };
  assert.deepEqual(entries(procSource('CYWG', 'SID').list), [['DUXUS2', '*'], ['GRZLY5', ['31', '36']], ['YWG3', ['13', '36']]]);
  es = null;
  ese = { CYXE: { SID: [['27', 'ERDED2'], ['09', 'CYXE9'], ['27', 'CYXE9'], ['15', 'CYXE9']], STAR: [] } };
  assert.deepEqual(entries(procSource('CYXE', 'SID').list), [['CYXE9', ['09', '15', '27']], ['ERDED2', ['27']]]);
});

test('procedures for a runway keep those serving it and those for any runway', () => {
  const cases = [
    ['CYWG', 'SID', '36', ['KARIS3', 'WLLYE3', 'STONY4', 'GRZLY5']],
    ['CYWG', 'SID', '13', ['MUSIB1', 'YWG3', 'GRZLY5']],
    ['CYWG', 'SID', '', ['KARIS3', 'WLLYE3', 'STONY4', 'VOGIG2', 'DUXUS2', 'MUSIB1', 'YWG3', 'GRZLY5']],
    ['CYWG', 'SID', '07', []],
    ['CYWG', 'STAR', '18', ['AMBIL5', 'BEFAN5', 'KELTO5', 'NORAK6', 'PEPNO5']],
    ['CYMJ', 'SID', '03', ['MACAULEY1']],
    ['CYPG', 'SID', '13l', ['CYPG1']],
    ['CYPG', 'SID', '27', []],
  ];
  for (const [icao, kind, rwy, names] of cases) assert.deepEqual(procsFor(icao, kind, rwy).map((e) => e.name), names, `${icao} ${kind} ${rwy}`);
});

test('an arrival looks up its destination STARs, everything else its departure SIDs', () => {
  const cases = [
    [{ kind: 'arr', d: { dept: 'CYYZ', dest: 'CYWG' } }, 'CYWG', 'STAR'],
    [{ kind: 'dep', d: { dept: 'CYWG', dest: 'CYYZ' } }, 'CYWG', 'SID'],
    [{ kind: 'memo', d: { dept: 'CYXE', dest: '' } }, 'CYXE', 'SID'],
  ];
  for (const [strip, icao, kind] of cases) {
    assert.equal(procIcao(strip), icao);
    assert.equal(procKind(strip), kind);
  }
});
