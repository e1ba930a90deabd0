import { test } from 'node:test';
import assert from 'node:assert/strict';
import { said } from '../../../src/core/status.js';
import { hooks } from '../../../src/core/hooks.js';
import { BAYS } from '../../../src/bays/bays.js';
import {
  posOf, coversHere, posKey, isInstructor, esLogin, onlinePositions, myPos, needsLink, isObserver,
} from '../../../src/live/positions.js';
import { bayCover, bayMine, canMove, markHandoff, setHold, takeHold, holds, bayList } from '../../../src/live/cover.js';
import { viewOnly } from '../../../src/live/view.js';
import { ownerTag } from '../../../src/live/owners.js';
import { putLog } from '../../../src/live/put.js';
import { board } from './fixture.mjs';

const OWNED = BAYS.filter(b => b !== 'info');

test('a position from a login or a bare SETUP position', () => {
  const cases = [
    // name, board airport, cs, type, icao, rank
    [' cywg_twr ', 'CYWG', 'CYWG_TWR', 'TWR', 'CYWG', 3],
    ['E_DEP', 'CYWG', 'E_DEP', 'DEP', 'CYWG', 4],
    ['CYWG_E_DEP', 'CYXE', 'CYWG_E_DEP', 'DEP', 'CYWG', 4],
    ['GND', 'CYWG', 'GND', 'GND', 'CYWG', 2],
    ['CYWG__GND_', 'CYXE', 'CYWG__GND_', 'GND', 'CYWG', 2],
    ['wpg_ctr', 'CYWG', 'WPG_CTR', 'CTR', 'WPG', 5],
    ['CYWG_I_GND', 'CYWG', 'CYWG_I_GND', 'GND', 'CYWG', 2],
    ['WPG_OBS', 'CYWG', 'WPG_OBS', 'OBS', 'WPG', 0],
    ['CYWG_CONSTRUCTOR', 'CYWG', 'CYWG_CONSTRUCTOR', 'CONSTRUCTOR', 'CYWG', 0],
    ['CYWG_FSS', 'CYWG', 'CYWG_FSS', 'FSS', 'CYWG', 0],
    ['___', 'CYWG', '___', '', 'CYWG', 0],
    [null, 'CYWG', '', '', 'CYWG', 0],
  ];
  for (const [name, apt, cs, type, icao, rank] of cases) {
    assert.deepEqual(posOf(name, apt), { cs, type, icao, rank }, String(name));
  }
  assert.equal(posKey(posOf('E_DEP', 'CYWG')), 'CYWG_DEP');
  assert.equal(posKey(posOf('CYWG_1_GND', 'CYWG')), 'CYWG_GND');
});

test('who covers the airport, who is an instructor, what is a login', () => {
  const covers = [['CYWG_TWR', true], ['WPG_CTR', true], ['CZWG_CTR', true], ['CYXE_CTR', false], ['CYXE_TWR', false],
    ['CYWG_OBS', false], ['WPG_FMP', false], ['E_DEP', true]];
  for (const [name, yes] of covers) assert.equal(coversHere(posOf(name, 'CYWG'), 'CYWG'), yes, name);
  const instructors = [['CYWG_I_GND', true], ['wpg_i_ctr', true], ['CYWG_1_I_TWR', true], ['CYWG_GND', false],
    ['I_GND', false], ['CYWG_I_', false], ['CYWG_I_GND2', false], ['', false]];
  for (const [cs, yes] of instructors) assert.equal(isInstructor(cs), yes, cs);
  assert.deepEqual(['GND', 'CYWG_GND', '', 'E_DEP'].map(esLogin), [false, true, false, true]);
});

test('who is online: own position, EuroScope or a feed file, live board peers with a login', () => {
  const cases = [
    ['linked, EuroScope lists others', { login: 'CYWG_TWR', others: ['CYWG_GND', 'CYXE_TWR', 'WPG_CTR', 'WPG_OBS', 'CYWG_TWR'] },
      ['CYWG_TWR', 'CYWG_GND', 'WPG_CTR']],
    ['not linked, a feed file', { position: 'GND', feed: ['CYWG_DEL', 'CYQR_TWR'] }, ['GND', 'CYWG_DEL']],
    ['linked with a feed file loaded: EuroScope only', { login: 'CYWG_TWR', feed: ['CYWG_DEL'] }, ['CYWG_TWR']],
    ['live board peers: bare names never count', { login: 'CYWG_TWR', live: { peers: ['GND', 'CYWG_GND', 'cywg_del', 7] } },
      ['CYWG_TWR', 'CYWG_GND', 'CYWG_DEL']],
    ['peers of a live board not connected', { login: 'CYWG_TWR', live: { connected: false, peers: ['CYWG_GND'] } },
      ['CYWG_TWR']],
    ['not linked on the live board: not even itself', { position: 'GND', live: { peers: ['GND', 'CYWG_TWR'] } },
      ['CYWG_TWR']],
    ['a peers member that is not a list', { login: 'CYWG_TWR', live: { peers: 'CYWG_GND' } }, ['CYWG_TWR']],
  ];
  for (const [what, world, want] of cases) {
    board(world);
    assert.deepEqual(onlinePositions().map(p => p.cs), want, what);
  }
  board({ login: 'CYWG_TWR' });
  hooks.syncState = () => { throw new Error('sync not ready'); };
  hooks.othersOnline = () => { throw new Error('bad list'); };
  assert.deepEqual(onlinePositions().map(p => p.cs), ['CYWG_TWR'], 'a failing source counts for nobody');
  assert.equal(viewOnly(), false);
});

// cover callsign per bay ("-" nobody), and the bays that are this board's.
function ownership() {
  const online = onlinePositions();
  const by = {}, mine = [];
  for (const b of OWNED) {
    by[b] = bayCover(b, online).by?.cs ?? '-';
    if (bayMine(b, online)) mine.push(b);
  }
  return { by, mine };
}
const all = cs => Object.fromEntries(OWNED.map(b => [b, cs]));
const GROUND_BAYS = ['gnd', 'cl', 'pdc', 'pst'];
const TOWER_ONLY = OWNED.filter(b => !GROUND_BAYS.includes(b));

test('top-down cover over online lists at CYWG', () => {
  const cases = [
    ['TWR alone owns everything but INFO', { login: 'CYWG_TWR' }, all('CYWG_TWR'), OWNED],
    ['TWR with GND online', { login: 'CYWG_TWR', others: ['CYWG_GND'] },
      { ...all('CYWG_TWR'), gnd: 'CYWG_GND', cl: 'CYWG_GND', pdc: 'CYWG_GND', pst: 'CYWG_GND' }, TOWER_ONLY],
    ['GND with TWR online', { login: 'CYWG_GND', others: ['CYWG_TWR'] },
      { ...all('CYWG_TWR'), gnd: 'CYWG_GND', cl: 'CYWG_GND', pdc: 'CYWG_GND', pst: 'CYWG_GND' }, GROUND_BAYS],
    ['GND alone never gets TWR bays', { login: 'CYWG_GND' },
      { ...all('-'), gnd: 'CYWG_GND', cl: 'CYWG_GND', pdc: 'CYWG_GND', pst: 'CYWG_GND' }, GROUND_BAYS],
    ['DEL, GND and TWR', { login: 'CYWG_DEL', others: ['CYWG_GND', 'CYWG_TWR'] },
      { ...all('CYWG_TWR'), gnd: 'CYWG_GND', pst: 'CYWG_GND', cl: 'CYWG_DEL', pdc: 'CYWG_DEL' }, ['cl', 'pdc']],
    ['only WPG_CTR: LOCAL uncovered', { login: 'WPG_CTR' }, { ...all('WPG_CTR'), local: '-' },
      OWNED.filter(b => b !== 'local')],
    ['DEP and APP cover TWR bays; LOCAL goes to APP', { login: 'CYWG_DEP', others: ['CYWG_APP', 'CYWG_GND'] },
      { ...all('CYWG_DEP'), local: 'CYWG_APP', gnd: 'CYWG_GND', cl: 'CYWG_GND', pdc: 'CYWG_GND', pst: 'CYWG_GND' },
      TOWER_ONLY],
    ['APP board beside DEP', { login: 'CYWG_APP', others: ['CYWG_DEP'] }, { ...all('CYWG_APP') }, OWNED],
    ['another airport\'s tower covers nothing here', { login: 'CYXE_TWR', others: ['WPG_CTR'] },
      { ...all('WPG_CTR'), local: '-' }, []],
    ['a bare SETUP position without the live board', { position: 'GND', feed: ['CYWG_TWR'] },
      { ...all('CYWG_TWR'), gnd: 'GND', cl: 'GND', pdc: 'GND', pst: 'GND' }, GROUND_BAYS],
  ];
  for (const [what, world, by, mine] of cases) {
    board(world);
    assert.deepEqual(ownership(), { by, mine }, what);
  }
});

test('GND\'s bays go up to TWR when GND logs off, and come back when it logs on', () => {
  board({ login: 'CYWG_TWR', others: ['CYWG_GND'] });
  assert.equal(bayCover('gnd').by.cs, 'CYWG_GND');
  assert.equal(bayMine('gnd'), false);
  board({ login: 'CYWG_TWR', others: [] });
  assert.equal(bayCover('gnd').by.cs, 'CYWG_TWR');
  assert.equal(bayMine('gnd'), true);
  board({ login: 'CYWG_TWR', others: ['CYWG_GND'] });
  assert.equal(bayMine('pst'), false);
});

test('holds and breaks: ignored when offline or malformed, cleaned when received', () => {
  const cases = [
    // holds, bay, cover callsign, held, break relief
    [{ gnd: 'CYWG_TWR' }, 'gnd', 'CYWG_TWR', true],
    [{ gnd: 'CYWG_APP' }, 'gnd', 'CYWG_GND', false], // holder offline
    [{ gnd: 'CYWG_DEL' }, 'gnd', 'CYWG_GND', false], // holder offline and lower
    [{ cl: 'CYWG_GND' }, 'cl', 'CYWG_GND', false], // no higher than the cover
    [{ gnd: 'GARBAGE>>' }, 'gnd', 'CYWG_GND', false],
    [{ gnd: 'CYWG_TWR>' }, 'gnd', 'CYWG_GND', false],
    [{ gnd: 42 }, 'gnd', 'CYWG_GND', false],
    [{ twr: 'CYWG_TWR>CYWG_GND' }, 'twr', 'CYWG_GND', false, 'CYWG_GND'],
    [{ twr: 'CYWG_TWR>CYWG_GND>R' }, 'twr', 'CYWG_GND', false, 'CYWG_GND'],
    [{ twr: 'CYWG_TWR>CYWG_DEL' }, 'twr', 'CYWG_TWR', false], // relief offline
    [{ twr: 'CYWG_TWR>CYWG_GND>X' }, 'twr', 'CYWG_TWR', false],
  ];
  for (const [hold, bay, cs, held, relief] of cases) {
    board({ login: 'CYWG_TWR', others: ['CYWG_GND'], hold });
    const c = bayCover(bay);
    assert.deepEqual([c.by?.cs, c.held, c.brk?.to ?? undefined], [cs, held, relief],
      JSON.stringify(hold));
  }

  board({ login: 'CYWG_GND', others: ['CYWG_TWR'] });
  const got = [['twr', 'cywg_twr>cywg_gnd'], ['gnd', { on: 'X' }], ['info', 'CYWG_TWR'], ['__proto__', 'CYWG_TWR'],
    ['air', 'CYWG_TWR_' + 'X'.repeat(30)]].map(([b, v]) => takeHold(b, v));
  assert.deepEqual(got, [true, true, false, false, true]);
  assert.deepEqual({ ...holds }, { twr: 'CYWG_TWR>CYWG_GND', gnd: '', air: 'CYWG_TWR_XXXXXXXXXXXXXXX' });
  assert.equal(bayMine('twr'), true, 'the relief has the bay on break');
  assert.equal(ownerTag('twr').tip, 'TWR bay. CYWG_TWR is on break, so CYWG_GND has it (you)');
});

test('setHold queues "h|" on the live board, and only from a board that may write', () => {
  const cases = [
    ['no live board', { login: 'CYWG_TWR' }, []],
    ['live board', { login: 'CYWG_TWR', live: {} }, [{ name: 'h|gnd', value: 'CYWG_TWR', always: false }]],
    ['observer', { login: 'CYWG_OBS', live: {} }, []],
    ['not linked', { position: 'TWR', live: {} }, []],
  ];
  for (const [what, world, queued] of cases) {
    board(world);
    setHold('gnd', 'CYWG_TWR');
    setHold('info', 'CYWG_TWR');
    assert.equal(holds.gnd, 'CYWG_TWR', what);
    assert.equal(holds.info, undefined, what);
    assert.deepEqual(putLog, queued, what);
  }
});

test('moving strips: refused with the reason, handed over strips flash', () => {
  const strip = bay => ({ bay, d: { cs: 'ACA1' }, fl: {} });
  const cases = [
    [{ login: 'CYWG_GND', others: ['CYWG_TWR'] }, 'twr', "RWY 31/13 is CYWG_TWR's bay. You are GND: you cannot move or change its strips."],
    [{ login: 'CYWG_GND' }, 'seq', 'SEQ DEP is a TWR bay and TWR is offline. You are GND: you cannot move or change its strips.'],
    [{ login: 'WPG_FMP', others: ['CYWG_TWR'] }, 'cl',
      "GEN-CL is CYWG_TWR's bay. You are not a controlling position: you cannot move or change its strips."],
    [{ login: 'WPG_OBS', others: ['CYWG_TWR'] }, 'info', 'You are connected as WPG_OBS: observers have view-only access.'],
    [{ position: 'TWR', live: {} }, 'twr',
      'The live board needs EuroScope: type .tavrin in EuroScope to link this board. Until then it is view only.'],
    [{ login: 'CYWG_TWR' }, 'twr', null],
    [{ login: 'CYWG_GND' }, 'info', null],
  ];
  for (const [world, bay, warning] of cases) {
    board(world);
    said.length = 0;
    assert.equal(canMove(strip(bay)), warning === null, `${JSON.stringify(world)} ${bay}`);
    assert.deepEqual(said.at(-1), warning === null ? undefined : { text: warning, err: true });
  }

  board({ login: 'CYWG_GND', others: ['CYWG_TWR'] });
  const flashes = ['seq', 'gnd', 'info'].map(b => { const s = strip(b); markHandoff(s); return s.fl.ho; });
  assert.deepEqual(flashes, [true, false, false]);
  board({ login: 'CYWG_GND' });
  const s = strip('seq');
  markHandoff(s);
  assert.equal(s.fl.ho, false, 'nobody covers it: nobody to tap it');
});

test('view only: observers, boards not linked on the live board; never without it', () => {
  const cases = [
    ['observer', { login: 'WPG_OBS' }, true],
    ['bare GND not linked, live board', { position: 'GND', live: {} }, true],
    ['bare GND not linked, no live board', { position: 'GND' }, false],
    ['linked controller, live board', { login: 'CYWG_GND', live: {} }, false],
  ];
  for (const [what, world, watch] of cases) {
    board(world);
    assert.equal(viewOnly(), watch, what);
    assert.equal(OWNED.some(b => bayMine(b)), !watch, what);
  }
  board({ position: 'GND', live: {} });
  assert.deepEqual([needsLink(), isObserver(), myPos().cs], [true, false, 'GND']);
});

test('owner tags: text, colour, dashed, held, and their tooltips', () => {
  const tag = (bay, t) => [t.text, t.tone, t.dashed, t.tip];
  const cases = [
    [{ login: 'CYWG_TWR' }, 'cl', ['TWR', 'mine', false, 'DEL bay. DEL is offline, so CYWG_TWR covers it (top-down) (you)']],
    [{ login: 'CYWG_OBS', others: ['CYWG_TWR'] }, 'cl',
      ['TWR', 'other', false, 'DEL bay. DEL is offline, so CYWG_TWR covers it (top-down). You cannot move or change its strips.']],
    [{ login: 'CYWG_TWR', others: ['CYWG_GND'] }, 'gnd',
      ['GND', 'other', false, 'GND bay: CYWG_GND. You cannot move or change its strips.']],
    [{ login: 'CYWG_TWR', others: ['CYWG_GND'] }, 'arr', ['TWR', 'mine', false, 'TWR bay: CYWG_TWR (you)']],
    [{ login: 'CYWG_GND' }, 'twr', ['TWR', 'none', true,
      'TWR bay. TWR is offline and nobody above it is online. You cannot move or change its strips.']],
    [{ login: 'WPG_CTR' }, 'local', ['TWR', 'none', true,
      'Only TWR or APP at CYWG may use this bay, and neither is online. You cannot move or change its strips.']],
    [{ login: 'CYWG_TWR', others: ['CYWG_GND'], hold: { gnd: 'CYWG_TWR' } }, 'gnd', ['TWR ⏸', 'mine', false,
      'GND bay. CYWG_GND is online, but CYWG_TWR has kept it (handover declined). Tap to hand it over.']],
    [{ login: 'CYWG_GND', others: ['CYWG_TWR'], hold: { gnd: 'CYWG_TWR' } }, 'gnd', ['TWR ⏸', 'other', false,
      'GND bay. CYWG_GND is online, but CYWG_TWR has kept it (handover declined). You cannot move or change its strips.']],
    [{ login: 'CYWG_GND', others: ['CYWG_TWR'], hold: { twr: 'CYWG_TWR>CYWG_DEL' } }, 'twr',
      ['TWR', 'other', false, "TWR bay: CYWG_TWR. You cannot move or change its strips."]],
    [{ login: 'CYWG_TWR' }, 'info', ['ALL', 'all', false, 'Anyone can use this bay']],
    [{ login: 'WPG_OBS' }, 'info', ['ALL', 'all', false, 'Any controller can use this bay. Your board: view only']],
  ];
  for (const [world, bay, want] of cases) {
    board(world);
    assert.deepEqual(tag(bay, ownerTag(bay)), want, `${JSON.stringify(world)} ${bay}`);
  }
  board({ login: 'CYWG_GND', others: ['CYWG_DEL'], hold: { twr: 'CYWG_TWR>CYWG_GND' } });
  assert.equal(ownerTag('twr').tip, 'TWR bay. CYWG_TWR is on break, so CYWG_GND has it (you)', 'the one on break offline: its key');
  board({ login: 'CYWG_TWR', others: ['CYWG_GND'], hold: { gnd: 'CYWG_TWR' } });
  assert.equal(ownerTag('gnd').tap, true);
});

test('bay names in a list', () => {
  assert.deepEqual([[], ['cl'], ['cl', 'gnd'], ['cl', 'pst', 'zzz']].map(bayList),
    ['', 'GEN-CL', 'GEN-CL and GROUND', 'GEN-CL, PUSH/START and ZZZ']);
});
