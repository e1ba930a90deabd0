import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { acOf, sidRule, suggest } from '../../../src/regional/index.js';
import { hooks } from '../../../src/core/hooks.js';

const DAY = new Date('2026-01-15T18:00:00Z');   // 12:00 Winnipeg
const NIGHT = new Date('2026-01-15T07:00:00Z'); // 01:00 Winnipeg

function dep(d, fp = null) {
  return { kind: 'dep', d: { cs: 'TST1', type: 'M/B738/L', dept: 'CYWG', dest: 'CYYZ', rwy: '36', alt: '350', iv: 'I', route: 'DCT', ...d }, fp };
}
function arr(d) {
  return { kind: 'arr', d: { cs: 'TST2', type: 'M/A320/L', dept: 'CYYZ', dest: 'CYWG', rwy: '36', alt: '360', iv: 'I', ...d }, fp: null };
}
const esWith = (apt, procs) => ({ linked: true, apt, procs, flights: [] });

beforeEach(() => Object.assign(hooks, { esLook: () => null, boardEse: () => ({}), boardStrips: () => [], boardCfg: () => ({ icao: 'CYWG' }) }));

test('aircraft: type, jet and area navigation from the type field and plan', () => {
  const cases = [
    // type field, plan, type, jet, rnav
    ['M/B738/L', null, 'B738', true, true],
    ['B738/X', null, 'B738', true, false],
    ['B738', null, 'B738', true, true],
    ['L/C172/G', null, 'C172', false, true],
    ['C172/W', null, 'C172', false, false],            // W: no area navigation for a hand-made plan
    ['C172/W', { fromES: true }, 'C172', false, true], // but EuroScope's letters do not include W
    ['C172/P', { fromES: true }, 'C172', false, false],
    ['M/DH8D/L', null, 'DH8D', false, true],
    ['PC12', { engine: 'J' }, 'PC12', true, true],     // engine J wins over the prop list
    ['B738', { engine: 'T' }, 'B738', true, true],
    ['m/b738/x', null, 'B738', true, false],
    ['L', null, 'L', true, true],
    ['', null, '', true, true],
    ['H/B744/LX', null, 'B744', true, true],           // a two-letter part is no suffix
  ];
  for (const [type, fp, t, jet, rnav] of cases) {
    assert.deepEqual(acOf({ kind: 'dep', d: { type }, fp }), { type: t, jet, rnav }, `${type} ${JSON.stringify(fp)}`);
  }
});

const JET = { type: 'B738', jet: true, rnav: true };
const JET_X = { type: 'B738', jet: true, rnav: false };
const DH8D = { type: 'DH8D', jet: false, rnav: true };
const DH8D_X = { type: 'DH8D', jet: false, rnav: false };
const PROP = { type: 'C172', jet: false, rnav: true };
const PROP_X = { type: 'C172', jet: false, rnav: false };

const T36D = 'Turboprop: climb to 4000 before any assigned right turn';
const T36N = 'Turboprop: climb to 4000 before any assigned turn';
const T13 = 'Turboprop: runway heading to 4000 before any turn';
const T18 = 'Turboprop: no assigned turn before DUXUS (RNAV) or 6 DME (vectors)';
const ESVOX = 'ESVOX not allowed while CYR301 (Dundurn) is active above 3000';

test('the SID rule of every airport', () => {
  const cases = [
    // icao, rwy, aircraft, night, bases, why, notes
    ['CYWG', '36', JET, false, ['KARIS'], 'jet, RWY 36', []],
    ['CYWG', '36', JET, true, ['STONY'], 'jet off 36, 2300-0700 local', []],
    ['CYWG', '31', JET, true, ['VOGIG'], 'jet, RWY 31', []],
    ['CYWG', '18', JET, false, ['DUXUS'], 'jet, RWY 18', []],
    ['CYWG', '13', JET, false, ['MUSIB'], 'jet, RWY 13', []],
    ['CYWG', '07', JET, false, [], 'jet, RWY 07', []],
    ['CYWG', '36', JET_X, false, ['GRZLY'], 'non-RNAV jet', []],
    ['CYWG', '36', JET_X, true, ['GRZLY'], 'non-RNAV jet', []],
    ['CYWG', '36', DH8D, false, ['KARIS'], 'DH8D takes the jet SID, RWY 36', []],
    ['CYWG', '36', DH8D, true, ['STONY'], 'jet off 36, 2300-0700 local', []],
    ['CYWG', '18', DH8D_X, false, ['GRZLY'], 'non-RNAV jet', []],
    ['CYWG', '36', PROP, false, ['WLLYE'], 'turboprop / prop, RWY 36', [T36D]],
    ['CYWG', '36', PROP_X, true, ['WLLYE'], 'turboprop / prop, RWY 36', [T36N]],
    ['CYWG', '31', PROP, false, ['YWG'], 'turboprop / prop, RWY 31', []],
    ['CYWG', '18', PROP_X, false, ['YWG'], 'turboprop / prop, RWY 18', [T18]],
    ['CYWG', '13', PROP, true, ['YWG'], 'turboprop / prop, RWY 13', [T13]],
    ['CYWG', '22', PROP, false, [], 'turboprop / prop, RWY 22', []],
    ['CYXE', '27', JET, false, ['ERDED'], 'RWY 27', []],
    ['CYXE', '09', PROP, false, ['NOXOG'], 'RWY 09', []],
    ['CYXE', '15', JET, false, ['MOVOT'], 'RWY 15', [ESVOX]],
    ['CYXE', '15', PROP_X, false, ['CYXE'], 'non-RNAV: vector SID', [ESVOX]],
    ['CYXE', '33', DH8D, false, ['UDKUV'], 'RWY 33', []],
    ['CYXE', '27', JET_X, false, ['CYXE'], 'non-RNAV: vector SID', []],
    ['CYQT', '07', JET, false, ['NUBOM'], 'RWY 07', []],
    ['CYQT', '25', PROP, false, ['LESIS'], 'RWY 25', []],
    ['CYQT', '30', JET, false, ['LESIS'], 'RWY 30', []],
    ['CYQT', '12', JET, false, ['CYQT'], 'RWY 12', []],
    ['CYQT', '25', JET_X, false, ['CYQT'], 'RWY 25, non-RNAV', []],
    ['CYQT', '07', PROP_X, false, ['CYQT'], 'RWY 07, non-RNAV', []],
    ['CYQR', '13', JET_X, false, ['CYQR'], 'all runways', []],
    ['CYMJ', '29R', PROP, false, ['MACAULEY', 'CYMJ'], 'SOP SID', []],
    ['CYAV', '18', PROP, true, ['CYAV'], 'SOP SID', []],
    ['CYPG', '31L', JET, false, ['CYPG'], 'SOP SID', []],
    ['CYPG', '27', JET, false, [], '', ['No SID for this runway']],
    ['CYPG', '20', PROP, false, [], '', ['No SID for this runway']],
    ['KMSP', '30L', JET, false, [], '', []],
    ['CYWG', '', JET, false, [], '', []],
  ];
  for (const [icao, rwy, ac, night, bases, why, notes] of cases) {
    assert.deepEqual(sidRule(icao, rwy, ac, night), { bases, why, notes }, `${icao} ${rwy} ${ac.type} rnav=${ac.rnav} night=${night}`);
  }
});

test('suggested SIDs from the built-in procedures', () => {
  const MAND = 'Check the mandatory IFR routing (SOP 2.8.3)';
  const cases = [
    // strip, when, name, why, notes
    [dep({}), DAY, 'KARIS3', 'jet, RWY 36', [MAND]],
    [dep({}), NIGHT, 'STONY4', 'jet off 36, 2300-0700 local', [MAND]],
    [dep({ type: 'M/B738/X' }), DAY, 'GRZLY5', 'non-RNAV jet', []],
    [dep({ type: 'M/DH8D/L', alt: '240' }), DAY, 'KARIS3', 'DH8D takes the jet SID, RWY 36', [MAND]],
    [dep({ type: 'L/C172/G', rwy: '31', alt: '60' }), DAY, 'YWG3', 'turboprop / prop, RWY 31', []],
    [dep({ type: 'L/C172/G', alt: '60' }), DAY, 'WLLYE3', 'turboprop / prop, RWY 36', [T36D]],
    [dep({ type: 'L/C172/G', alt: '90' }), NIGHT, 'WLLYE3', 'turboprop / prop, RWY 36', [T36N, MAND]],
    [dep({ type: 'L/PC12/G' }, { engine: 'J' }), DAY, 'KARIS3', 'jet, RWY 36', [MAND]],
    [dep({ alt: '89' }), DAY, 'KARIS3', 'jet, RWY 36', []],
    [dep({ dest: 'CYQK' }), DAY, 'KARIS3', 'jet, RWY 36', []],
    [dep({ dest: 'CYXL' }), DAY, 'KARIS3', 'jet, RWY 36', []],
    [dep({ alt: 'VFR' }), DAY, 'KARIS3', 'jet, RWY 36', []],
    [dep({ dept: 'CYAV', rwy: '18', type: 'L/C172/G', alt: '100' }), DAY, 'CYAV6', 'SOP SID', [MAND]],
    [dep({ rwy: '07' }), DAY, '', 'jet, RWY 07', [MAND]],
    // VFR: notes only
    [dep({ iv: 'V', type: 'L/C172/G', alt: '45' }), DAY, '', '', [T36D]],
    [dep({ iv: 'V', alt: '95' }), DAY, '', '', []],
    [dep({ dept: 'CYXE', rwy: '15', dest: 'CYWG' }), DAY, 'MOVOT2', 'RWY 15', [ESVOX]],
    [dep({ dept: 'CYXE', rwy: '15', type: 'M/B738/X' }), DAY, 'CYXE9', 'non-RNAV: vector SID', [ESVOX]],
    [dep({ dept: 'CYQT', rwy: '25' }), DAY, 'LESIS4', 'RWY 25', []],
    [dep({ dept: 'CYQT', rwy: '12' }), DAY, 'CYQT1', 'RWY 12', []],
    [dep({ dept: 'CYQT', rwy: '07', type: 'M/B738/X' }), DAY, 'CYQT1', 'RWY 07, non-RNAV', []],
    [dep({ dept: 'CYQR', rwy: '26' }), DAY, 'CYQR2', 'all runways', []],
    [dep({ dept: 'CYMJ', rwy: '29R' }), DAY, 'MACAULEY1', 'SOP SID', []],
    [dep({ dept: 'CYPG', rwy: '13L' }), DAY, 'CYPG1', 'SOP SID', []],
    [dep({ dept: 'CYPG', rwy: '27' }), DAY, '', '', ['No SID for this runway']],
    [dep({ dept: 'CYPG', rwy: '20' }), DAY, '', '', ['No SID for this runway']],
    [dep({ dept: 'CYPG', rwy: '31R', iv: 'V' }), DAY, '', '', []],
    [dep({ dept: 'KMSP', rwy: '30L' }), DAY, '', '', []],
    [dep({ rwy: '' }), DAY, '', '', [MAND]],
    [{ kind: 'memo', d: { rwy: '36' }, fp: null }, DAY, '', '', []],
  ];
  for (const [strip, when, name, why, notes] of cases) {
    assert.deepEqual(suggest(strip, when), { name, why, notes }, JSON.stringify(strip.d));
  }
});

test('MOVOT transitions from EuroScope: OMLUV east of Saskatoon, LEXEV west', () => {
  const procs = [['SID', '15', 'MOVOT2xLEXEV'], ['SID', '15', 'MOVOT2xOMLUV'], ['SID', '15', 'ESVOX2'], ['SID', '27', 'ERDED2']];
  Object.assign(hooks, { esLook: () => esWith('CYXE', procs) });
  const MOVOT = 'MOVOT transitions: OMLUV east, LEXEV west';
  const cases = [
    ['CYWG', 'MOVOT2xOMLUV'], ['CYYZ', 'MOVOT2xOMLUV'], ['CYYC', 'MOVOT2xLEXEV'], ['CYVR', 'MOVOT2xLEXEV'],
    ['ZZZZ', 'MOVOT2xLEXEV'], // unknown destination: the first by name
  ];
  for (const [dest, name] of cases) {
    assert.deepEqual(suggest(dep({ dept: 'CYXE', rwy: '15', dest }), DAY), { name, why: 'RWY 15', notes: [ESVOX, MOVOT] }, dest);
  }
  // Only one transition offered: taken as it is, no MOVOT note.
  Object.assign(hooks, { esLook: () => esWith('CYXE', [['SID', '15', 'MOVOT2xLEXEV']]) });
  assert.deepEqual(suggest(dep({ dept: 'CYXE', rwy: '15', dest: 'CYWG' }), DAY), { name: 'MOVOT2xLEXEV', why: 'RWY 15', notes: [ESVOX] });
  // Transitions without the one wanted: the first.
  Object.assign(hooks, { esLook: () => esWith('CYXE', [['SID', '15', 'MOVOT2xBBBBB'], ['SID', '15', 'MOVOT2xAAAAA']]) });
  assert.equal(suggest(dep({ dept: 'CYXE', rwy: '15', dest: 'CYWG' }), DAY).name, 'MOVOT2xAAAAA');
});

test('a SID rule base that the procedure source does not offer falls back to the rule only', () => {
  Object.assign(hooks, { esLook: () => esWith('CYWG', [['SID', '36', 'WLLYE3'], ['SID', '31', 'VOGIG2']]) });
  assert.deepEqual(suggest(dep({ alt: '50' }), DAY), { name: '', why: 'jet, RWY 36', notes: [] });
  assert.deepEqual(suggest(dep({ type: 'L/C172/G', alt: '50' }), DAY), { name: 'WLLYE3', why: 'turboprop / prop, RWY 36', notes: [T36D] });
});

test('arrivals take the STAR named in the filed route', () => {
  const cases = [
    ['DCT AMBIL AMBIL5', 'AMBIL5'],
    ['DCT AMBIL', 'AMBIL5'],
    ['J500 PEPNO.PEPNO5', 'PEPNO5'],
    ['DCT KELTO5/36', 'KELTO5'],
    ['DCT BEFAN NORAK6', 'NORAK6'], // the full name wins over an earlier base name
    ['DCT YWG', ''],
    ['', ''],
  ];
  for (const [route, name] of cases) {
    const want = name ? { name, why: 'in the filed route', notes: [] } : { name: '', why: '', notes: [] };
    assert.deepEqual(suggest(arr({ route }), DAY), want, route);
  }
  // Base names match the first candidate: two AMBIL procedures from EuroScope.
  Object.assign(hooks, { esLook: () => esWith('CYWG', [['STAR', '36', 'AMBIL6'], ['STAR', '18', 'AMBIL5']]) });
  assert.equal(suggest(arr({ route: 'DCT AMBIL', rwy: '' }), DAY).name, 'AMBIL5');
  assert.equal(suggest(arr({ route: 'DCT AMBIL', rwy: '36' }), DAY).name, 'AMBIL6');
});
