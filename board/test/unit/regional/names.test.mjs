import { test } from 'node:test';
import assert from 'node:assert/strict';
import { baseName, shortProc, procTitle, isNight, nm } from '../../../src/regional/index.js';

test('base names, transitions and spoken titles', () => {
  const cases = [
    // name, base, short, title
    ['KARIS3', 'KARIS', 'KARIS3', 'KARIS THREE'],
    ['WLLYE3', 'WLLYE', 'WLLYE3', 'WALLEYE THREE'],
    ['YWG3', 'YWG', 'YWG3', 'WINNIPEG THREE'],
    ['GRZLY5', 'GRZLY', 'GRZLY5', 'GRIZZLY FIVE'],
    ['CYAV6', 'CYAV', 'CYAV6', 'ST. ANDREWS SIX'],
    ['CYPG1', 'CYPG', 'CYPG1', 'PORTAGE ONE'],
    ['MOVOT2xOMLUV', 'MOVOT', 'MOVOT2', 'MOVOT TWO, OMLUV'],
    ['AMBIL5', 'AMBIL', 'AMBIL5', 'AMBIL FIVE'],
    ['MACAULEY1', 'MACAULEY', 'MACAULEY1', 'MACAULEY ONE'],
    ['NUBOM0', 'NUBOM', 'NUBOM0', 'NUBOM ZERO'],
    ['KARIS3A', 'KARIS', 'KARIS3A', 'KARIS THREEA'],
    ['KARIS', 'KARIS', 'KARIS', 'KARIS'],       // no digit: reads as itself
    ['3KARIS', '', '3KARIS', '3KARIS'],
    ['RV12', 'RV', 'RV12', 'RV ONE2'],
    ['', '', '', ''],
  ];
  for (const [name, base, short, title] of cases) {
    assert.equal(baseName(name), base, `base of ${name}`);
    assert.equal(shortProc(name), short, `short of ${name}`);
    assert.equal(procTitle(name), title, `title of ${name}`);
  }
  assert.equal(procTitle('toString1'), 'toString ONE', 'object members are not spoken names');
});

test('night is 2300 to 0700 Winnipeg time, winter and summer', () => {
  const cases = [
    ['2026-01-15T04:59:00Z', false], // 22:59 CST
    ['2026-01-15T05:00:00Z', true],  // 23:00 CST
    ['2026-01-15T04:59:59.999Z', false], // the same times, a millisecond either side of the minute
    ['2026-01-15T05:00:00.000Z', true],
    ['2026-01-15T04:59:59.999Z', false],
    ['2026-01-15T07:00:00Z', true],  // 01:00 CST
    ['2026-01-15T12:59:00Z', true],  // 06:59 CST
    ['2026-01-15T13:00:00Z', false], // 07:00 CST
    ['2026-07-01T03:59:00Z', false], // 22:59 CDT
    ['2026-07-01T04:00:00Z', true],  // 23:00 CDT
    ['2026-07-01T11:59:00Z', true],  // 06:59 CDT
    ['2026-07-01T12:00:00Z', false], // 07:00 CDT
    ['2026-07-01T18:00:00Z', false],
  ];
  for (const [utc, night] of cases) assert.equal(isNight(new Date(utc)), night, utc);
});

test('great-circle distances in NM', () => {
  const close = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);
  close(nm(0, 0, 1, 0), 60.04, 0.01, 'one degree of latitude');
  close(nm(0, 0, 0, 180), Math.PI * 3440.065, 0.01, 'half way round');
  close(nm(49.91, -97.24, 49.91, -97.24), 0, 1e-9, 'same place');
  close(nm(49.91, -97.24, 50.06, -97.03), nm(50.06, -97.03, 49.91, -97.24), 1e-9, 'symmetric');
  close(nm(49.91, -97.24, 50.06, -97.03), 12.1, 0.1, 'CYWG to CYAV');
  close(nm(49.91, -97.24, 43.68, -79.63), 812, 3, 'CYWG to CYYZ');
});
