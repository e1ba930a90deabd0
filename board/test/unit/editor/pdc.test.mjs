import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blankStrip } from '../../../src/core/state.js';
import { PDC_DEFAULT, pdcCode, pdcTarget, pdcAlias, pdcStripAlias, pdcFilled, pdcCheck } from '../../../src/editor/pdc.js';

const AT = new Date(Date.UTC(2026, 11, 19, 4, 5, 9));
const dep = (d, extra = {}) => blankStrip('dep', { dept: 'CYWG', dest: 'CYYZ', ...d }, { bay: 'pdc', ...extra });

test('the PDC code: the squawk\'s last three digits and the callsign\'s first letter, only for an octal squawk', () => {
  for (const [ssr, cs, code] of [
    ['4623', 'ACA262', '623A'], [' 4623 ', 'aca262', '623A'], ['4683', 'ACA262', ''], ['4629', 'ACA262', ''],
    ['462', 'ACA262', ''], ['', 'ACA262', ''], ['4623', '1ABC', ''], ['4623', '', ''], ['0017', 'WJA1', '017W'],
  ]) assert.equal(pdcCode(dep({ ssr, cs })), code, `${ssr} ${cs}`);
});

test('ISSUE takes the marked strip without a code, else the top one; CANCEL the marked one with a code, else the bottom one', () => {
  const a = dep({ cs: 'A1' }), b = dep({ cs: 'B1', pdc: '111B' }), c = dep({ cs: 'C1' }), e = dep({ cs: 'E1', pdc: '222E' });
  const elsewhere = blankStrip('dep', { cs: 'X1' }, { bay: 'cl' });
  const board = [elsewhere, a, b, c, e];
  assert.equal(pdcTarget(false, board), a);
  assert.equal(pdcTarget(true, board), e);
  c.fl.mark = true;
  b.fl.mark = true;
  assert.equal(pdcTarget(false, board), c, 'the marked one without a code');
  assert.equal(pdcTarget(true, board), b, 'the marked one with a code');
  assert.equal(pdcTarget(false, [elsewhere, b, e]), null);
  assert.equal(pdcTarget(true, [elsewhere, a]), null);
});

test('the alias: $1 but not $10 is the code, TIME ISSUED gets the UTC time, white space is one space', () => {
  for (const [text, want] of [
    ['.msg $aircraft PDC $1 and $10 and $1.', '.msg $aircraft PDC 623A and $10 and 623A.'],
    ['.msg $aircraft  TIME ISSUED 11:22:28 |\n x', '.msg $aircraft TIME ISSUED 04:05:09 | x'],
    ['.msg $aircraft time issued 9:07 end', '.msg $aircraft TIME ISSUED 04:05:09 end'],
    ['.msg $aircraft TIME ISSUED 23:59 end', '.msg $aircraft TIME ISSUED 04:05:09 end'],
    ['.msg $aircraft TIME ISSUED later', '.msg $aircraft TIME ISSUED later'],
    ['  .msg $aircraft $$1x  ', '.msg $aircraft $623Ax'],
  ]) assert.equal(pdcAlias('623A', text, AT), want, text);
});

test('the strip\'s SID and runway go into the alias when it has them; other $words stay for EuroScope', () => {
  const text = '.msg $aircraft SID $SID RWY $deprwy $sidx $squawk $1';
  assert.equal(pdcStripAlias(dep({ sid: 'karis3', rwy: '36' }), '623A', text, AT), '.msg $aircraft SID KARIS3 RWY 36 $sidx $squawk 623A');
  assert.equal(pdcStripAlias(dep({ sid: '', rwy: '' }), '623A', text, AT), text.replace('$1', '623A'));
});

test('the filled message has every known $word from the strip, the board\'s airport when it has no departure', () => {
  const s = dep({ cs: 'ACA262', dept: '', dest: 'cyyz', ssr: '4623', type: 'M/A320/L', alt: '350', route: 'KARIS3 DCT', sid: 'KARIS3',
    rwy: '36' });
  assert.equal(pdcFilled(s, '623A', PDC_DEFAULT, AT, 'CYWG'),
    '.msg ACA262 WINNIPEG PRE-DEPARTURE CLEARANCE | CYWG ACA262 | TIME ISSUED 04:05:09 | CREW MESSAGE ACA262 | TRANSPONDER 4623 | '
    + 'AIRCRAFT M/A320/L | CRUISE ALTITUDE 350 | FILED ROUTE KARIS3 DCT | USE SID KARIS3 | RUNWAY 36 | DESTINATION CYYZ | '
    + 'CONTACT ATC UPON RECEIVE WITH PDC NUMBER 623A AND ATIS TO CONFIRM CLEARANCE');
  assert.equal(pdcFilled(dep({ cs: 'A1', sid: '' }), '001A', '.msg $aircraft $sid $star $10 $1', AT, 'CYWG'), '.msg A1 $star $10 001A');
});

test('a saved text must start with .msg $aircraft and be printable ASCII', () => {
  for (const [text, ok] of [
    ['.MSG $AIRCRAFT hello', '.MSG $AIRCRAFT hello'],
    ['  .msg   $aircraft  hello\nthere ', '.msg $aircraft hello there'],
    ['.msg ACA1 hello', null],
    ['hello', null],
    ['.msg $aircraft café', 'ascii'],
    ['.msg $aircraft <b>x</b>', '.msg $aircraft <b>x</b>'],
  ]) {
    const r = pdcCheck(text);
    if (ok === null) assert.equal(r.why, 'PDC message: it has to start with .msg $aircraft so it goes to the pilot.', text);
    else if (ok === 'ascii') assert.equal(r.why, 'PDC message: plain letters, numbers and symbols only.', text);
    else assert.deepEqual(r, { text: ok }, text);
  }
});
