import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hhmm, uid, up } from '../../../src/core/util.js';

test('hhmm gives UTC hours and minutes of a time or of now', () => {
  const cases = [[Date.UTC(2026, 0, 1, 0, 0), '0000'], [Date.UTC(2026, 5, 30, 9, 5, 59), '0905'], [Date.UTC(2026, 11, 31, 23, 59), '2359'],
    ['2026-03-01T14:07:00-05:00', '1907']];
  for (const [t, want] of cases) assert.equal(hhmm(t), want, String(t));
  assert.match(hhmm(), /^([01]\d|2[0-3])[0-5]\d$/);
});

test('uid makes short ids of lowercase letters and digits that do not repeat', () => {
  const ids = new Set(Array.from({ length: 2000 }, uid));
  assert.equal(ids.size, 2000);
  for (const id of ids) assert.match(id, /^[a-z0-9]{8}$/);
  assert.equal(up(null), '');
  assert.equal(up('cywg_twr'), 'CYWG_TWR');
});
