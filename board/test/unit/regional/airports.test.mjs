import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AIRPORTS, CTR_SQUAWK } from '../../../src/regional/data/airports.js';

const octal = /^[0-7]{4}$/;

test('every airport row is self-consistent: default runways exist, ranges are octal and ordered', () => {
  for (const [icao, a] of Object.entries(AIRPORTS)) {
    assert.match(icao, /^[A-Z]{4}$/);
    assert.ok(a.rwys.includes(a.dep), `${icao} dep ${a.dep}`);
    assert.ok(a.rwys.includes(a.arr), `${icao} arr ${a.arr}`);
    assert.match(a.atis, /^1\d\d\.\d{3}$/, `${icao} ATIS`);
    assert.ok(Object.keys(a.positions).length > 0, icao);
    for (const [key, p] of Object.entries(a.positions)) {
      assert.match(p.freq, /^1\d\d\.\d{3}$/, `${icao} ${key} freq`);
      assert.match(p.sqFrom, octal, `${icao} ${key}`);
      assert.match(p.sqTo, octal, `${icao} ${key}`);
      assert.ok(parseInt(p.sqFrom, 8) <= parseInt(p.sqTo, 8), `${icao} ${key} range order`);
    }
  }
  assert.match(CTR_SQUAWK.sqFrom, octal);
  assert.match(CTR_SQUAWK.sqTo, octal);
});

test('leading zeros of squawks survive as text', () => {
  assert.equal(AIRPORTS.CYMJ.positions.DEL.sqFrom, '0100');
  assert.equal(CTR_SQUAWK.sqFrom, '0626');
});
