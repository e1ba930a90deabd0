import { test } from 'node:test';
import assert from 'node:assert/strict';
import { brandVersion, compareReleases } from '../../src/core/release.js';

test('brand version lowers the first part and leaves a zero third part out', () => {
  const cases = [['2.5.3', 'Tavrin 1.5.3'], ['2.0.0', 'Tavrin 1.0'], ['2.5.0', 'Tavrin 1.5'], ['3.1.2', 'Tavrin 2.1.2'],
    ['2.0.1', 'Tavrin 1.0.1']];
  for (const [release, brand] of cases) assert.equal(brandVersion(release), brand, release);
});

test('releases compare part by part as numbers, a missing part counting as 0', () => {
  const cases = [['2.5.3', '2.5.3', 0], ['2.5.3', '2.5.10', -1], ['2.10', '2.9.9', 1], ['2.5', '2.5.0', 0],
    ['3', '2.99', 1], ['1.0.0.1', '1', 1]];
  for (const [a, b, sign] of cases) {
    assert.equal(Math.sign(compareReleases(a, b)), sign, `${a} vs ${b}`);
    assert.equal(Math.sign(compareReleases(b, a)) + 0, -sign + 0, `${b} vs ${a}`);
  }
});
