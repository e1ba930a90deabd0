import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { parseEse, NO_PROCS } from '../../../src/regional/index.js';

const fixture = readFileSync(new URL('../../fixtures/czwg-sample.ese', import.meta.url), 'utf8');

test('a sector extension file gives the SID and STAR lines of its [SIDSSTARS] section only', () => {
  assert.deepEqual(parseEse(fixture), {
    CYWG: {
      SID: [['36', 'KARIS3'], ['36', 'STONY4'], ['31', 'GRZLY5'], ['36', 'GRZLY5'], ['13', 'GRZLY5'], ['18', 'DUXUS2']],
      STAR: [['36', 'AMBIL5'], ['18', 'AMBIL5'], ['31', 'PEPNO5']],
    },
    CYXE: { SID: [['15', 'MOVOT2xOMLUV'], ['15', 'MOVOT2xLEXEV']], STAR: [] },
    // lower-case airport and runway letters are read in capitals; names stay as written
    CYQR: { SID: [['13L', 'cyqr2']], STAR: [] },
    CYQT: { SID: [['30', 'ABCDEFGHIJKLMNOP']], STAR: [] },
    CYPG: { SID: [], STAR: [['31L', 'PEPNO5']] },
  });
});

test('files without a usable SID or STAR line are refused', () => {
  const cases = [
    '',
    '[POSITIONS]\nSID:CYWG:36:KARIS3:KARIS\n',
    '[SIDSSTARS]\nSID:CYWG:36:KARIS3\nSID:CYWG:3:KARIS3:X\nSID:CYWG:36X:KARIS3:X\nSID:CYWG1:36:KARIS3:X\n'
      + 'TRANSITION:CYWG:36:KARIS3:X\nSID:CYWG:36::X\nSID:CYWG:36:KARIS 3:X\n',
    '[SIDSSTARS]\n[AIRSPACE]\nSID:CYWG:36:KARIS3:KARIS\n',
    'not a sector file at all',
  ];
  for (const text of cases) assert.throws(() => parseEse(text), { message: NO_PROCS }, JSON.stringify(text));
  assert.equal(NO_PROCS, 'no SID or STAR lines found');
});
