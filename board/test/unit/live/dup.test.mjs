import { test } from 'node:test';
import assert from 'node:assert/strict';
import { said } from '../../../src/core/status.js';
import { onlinePositions } from '../../../src/live/positions.js';
import {
  dup, dupList, dupFirst, dupActiveOf, isRelief, dupCheck, takeDup, dupDone, DUP_WAIT_MS,
} from '../../../src/live/dup.js';
import { dupButton, dupPress } from '../../../src/live/dupbutton.js';
import { viewOnly } from '../../../src/live/view.js';
import { bayMine, canMove, naturalCover } from '../../../src/live/cover.js';
import { rwyAuthority } from '../../../src/live/runways.js';
import { putLog } from '../../../src/live/put.js';
import { board, READY_AT } from './fixture.mjs';

const PAIR = ['CYWG_GND', 'CYWG_1_GND'];
// This board is `login`, the other one of the pair online beside it, on a ready live board.
const onPair = (login, more = {}) => board({ login, others: PAIR.filter(c => c !== login), live: {}, ...more });

test('who has the position with nobody recorded, or with a record', () => {
  const cases = [
    // recorded, who has it
    [null, 'CYWG_GND'],
    [{ on: 'CYWG_1_GND', rq: '' }, 'CYWG_1_GND'],
    [{ on: 'CYWG_9_GND', rq: '' }, 'CYWG_GND'], // left: the first decides
    [{ on: '', rq: 'CYWG_GND' }, 'CYWG_GND'],
  ];
  for (const [rec, has] of cases) {
    onPair('CYWG_1_GND');
    if (rec) takeDup('gnd', rec);
    assert.equal(dupActiveOf('GND'), has, JSON.stringify(rec));
    assert.equal(isRelief(), has !== 'CYWG_1_GND', JSON.stringify(rec));
  }
  assert.deepEqual([dupFirst(['CYWG_1_GND', 'CYWG_GND']), dupFirst(['CYWG_B_GND', 'CYWG_A_GND']), dupFirst([])],
    ['CYWG_GND', 'CYWG_A_GND', '']);
  board({ login: 'CYWG_GND', others: ['CYWG_I_GND', 'CYXE_GND', 'CYWG_GND', 'CYWG_1_GND'], live: {} });
  assert.deepEqual(dupList('GND').map(p => p.cs), ['CYWG_GND', 'CYWG_1_GND']);
  assert.deepEqual([dupList('APP'), dupActiveOf('DEL')], [[], '']);
});

test('the one who has the position records it only after 15 s on a ready live board', () => {
  const cases = [
    // board, live state, seconds after ready, records
    ['CYWG_GND', {}, DUP_WAIT_MS - 1, false],
    ['CYWG_GND', {}, DUP_WAIT_MS, true],
    ['CYWG_GND', { ready: false }, 60000, false],
    ['CYWG_GND', { connected: false }, 60000, false],
    ['CYWG_1_GND', {}, 60000, false],
  ];
  for (const [login, live, after, writes] of cases) {
    onPair(login, { live });
    assert.equal(dupCheck(onlinePositions(), READY_AT + after), writes, `${login} ${JSON.stringify(live)} ${after}`);
    assert.deepEqual(putLog, writes ? [{ name: 'a|gnd', value: { on: 'CYWG_GND', rq: '' }, always: true }] : []);
  }
  assert.equal(dupCheck(onlinePositions(), READY_AT + DUP_WAIT_MS), false, 'written once');

  const alone = [
    ['alone on GND', { login: 'CYWG_GND', live: {} }, true],
    ['instructor beside the controller', { login: 'CYWG_I_GND', others: ['CYWG_GND'], live: {} }, false],
    ['APP is split into sectors', { login: 'CYWG_APP', live: {} }, false],
    ['another airport', { login: 'CYXE_GND', live: {} }, false],
    ['observer', { login: 'CYWG_OBS', live: {} }, false],
    ['not linked', { position: 'GND', live: {} }, false],
  ];
  for (const [what, world, writes] of alone) {
    board(world);
    assert.equal(dupCheck(onlinePositions(), READY_AT + DUP_WAIT_MS), writes, what);
  }

  onPair('CYWG_GND');
  takeDup('gnd', { on: 'CYWG_GND', rq: 'CYWG_7_GND' });
  dupCheck(onlinePositions(), READY_AT + DUP_WAIT_MS);
  assert.deepEqual(dup.GND, { on: 'CYWG_GND', rq: '' }, 'a requester who left is dropped');
});

test('the second controller is view only and asks; the first hands over', () => {
  onPair('CYWG_1_GND');
  assert.equal(viewOnly(), true);
  assert.equal(bayMine('gnd'), false);
  said.length = 0;
  assert.equal(canMove({ bay: 'gnd', d: {}, fl: {} }), false);
  assert.equal(said.at(-1).text, 'CYWG_GND has GND at CYWG: your board is view only. Press RQST HO to ask for the handover.');
  assert.deepEqual(dupButton(), { label: 'RQST HO', tone: 'cyan', flash: false, below: 'CYWG_GND',
    tip: 'CYWG_GND has GND. Click to ask them for the handover' });
  assert.equal(dupPress('ACPT HO'), false, 'only the button shown');
  assert.equal(dupPress('RQST HO'), true);
  assert.equal(said.at(-1).text, 'Handover requested from CYWG_GND. Their ACPT HO button is flashing.');
  assert.deepEqual(putLog.at(-1), { name: 'a|gnd', value: { on: 'CYWG_GND', rq: 'CYWG_1_GND' }, always: true });
  assert.deepEqual(dupButton(), { label: 'RQST SENT', tone: 'amber', flash: true, below: 'CYWG_GND',
    tip: 'Waiting for CYWG_GND to press ACPT HO' });
  dupPress('RQST SENT');
  assert.equal(said.at(-1).text, 'Already asked. Waiting for CYWG_GND to press ACPT HO.');

  // The first one's board sees the request (the record arrives from the live board).
  const rec = { ...dup.GND };
  onPair('CYWG_GND');
  takeDup('gnd', rec);
  assert.deepEqual(dupButton(), { label: 'ACPT HO', tone: 'red', flash: true, below: 'CYWG_1_GND', to: 'CYWG_1_GND',
    tip: 'CYWG_1_GND asks for the handover. Click to hand over all your bays to CYWG_1_GND. Your board then becomes view only.' });
  assert.equal(dupPress('ACPT HO'), true);
  assert.equal(said.at(-1).text,
    'Handed over to CYWG_1_GND: GROUND, GEN-CL, PDC DEPARTURES and PUSH/START. Your board is now view only.');
  assert.deepEqual([dup.GND, dupDone(), viewOnly()], [{ on: 'CYWG_1_GND', rq: '' }, 'CYWG_1_GND', true]);
  assert.deepEqual(dupButton(), { label: 'HO DONE', tone: 'green', flash: false, below: 'CYWG_1_GND',
    tip: 'You handed over to CYWG_1_GND. Your board is view only. Click to ask for the position back' });
  dupPress('HO DONE');
  assert.deepEqual([dup.GND, dupDone()], [{ on: 'CYWG_1_GND', rq: 'CYWG_GND' }, '']);
});

test('ACPT HO without a request names the others and hands to the first of them', () => {
  board({ login: 'CYWG_GND', others: ['CYWG_2_GND', 'CYWG_1_GND', 'CYWG_TWR'], live: {} });
  const b = dupButton();
  assert.deepEqual([b.label, b.flash, b.below, b.tip], ['ACPT HO', false, '',
    'CYWG_2_GND and CYWG_1_GND is also logged in as GND. Click to hand over all your bays to CYWG_1_GND. '
    + 'Your board then becomes view only.']);
  dupPress('ACPT HO');
  assert.equal(said.at(-1).text,
    'Handed over to CYWG_1_GND: GROUND, GEN-CL, PDC DEPARTURES and PUSH/START. Your board is now view only.');
});

test('no handover button and nobody view only without the live board, for instructors or one alone', () => {
  const cases = [
    ['no live board', { login: 'CYWG_1_GND', others: ['CYWG_GND'] }],
    ['instructor with the controller', { login: 'CYWG_I_GND', others: ['CYWG_GND'], live: {} }],
    ['controller with the instructor', { login: 'CYWG_GND', others: ['CYWG_I_GND'], live: {} }],
    ['alone', { login: 'CYWG_GND', live: {} }],
  ];
  for (const [what, world] of cases) {
    board(world);
    assert.deepEqual([dupButton(), isRelief(), viewOnly(), bayMine('gnd')], [null, false, false, true], what);
  }
});

test('the one who has the position comes first in the cover of a higher bay', () => {
  board({ login: 'CYWG_1_TWR', others: ['CYWG_TWR', 'CYWG_GND'], live: {} });
  assert.equal(naturalCover('twr').cs, 'CYWG_TWR');
  takeDup('twr', { on: 'CYWG_1_TWR' });
  assert.equal(naturalCover('twr').cs, 'CYWG_1_TWR');
  assert.equal(naturalCover('gnd').cs, 'CYWG_GND');
});

test('received records with odd members are cleaned, unknown types ignored', () => {
  board({ login: 'CYWG_GND', live: {} });
  const cases = [
    ['gnd', { on: 'cywg_gnd', rq: 5 }, { on: 'CYWG_GND', rq: '' }],
    ['Gnd', null, { on: '', rq: '' }],
    ['gnd', ['CYWG_GND'], { on: '', rq: '' }],
    ['gnd', { on: 'X'.repeat(40) }, { on: 'X'.repeat(24), rq: '' }],
  ];
  for (const [type, value, want] of cases) {
    assert.equal(takeDup(type, value), true);
    assert.deepEqual(dup.GND, want, JSON.stringify(value));
  }
  assert.deepEqual([takeDup('app', { on: 'CYWG_APP' }), takeDup(undefined, {}), 'APP' in dup], [false, false, false]);
});

test('the runway authority moves between GND and TWR, and never to a view-only board', () => {
  const cases = [
    ['GND alone', { login: 'CYWG_GND' }, true],
    ['GND with TWR online', { login: 'CYWG_GND', others: ['CYWG_TWR'] }, false],
    ['TWR with GND', { login: 'CYWG_TWR', others: ['CYWG_GND'] }, true],
    ['GND after TWR logs off', { login: 'CYWG_GND', others: [] }, true],
    ['second GND on the live board', { login: 'CYWG_1_GND', others: ['CYWG_GND'], live: {} }, false],
    ['TWR not linked on the live board', { position: 'TWR', live: {} }, false],
  ];
  for (const [what, world, may] of cases) {
    board(world);
    assert.equal(rwyAuthority(), may, what);
  }
});
