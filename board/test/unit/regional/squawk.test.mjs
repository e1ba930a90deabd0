import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { randomSquawk, codesInUse, noteCodes } from '../../../src/regional/index.js';
import { hooks } from '../../../src/core/hooks.js';

// Every code the range can give, by walking the random source over all its picks.
function allPicks(range, used) {
  const seen = new Set();
  for (let i = 0; i < 4096; i++) seen.add(randomSquawk(range, used, () => i / 4096));
  return seen;
}

beforeEach(() => {
  noteCodes({});
  Object.assign(hooks, { boardStrips: () => [], esLook: () => null, boardCfg: () => ({ sqFrom: '4701', sqTo: '4747' }) });
});

test('the range gives every octal code except those ending 00, special codes and codes in use', () => {
  const mj = allPicks({ sqFrom: '0100', sqTo: '0477' }, new Set(['0101', '0477']));
  assert.equal(mj.size, 256 - 4 - 2);
  for (const bad of ['0100', '0200', '0300', '0400', '0101', '0477', '0108', '0180']) assert.ok(!mj.has(bad), bad);
  for (const good of ['0102', '0177', '0201', '0476']) assert.ok(mj.has(good), good);
  for (const code of mj) assert.match(code, /^0[1-4][0-7][0-7]$/);

  const top = allPicks({ sqFrom: '7460', sqTo: '7777' }, new Set());
  for (const bad of ['7500', '7600', '7700', '7777']) assert.ok(!top.has(bad), bad);
  assert.ok(top.has('7776') && top.has('7501') && top.has('7460'));

  assert.deepEqual([...allPicks({ sqFrom: '4710', sqTo: '4710' }, new Set())], ['4710']);
});

test('no free code, or a range that cannot be read, gives an empty code', () => {
  const full = new Set(['4701', '4702', '4703']);
  const cases = [
    [{ sqFrom: '4701', sqTo: '4703' }, full],
    [{ sqFrom: '4700', sqTo: '4700' }, new Set()],
    [{ sqFrom: '7700', sqTo: '7700' }, new Set()],
    [{ sqFrom: '4747', sqTo: '4701' }, new Set()],
    [{ sqFrom: '4708', sqTo: '4747' }, new Set()],
    [{ sqFrom: '', sqTo: '4747' }, new Set()],
    [{}, new Set()],
  ];
  for (const [range, used] of cases) assert.equal(randomSquawk(range, used, () => 0.5), '', JSON.stringify(range));
});

test('codes in use gather strips, EuroScope and the network, and the default pick avoids them', () => {
  const strips = [{ d: { ssr: '4701' } }, { d: { ssr: '' } }, { d: { ssr: 'abcd' } }, { d: {} }];
  const es = { linked: true, flights: [{ squawk: '4702', squawkLive: '4703' }, { squawk: '', squawkLive: '4704' }] };
  noteCodes({
    pilots: [{ transponder: '4705', flight_plan: { assigned_transponder: '4706' } }, { transponder: '1200', flight_plan: null }, null],
    prefiles: [{ flight_plan: { assigned_transponder: '4707' } }, {}],
  });
  Object.assign(hooks, { boardStrips: () => strips, esLook: () => es, boardCfg: () => ({ sqFrom: '4701', sqTo: '4710' }) });
  assert.deepEqual([...codesInUse()].sort(), ['1200', '4701', '4702', '4703', '4704', '4705', '4706', '4707']);
  const picks = new Set();
  for (let i = 0; i < 50; i++) picks.add(randomSquawk());
  assert.deepEqual([...picks].sort(), ['4710']);
  // a new feed replaces the network's codes
  noteCodes({ pilots: [] });
  assert.ok(!codesInUse().has('4705'));
});
