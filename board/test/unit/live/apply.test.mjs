import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanStrip, cfgDefaults } from '../../../src/core/record.js';
import { shareable } from '../../../src/live/content.js';
import { applyStrip, groupWork } from '../../../src/live/apply.js';

const K = 'F:dep:ACA123:CYWG';
const flight = (o = {}) => cleanStrip({
  id: 'f1', kind: 'dep', bay: 'cl', fp: { callsign: 'ACA123', dep: 'CYWG', dest: 'CYYZ' }, d: { cs: 'ACA123' }, ...o,
});

// A board with the effects recorded; `store` holds what the live board has.
function rig(strips = [], closed = [], store = {}, linked = false) {
  const b = { cfg: cfgDefaults(), strips, closed };
  const log = [];
  const fx = {
    stored: k => store[k],
    storedOf: name => Object.fromEntries(Object.entries(store).filter(([k]) => k.startsWith(name + '|')).map(([k, v]) => [k.slice(name.length + 1), v])),
    linked: () => linked,
    moveTo: (s, bay) => { log.push('move ' + bay); s.bay = bay; },
    drop: s => { log.push('drop'); b.strips.splice(b.strips.indexOf(s), 1); b.closed.unshift(s); },
    restore: s => { log.push('restore'); b.closed.splice(b.closed.indexOf(s), 1); b.strips.push(s); },
    make: s => { log.push('make'); b.strips.push(s); },
    accept: (s, sig) => log.push('accept ' + sig),
    reconciled: () => {},
  };
  return { b, log, fx };
}

test('received strip values: the board takes what it knows, typed right, and ignores the rest', () => {
  const cases = [
    // props, check
    [{ bay: 'gnd' }, s => s.bay === 'gnd'],
    [{ bay: 'apreq' }, s => s.bay === 'cl'],
    [{ bay: '<script>' }, s => s.bay === 'cl'],
    [{ 'd.sid': 'LORNE\x00<b>' }, s => s.d.sid === 'LORNE <b>'],
    [{ 'd.sid': 7 }, s => s.d.sid === ''],
    [{ 'd.cs': 'WJA1' }, s => s.d.cs === 'ACA123'],
    [{ 'd.rmk': 'z'.repeat(30000) }, s => s.d.rmk.length === 1000],
    [{ 'd.nofield': 'x' }, s => !('nofield' in s.d)],
    [{ 'fl.cl': true, 'fl.fr': 'true' }, s => s.fl.cl === true && s.fl.fr === false],
    [{ 'fl.evil': true }, s => !('evil' in s.fl)],
    [{ text: 'memo only' }, s => s.text === ''],
  ];
  for (const [props, ok] of cases) {
    const { b, fx } = rig([flight()]);
    applyStrip(b, K, props, fx);
    assert.ok(ok(b.strips[0]), JSON.stringify(props).slice(0, 60));
  }
});

test('a linked strip keeps what EuroScope owns; one not linked takes it', () => {
  for (const [linked, ssr, cl] of [[true, '', false], [false, '4701', true]]) {
    const { b, fx } = rig([flight()], [], {}, linked);
    applyStrip(b, K, { 'd.ssr': '4701', 'fl.cl': true, 'd.gate': 'B4' }, fx);
    assert.deepEqual([b.strips[0].d.ssr, b.strips[0].fl.cl, b.strips[0].d.gate], [ssr, cl, 'B4']);
  }
});

test('gone, dropped and restored flights', () => {
  // Dropped elsewhere: gone from here, with its take-off time.
  let r = rig([flight()]);
  applyStrip(r.b, K, { gone: true, 'd.toff': '1204' }, r.fx);
  assert.deepEqual([r.log, r.b.closed[0].d.toff], [['drop'], '1204']);
  // A later bay or field value does not bring a dropped flight back; only gone false does.
  r = rig([], [flight()], { [K + '|gone']: true });
  assert.equal(applyStrip(r.b, K, { bay: 'gnd', 'd.sid': 'X' }, r.fx), null);
  assert.equal(r.b.strips.length, 0);
  applyStrip(r.b, K, { gone: false, bay: 'gnd' }, r.fx);
  assert.deepEqual(r.log, ['restore', 'move gnd']);
});

test('a strip this board lacks is made from the stored make record and takes every stored value', () => {
  const src = flight({ bay: 'gnd', d: { cs: 'ACA123', sid: 'LORNE' } });
  const store = { [K + '|make']: shareable(src), [K + '|gone']: false, [K + '|d.hdg']: '090' };
  const r = rig([], [], store);
  const s = applyStrip(r.b, K, { bay: 'gnd' }, r.fx);
  assert.deepEqual([s.bay, s.d.sid, s.d.hdg, r.log[0]], ['gnd', 'LORNE', '090', 'make']);
  // Values before the make record change nothing and wait.
  const early = rig([], [], { [K + '|d.hdg']: '090' });
  assert.equal(applyStrip(early.b, K, { 'd.hdg': '090' }, early.fx), null);
  assert.equal(early.b.strips.length, 0);
  // A make record naming another flight is ignored.
  const liar = rig([], [], { [K + '|make']: shareable(flight({ fp: { callsign: 'WJA9', dep: 'CYWG' } })) });
  assert.equal(applyStrip(liar.b, K, { bay: 'gnd' }, liar.fx), null);
});

test('the work list is split at each name\'s last bar', () => {
  const g = groupWork(new Map([
    ['o|cl', ['M:a']], ['t|1', 'MIT'], ['c|arr', '36'], ['h|gnd', 'CYWG_TWR'], ['a|del', { on: 'X' }],
    [K + '|bay', 'gnd'], [K + '|d.sid', 'L'], ['M:a|text', 'x'],
  ]));
  assert.deepEqual([...g.orders.keys(), ...g.tmu.keys(), ...g.cfg.keys(), ...g.holds.keys(), ...g.two.keys()], ['cl', '1', 'arr', 'gnd', 'del']);
  assert.deepEqual(Object.fromEntries(g.strips), { [K]: { bay: 'gnd', 'd.sid': 'L' }, 'M:a': { text: 'x' } });
});
