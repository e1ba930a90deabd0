import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState, applyStation } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks } from '../../../src/core/hooks.js';
import { AIRPORTS } from '../../../src/regional/data/airports.js';
import { BAYS } from '../../../src/bays/bays.js';
import { planLayout } from '../../../src/bays/layout.js';
import { bayMine, myPos, viewOnly, onlinePositions, canMove, markHandoff } from '../../../src/live/positions.js';
import { said } from '../../../src/core/status.js';

hooks.airports = AIRPORTS;
beforeEach(() => {
  setState(defaults());
  applyStation('CYWG', 'TWR');
  hooks.othersOnline = () => [];
});

const SMALL = new Set(['local', 'seq', 'pst', 'info', 'pdc']);

function layoutFor(position, others, mode = 'position') {
  state.cfg.position = position;
  hooks.othersOnline = () => others;
  const online = onlinePositions();
  const mine = new Set(BAYS.filter(b => bayMine(b, online)));
  return planLayout({ mode, watch: viewOnly(online), mine, seat: myPos().type, small: SMALL });
}

const sizes = plan => {
  const out = { full: [], small: [], gone: [] };
  for (const b of BAYS) {
    const c = plan.cls[b];
    (c.has('gone') ? out.gone : c.has('peek') ? out.small : out.full).push(b);
  }
  for (const k of Object.keys(out)) out[k].sort();
  return out;
};
const sorted = s => s.split(' ').filter(Boolean).sort();
const colOf = (plan, bay) => plan.cols.findIndex(c => c.includes(bay)) + 1;
const after = (plan, bay) => { const c = plan.cols[colOf(plan, bay) - 1]; return c[c.indexOf(bay) + 1] ?? null; };

test('screens by position at CYWG', () => {
  const ALL = 'arr twr rwb air gnd cl info local pdc seq pst';
  const cases = [
    { who: 'DEL with GND and TWR', me: 'DEL', others: ['CYWG_GND', 'CYWG_TWR'],
      full: 'cl pdc pst gnd info', small: 'seq twr rwb local', board: ['gscreen'], seqAbove: 'local' },
    { who: 'GND with DEL and TWR', me: 'GND', others: ['CYWG_DEL', 'CYWG_TWR'],
      full: 'cl pdc pst gnd info', small: 'seq twr rwb local', board: ['gscreen'], seqAbove: 'local' },
    { who: 'TWR with DEL and GND', me: 'TWR', others: ['CYWG_DEL', 'CYWG_GND'],
      full: 'seq twr rwb arr air local info', small: 'gnd', board: ['twrseat'], gndIn: 3, seqUnder: 'rwb' },
    { who: 'TWR with GND, DEL offline', me: 'TWR', others: ['CYWG_GND'],
      full: 'seq twr rwb arr air local info', small: 'gnd', board: ['twrseat'], gndIn: 3, seqUnder: 'rwb' },
    { who: 'TWR with DEL, GND offline', me: 'TWR', others: ['CYWG_DEL'],
      full: 'pst gnd seq twr rwb arr air local info', small: '', board: ['pstcfg'], pstIn: 3, seqUnder: 'rwb' },
    { who: 'TWR alone', me: 'TWR', others: [], full: ALL, small: '', board: [], seqAbove: 'local' },
    { who: 'APP covering every tower position', me: 'APP', others: [], full: ALL, small: '', board: [], seqAbove: 'local' },
    { who: 'TWR with APP online', me: 'TWR', others: ['CYWG_APP', 'WPG_CTR'], full: ALL, small: '', board: [] },
    { who: 'observer', me: 'OBS', others: ['CYWG_GND', 'CYWG_TWR'], full: ALL, small: '', board: [], seqAbove: 'local' },
  ];
  for (const c of cases) {
    const plan = layoutFor(c.me, c.others);
    const got = sizes(plan);
    assert.deepEqual(got.full, sorted(c.full), c.who + ': full size');
    assert.deepEqual(got.small, sorted(c.small), c.who + ': small');
    assert.deepEqual([...plan.boardCls].sort(), c.board, c.who + ': board classes');
    assert.equal(plan.cls.info.has('gone'), false, c.who + ': INFO always shows');
    if (c.seqAbove) assert.equal(after(plan, 'seq'), c.seqAbove, c.who + ': SEQ DEP above LOCAL');
    if (c.seqUnder) assert.equal(plan.cols[1][plan.cols[1].indexOf(c.seqUnder) + 1], 'seq', c.who + ': SEQ DEP under rwb');
    if (c.gndIn) {
      assert.equal(colOf(plan, 'gnd'), c.gndIn, c.who + ': GROUND column');
      assert.equal(plan.cols[2].at(-1), 'gnd', c.who + ': GROUND under TWR CONFIG');
      assert.ok(plan.cls.gnd.has('even') && plan.cls.info.has('even'), c.who + ': GROUND shares evenly with INFO');
    }
    if (c.pstIn) assert.equal(plan.cols[2].at(-1), 'pst', c.who + ': PUSH/START under TWR CONFIG');
    if (!c.pstIn && !c.gndIn) assert.deepEqual(plan.cols[1].slice(-2), ['pst', 'gnd'], c.who + ': PUSH/START then GROUND');
  }
});

test('layout "full" and view-only boards show everything in the initial places', () => {
  for (const [me, mode] of [['DEL', 'full'], ['GND', 'full'], ['OBS', 'position']]) {
    const plan = layoutFor(me, ['CYWG_TWR'], mode);
    assert.deepEqual(sizes(plan).full, [...BAYS].sort(), me + ' ' + mode);
    assert.equal(plan.split, false);
    assert.deepEqual(plan.cols[0], ['arr', 'twr', 'seq', 'local']);
    assert.deepEqual(plan.cols[1], ['air', 'rwb', 'pst', 'gnd']);
    assert.equal(plan.colCount, 3);
  }
});

test('columns: only small bays share evenly, an only child is solo, empty columns go', () => {
  const plan = layoutFor('DEL', ['CYWG_GND', 'CYWG_TWR']);
  assert.ok(['twr', 'seq', 'local'].every(b => plan.cls[b].has('even')), 'left column all peek: even');
  assert.equal(plan.colCount, 3);
  const arr = planLayout({ mine: new Set(['arr']), seat: 'APP', small: SMALL });
  assert.deepEqual([...arr.near].sort(), ['rwb', 'twr']);
  assert.equal(arr.cls.rwb.has('solo'), true, 'rwb alone in the middle column');
  assert.equal(arr.cls.twr.has('solo'), false);
  const noRwb = planLayout({ mine: new Set(['arr']), seat: 'APP', hidden: new Set(['rwb']), small: SMALL });
  assert.equal(noRwb.colCls[1].has('gone'), true, 'middle column has nothing to show');
  assert.equal(noRwb.colCount, 2);
});

test('ownership on a board alone: strips of bays this position does not cover are refused', () => {
  state.cfg.position = 'GND';
  const gnd = { bay: 'gnd', d: { cs: 'A1' }, fl: {} };
  const twr = { bay: 'twr', d: { cs: 'A2' }, fl: {} };
  assert.equal(canMove(gnd), true);
  assert.equal(canMove(twr), false);
  assert.deepEqual(said.at(-1), { text: 'RWY 31/13 is a TWR bay and TWR is offline. You are GND: you cannot move or change its strips.',
    err: true });
  hooks.othersOnline = () => ['CYWG_TWR'];
  assert.equal(canMove(twr), false);
  assert.equal(said.at(-1).text, "RWY 31/13 is CYWG_TWR's bay. You are GND: you cannot move or change its strips.");
  markHandoff(twr);
  assert.equal(twr.fl.ho, true, 'handed into a bay someone else covers');
  markHandoff(gnd);
  assert.equal(gnd.fl.ho, false);
  state.cfg.position = 'OBS';
  assert.equal(canMove(gnd), false);
  assert.match(said.at(-1).text, /observers have view-only access/);
  assert.equal(canMove(null), false);
});
