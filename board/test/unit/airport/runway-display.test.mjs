import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { windOf, components, rwyPairs, windRows, windTip } from '../../../src/airport/rwydisplay.js';
import { rwyRecip, rscPhys } from '../../../src/airport/rwyrecip.js';

test('runway ends: the reciprocal and the physical runway', () => {
  const cases = [['18', '36', '18/36', true], ['36', '18', '18/36', false], ['27', '09', '09/27', false], ['9', '27', '9/27', true],
    ['31L', '13R', '13R/31L', false], ['04C', '22C', '04C/22C', true], ['X', '', 'X', true], ['', '', '', true]];
  for (const [r, rec, phys, fromLow] of cases) {
    assert.equal(rwyRecip(r), rec, r);
    assert.deepEqual(rscPhys(r), { phys, fromLow }, r);
  }
});

test('head and cross wind per runway end, with gusts, tail winds, calm and variable winds', () => {
  const w = t => windOf({ text: t, vary: '' });
  const cases = [
    ['310/10', '31', '10', '0', false, false],
    ['310/10', '13', 'T10', '0', true, false],
    ['310/10', '36', '6', '8L', false, false],
    ['310/10G20', '36', '6/13', '8L/15L', false, true],
    ['270/20', '18', '0', '20R', false, true],
    ['CALM', '36', '0', '0'],
    ['VRB/05G15', '36', 'VRB', '≤15'],
    ['VRB/05', '18', 'VRB', '≤5'],
    ['310/05MPS', '31', '10', '0', false, false],
  ];
  for (const [t, rwy, head, cross, red = undefined, amber = undefined] of cases) {
    const c = components(w(t), rwy);
    assert.deepEqual([c.head, c.cross, c.headRed, c.crossAmber], [head, cross, red, amber], `${t} on ${rwy}`);
  }
  assert.deepEqual(components(null, '36'), { head: '-', cross: '-' });
  assert.equal(windTip(windOf({ text: '310/10', vary: '280V340' })),
    'Wind 310/10, varying 280 to 340. Components use the runway number as its heading: approximate.');
});

test('runway pairs: the airport drawing first, then SETUP and the runways in use; ends in use first', () => {
  setState(defaults());
  state.cfg.icao = 'CYWG';
  state.cfg.arr = '36';
  state.cfg.dep = '31';
  assert.deepEqual(rwyPairs('CYWG', state.cfg, ['13', '31', '18', '36']).map(p => [p.a, p.b, !!p.pts]),
    [['18', '36', true], ['13', '31', true]]);
  const pairs = rwyPairs('KXXX', { arr: '27', dep: '27' }, ['09', '04L', 'X1']);
  assert.deepEqual(pairs.map(p => [p.a, p.b, !!p.pts]), [['09', '27', false], ['04L', '22R', false]]);
  const rows = windRows(rwyPairs('CYWG', state.cfg, []), windOf({ text: '310/10', vary: '' }));
  assert.deepEqual(rows.map(r => [r.d, r.use[0]]), [['36', 'ARR'], ['31', 'DEP'], ['18', ''], ['13', '']]);
});
