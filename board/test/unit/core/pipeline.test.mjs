import { test } from 'node:test';
import assert from 'node:assert/strict';

const store = new Map();
globalThis.localStorage = { getItem: k => store.get(k) ?? null, setItem: (k, v) => store.set(k, String(v)), removeItem: k => store.delete(k) };

const { hooks, addDrawer } = await import('../../../src/core/hooks.js');
const { commit, commitLocal, idle, setDragging, noteStrips, NOTED } = await import('../../../src/core/pipeline.js');
const { state, blankStrip } = await import('../../../src/core/state.js');

test('a change runs between the live snapshot and the sends, then is saved and drawn', () => {
  const log = [];
  hooks.liveSnapshot = () => { log.push('snapshot'); return 'snap'; };
  hooks.esSend = before => log.push(['es', [...before.values()].map(n => n.bay)]);
  hooks.livePublish = snap => log.push(['publish', snap]);
  hooks.closePick = () => log.push('closePick');
  addDrawer(() => log.push(['draw late', JSON.parse(store.get('czwg-efs-v1')).strips.length]), 60);
  addDrawer(() => log.push('draw early'), 10);
  const s = blankStrip('dep', { cs: 'A1' });
  state.strips.push(s);
  const cases = [
    [() => commit(() => { log.push('change'); s.bay = 'gnd'; }),
      ['snapshot', 'change', ['es', ['cl']], ['publish', 'snap'], 'closePick', 'draw early', ['draw late', 1]]],
    [() => commit(() => log.push('change'), false), ['change', ['es', ['gnd']], 'closePick', 'draw early', ['draw late', 1]]],
    [() => commitLocal(() => log.push('change')), ['snapshot', 'change', ['publish', 'snap'], 'closePick', 'draw early',
      ['draw late', 1]]],
  ];
  for (const [run, want] of cases) {
    log.length = 0;
    run();
    assert.deepEqual(log, want);
  }
  assert.equal(JSON.parse(store.get('czwg-efs-v1')).strips[0].bay, 'gnd');
});

test('a change made inside another one leaves the outer change its own notes for EuroScope', () => {
  const seen = [];
  hooks.esSend = before => seen.push([...before.values()].map(n => n.ssr));
  state.strips.length = 0;
  const a = blankStrip('dep', { cs: 'A1', ssr: '1000' });
  const b = blankStrip('dep', { cs: 'B2', ssr: '2000' });
  state.strips.push(a, b);
  commit(() => {
    a.d.ssr = '1111';
    commit(() => { b.d.ssr = '2222'; });
  });
  assert.deepEqual(seen, [['1111', '2000'], ['1000', '2000']]);
});

test('a note holds every value EuroScope or a move compares, as it was before the change', () => {
  state.strips.length = 0;
  const s = blankStrip('dep', { cs: 'A1' });
  state.strips.push(s);
  const fields = [...NOTED];
  for (const f of fields) s.d[f] = 'was ' + f;
  s.bay = 'gnd';
  s.fl.cl = true;
  const before = noteStrips();
  const n = before.get(s.id);
  for (const f of fields) s.d[f] = 'now ' + f;
  s.bay = 'twr';
  s.fl.cl = false;
  assert.deepEqual(Object.fromEntries(fields.map(f => [f, n[f]])), Object.fromEntries(fields.map(f => [f, 'was ' + f])));
  assert.deepEqual([n.bay, n.cl], ['gnd', true]);
});

test('the board is not idle while a drag lasts or anything registered is open', async () => {
  const { addBusy } = await import('../../../src/core/hooks.js');
  let open = false;
  addBusy(() => open);
  addBusy(() => { throw new Error('a broken check does not block the board'); });
  assert.equal(idle(), true);
  open = true;
  assert.equal(idle(), false);
  open = false;
  setDragging(true);
  assert.equal(idle(), false);
  setDragging(false);
  assert.equal(idle(), true);
});
