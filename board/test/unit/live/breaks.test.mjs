import { test } from 'node:test';
import assert from 'node:assert/strict';
import { brkOf, brkMark, brkCandidates, brkSplit, brkTexts, brkButton, handoverTexts, giveBackTexts, cleanHold } from '../../../src/live/breaks.js';

test('break markers are read exactly', () => {
  const cases = [
    ['CYWG_TWR>CYWG_GND', { from: 'CYWG_TWR', to: 'CYWG_GND', rq: false }],
    ['CYWG_TWR>CYWG_GND>R', { from: 'CYWG_TWR', to: 'CYWG_GND', rq: true }],
    ['CYWG_TWR', null],
    ['cywg_twr>CYWG_GND', null],
    ['CYWG_TWR>CYWG_GND>X', null],
    ['CYWG_TWR>CYWG_GND>R ', null],
    [42, null],
  ];
  for (const [h, want] of cases) assert.deepEqual(brkOf(h), want, String(h));
  assert.deepEqual(brkOf(brkMark('CYWG_DEL', 'CYWG_GND', true)), { from: 'CYWG_DEL', to: 'CYWG_GND', rq: true });
  assert.equal(cleanHold('cywg_twr>cywg_gnd' + 'x'.repeat(40)).length, 24);
  assert.equal(cleanHold({}), '');
});

test('break candidates: TWR and DEL relieve each other only while GND is offline', () => {
  const gnd = { key: 'CYWG_GND', cs: 'CYWG_GND' };
  const del = { key: 'CYWG_DEL', cs: 'CYWG_DEL' };
  const twr = { key: 'CYWG_TWR', cs: 'CYWG_1_TWR' };
  const show = list => list.map(c => `${c.type}:${c.cs || c.why}`).join(' ');
  const cases = [
    ['TWR', { GND: gnd, DEL: del }, 'GND:CYWG_GND DEL:GND is online'],
    ['TWR', { DEL: del }, 'GND:offline DEL:CYWG_DEL'],
    ['DEL', { GND: gnd, TWR: twr }, 'GND:CYWG_GND TWR:GND is online'],
    ['DEL', { TWR: twr }, 'GND:offline TWR:CYWG_1_TWR'],
    ['GND', { TWR: twr, DEL: del }, 'TWR:CYWG_1_TWR DEL:CYWG_DEL'],
  ];
  for (const [own, online, want] of cases) assert.equal(show(brkCandidates(own, online)), want, own);
  const [, delBtn] = brkCandidates('TWR', { GND: gnd });
  assert.equal(delBtn.title, 'Not while GND is online: hand to GND');
  assert.equal(brkCandidates('TWR', {})[0].title, 'GND is offline');
});

test('a break gives only the bays the relief may hold, with the texts for each outcome', () => {
  const only = { local: ['TWR'] };
  const { give, stay } = brkSplit(['twr', 'rwb', 'local'], 'GND', only);
  assert.deepEqual([give, stay], [['twr', 'rwb'], ['local']]);
  assert.equal(brkTexts(give, stay, 'CYWG_GND', 'GND').say,
    'On break: twr and rwb handed to CYWG_GND. local stays with you (GND cannot hold it).');
  assert.equal(brkTexts(['a'], ['b', 'c'], 'X', 'DEL').say, 'On break: a handed to X. b and c stay with you (DEL cannot hold them).');
  assert.equal(brkTexts(['a'], [], 'X', 'DEL').say, 'On break: a handed to X.');
  assert.deepEqual(brkTexts([], ['local'], 'CYWG_GND', 'GND'), { warn: 'CYWG_GND cannot take any of your bays.' });
});

test('the break button follows the holds through a break on both boards', () => {
  const steps = [
    // holds, this board, text shown
    [{ twr: '', gnd: 'CYWG_TWR' }, 'CYWG_TWR', 'CNT BRK'],
    [{ twr: 'CYWG_TWR>CYWG_GND', gnd: 'CYWG_TWR>CYWG_GND' }, 'CYWG_TWR', 'ON BRK'],
    [{ twr: 'CYWG_TWR>CYWG_GND' }, 'CYWG_GND', 'CNT BRK'],
    [{ twr: 'CYWG_TWR>CYWG_GND>R' }, 'CYWG_TWR', 'RQST CNTL'],
    [{ twr: 'CYWG_TWR>CYWG_GND>R' }, 'CYWG_GND', 'RQST CNTL'],
  ];
  for (const [holds, me, want] of steps) assert.equal(brkButton(holds, me).text, want, `${me} ${JSON.stringify(holds)}`);
  // Tooltips name the bays as the board titles them, not by their ids.
  const title = b => ({ twr: 'RWY 31/13', rwb: 'RWY 18/36' })[b];
  const relief = brkButton({ twr: 'CYWG_TWR>CYWG_GND>R', rwb: 'CYWG_TWR>CYWG_GND>R' }, 'CYWG_GND', k => k.replace('_', ' '), title);
  assert.equal(relief.act, 'giveBack');
  assert.deepEqual(relief.bays, ['twr', 'rwb']);
  assert.equal(relief.title, 'CYWG TWR asks for RWY 31/13 and RWY 18/36 back: tap to hand over');
  assert.equal(brkButton({ twr: 'CYWG_TWR>CYWG_GND' }, 'CYWG_TWR', k => k, title).title,
    'On break: CYWG_GND has RWY 31/13. Tap when you are back to ask for them');
});

test('handover and give-back dialog texts, one bay and several', () => {
  const one = handoverTexts(['GROUND'], ['CYWG_GND']);
  assert.equal(one.title, 'CYWG_GND is online');
  assert.equal(one.small, 'ACCEPT gives this bay to CYWG_GND. DECLINE keeps it with you; tap the ⏸ tag on a bay to hand it over later.');
  const two = handoverTexts(['GEN-CL', 'GROUND'], ['CYWG_DEL', 'CYWG_GND']);
  assert.equal(two.title, 'CYWG_DEL and CYWG_GND are online');
  assert.equal(two.line, 'Handover bay(s): GEN-CL and GROUND');
  assert.ok(two.small.startsWith('ACCEPT gives these bays to CYWG_DEL and CYWG_GND. DECLINE keeps them with you'));
  assert.equal(two.kept(['GROUND']), 'You kept GROUND. Tap the ⏸ tag to hand over later.');
  const back = giveBackTexts(['TOWER', 'RWY'], 'CYWG_TWR');
  assert.equal(back.title, 'CYWG_TWR requests control');
  assert.equal(back.small, 'ACCEPT gives these bays back to CYWG_TWR. DECLINE keeps them with you; CYWG_TWR can ask again.');
  assert.equal(back.accepted, 'TOWER and RWY handed back to CYWG_TWR.');
});
