import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanStrip } from '../../../src/core/record.js';
import { clip, pickText, skey, shareable, fromShared, rwyName, cleanOps, opsShared, applyOrder, cleanFlowApts } from '../../../src/live/content.js';

const fp = (o = {}) => ({ callsign: 'ACA123', dep: 'CYWG', dest: 'CYYZ', type: 'A320', ...o });
const dep = (o = {}) => cleanStrip({ id: 'a1', kind: 'dep', bay: 'cl', fp: fp(), d: { cs: 'ACA123', sid: 'LORNE' }, ...o });

test('clip: control runs become one space, texts cut to 1000, anything else empty', () => {
  const cases = [
    ['A\x00\x01\x1fB\x7fC', 'A B C'],
    ['line\r\nnext', 'line next'],
    ['x'.repeat(30000), 'x'.repeat(1000)],
    ['<b>kept as text</b>', '<b>kept as text</b>'],
    [42, ''], [null, ''], [undefined, ''], [{ a: 1 }, ''], [['a'], ''],
  ];
  for (const [v, want] of cases) assert.equal(clip(v), want, JSON.stringify(v)?.slice(0, 40));
  assert.deepEqual(pickText({ a: 'x', b: 3, extra: 'y' }, ['a', 'b', 'c']), { a: 'x', b: '', c: '' });
  assert.deepEqual(pickText('nope', ['a']), { a: '' });
});

test('skey names flights and memos, and nothing that would not match the name grammar', () => {
  const cases = [
    [dep(), 'F:dep:ACA123:CYWG'],
    [dep({ kind: 'arr' }), 'F:arr:ACA123:CYWG'],
    [dep({ fp: fp({ dep: undefined }) }), 'F:dep:ACA123:'],
    [cleanStrip({ id: 'm9x', kind: 'memo', bay: 'info' }), 'M:m9x'],
    [dep({ sample: true }), ''],
    [dep({ fp: null }), ''],
    [dep({ fp: fp({ callsign: 'aca<b>' }) }), ''],
    [dep({ fp: fp({ callsign: 'ABCDEFGHIJKLM' }) }), ''],
    [dep({ fp: fp({ dep: 'CYWGX' }) }), ''],
    [null, ''],
  ];
  for (const [s, want] of cases) assert.equal(skey(s), want);
});

test('a make record comes back as the same strip, and one that is not what its name says is refused', () => {
  const s = dep({ fl: { cl: true }, voice: 'RCV', vkey: 'ACA123|dep|CYWG|CYYZ', pre: true, text: 'x' });
  const rec = shareable(s);
  assert.equal(rec.tracked, true);
  assert.equal(rec.fp.fromES, false);
  const back = fromShared('F:dep:ACA123:CYWG', JSON.parse(JSON.stringify(rec)), () => 'new1');
  assert.equal(back.id, 'new1');
  assert.equal(back.vkey, 'ACA123|dep|CYWG|CYYZ');
  assert.equal(back.d.sid, 'LORNE');
  assert.equal(back.fl.cl, true);
  assert.equal(back.pre, true);
  assert.equal(skey(back), 'F:dep:ACA123:CYWG');

  const memo = cleanStrip({ id: 'm1', kind: 'memo', bay: 'info', text: 'RWY 36 CLOSED' });
  assert.equal(fromShared('M:m1', shareable(memo)).id, 'm1');

  const bad = [
    ['F:dep:ACA123:CYWG', { ...rec, fp: { ...rec.fp, callsign: 'WJA1' } }],
    ['F:dep:ACA123:CYWG', { ...rec, kind: 'arr' }],
    ['F:dep:ACA123:CYWG', { ...rec, kind: 'memo' }],
    ['F:dep:ACA123:CYWG', { ...rec, fp: null }],
    ['F:dep:ACA123:CYWG', { ...rec, bay: 'nowhere' }],
    ['M:m1', { ...shareable(memo), kind: 'dep' }],
    ['M:m1', 'not a record'],
    ['M:m1', null],
  ];
  for (const [name, r] of bad) assert.equal(fromShared(name, r), null, JSON.stringify(r)?.slice(0, 60));
});

test('a hostile make record is cleaned: wrong member types, control characters, overlong text', () => {
  const rec = {
    kind: 'memo', bay: 'info', text: '<img src=x onerror=alert(1)>\x00' + 'y'.repeat(30000),
    d: { cs: 7, rmk: '\x07bell', bogus: 'x' }, fl: { cl: 'yes', fr: true, evil: true }, voice: 'TEXTTOOLONG', pre: 'true',
  };
  const s = fromShared('M:zz1', rec);
  assert.equal(s.text.length, 1000);
  assert.ok(s.text.startsWith('<img src=x onerror=alert(1)> y'));
  assert.equal(s.d.cs, '');
  assert.equal(s.d.rmk, ' bell');
  assert.equal('bogus' in s.d, false);
  assert.deepEqual([s.fl.cl, s.fl.fr, 'evil' in s.fl], [false, true, false]);
  assert.equal(s.voice, 'TEXT');
  assert.equal(s.pre, false);
});

test('received runways and airport status', () => {
  for (const [v, want] of [['31/13', '3113'], ['rwy 36', 'RWY3'], ['', ''], [31, ''], [null, '']]) assert.equal(rwyName(v), want);

  assert.equal(cleanOps('x'), null);
  assert.equal(cleanOps([1]), null);
  const cases = [
    // received, member, expected
    [{ sp: 4 }, 'sp', '4'],
    [{ sp: '7' }, 'sp', '4'],
    [{ sp: '2.5' }, 'sp', '2.5'],
    [{ gs: 'us' }, 'gs', 'us'],
    [{ gs: 'broken' }, 'gs', 'ok'],
    [{ hs: 'ABCDEFGHIJ' }, 'hs', 'ABCDEFGH'],
    [{ hs: 5 }, 'hs', ''],
    [{ cat2: 'use', mode: 'NIGHT' }, 'mode', 'NIGHT'],
    [{ mode: 'night' }, 'mode', 'auto'],
    [{ wx: { CYWG: 'IFR', cyxe: 'VFR', CYQR: 'MVFR', '<b>x': 'VFR' } }, 'wx', { CYWG: 'IFR' }],
    [{ rsc: { '13/31': ['5', '9', 6], 'BAD KEY': ['1', '1', '1'], '36': ['1', '2'] } }, 'rsc', { '13/31': ['5', '', ''] }],
    [{ fa: 'cyyz, KMSP cyyz X toolong' }, 'fa', 'CYYZ KMSP'],
    [{ fa: 5 }, 'fa', 'KEEP'],
  ];
  for (const [rec, k, want] of cases) assert.deepEqual(cleanOps(rec, 'KEEP')[k], want, JSON.stringify(rec));
  const ops = { sp: '3', gs: 'ok', hs: 'A', cat2: 'na', mode: 'auto', wx: { CYWG: 'VFR' }, rsc: { '36': ['6', '6', '6'] }, fa: '' };
  const shared = opsShared(ops);
  shared.rsc['36'][0] = '1';
  assert.equal(ops.rsc['36'][0], '6');
  assert.deepEqual(cleanOps(opsShared(ops)), ops);
});

test('cleanFlowApts keeps 3 or 4 character codes once, at most 30', () => {
  assert.equal(cleanFlowApts('cyyz;kmsp  CYYZ ab abcde yqr'), 'CYYZ KMSP YQR');
  const many = Array.from({ length: 40 }, (_, i) => 'K' + String(i).padStart(3, '0')).join(' ');
  assert.equal(cleanFlowApts(many).split(' ').length, 30);
});

test('applyOrder re-orders a bay among its own places; strips not named come after', () => {
  const m = (id, bay) => ({ id, bay, kind: 'memo' });
  const strips = [m('a', 'cl'), m('x', 'gnd'), m('b', 'cl'), m('c', 'cl'), m('y', 'gnd')];
  const ids = list => list.map(s => s.id).join('');
  const cases = [
    [['M:c', 'M:a', 'M:b'], 'cxaby'],
    [['M:c'], 'cxaby'],
    [['M:b', 'M:nobody', 'M:a'], 'bxacy'],
    [[], 'axbcy'],
  ];
  for (const [list, want] of cases) assert.equal(ids(applyOrder(strips, 'cl', list)), want, list.join());
  assert.equal(applyOrder(strips, 'nowhere', ['M:c']), strips);
  assert.equal(applyOrder(strips, 'cl', 'M:c'), strips);
});

test('joining a room keeps only strips the room knows or this board is sending', async () => {
  const { keepOnJoin, joinedText } = await import('../../../src/live/content.js');
  const ours = dep();
  const sent = dep({ id: 'b', fp: fp({ callsign: 'WJA9' }) });
  const sending = cleanStrip({ id: 'm5', kind: 'memo', bay: 'info' });
  const alone = dep({ id: 'c', fp: fp({ callsign: 'JZA7' }) });
  const sample = dep({ id: 'd', sample: true });
  const { keep, drop } = keepOnJoin([ours, sent, sending, alone, sample],
    ['F:dep:ACA123:CYWG|make', 'o|cl'], ['F:dep:WJA9:CYWG|bay'], ['M:m5|text']);
  assert.deepEqual(keep.map(s => s.id), ['a1', 'b', 'm5']);
  assert.deepEqual(drop.map(s => s.id), ['c', 'd']);
  assert.equal(joinedText('CYWG', 1), 'Sync: joined the shared board for CYWG. 1 strip only on this board was cleared.');
  assert.equal(joinedText('CYWG (Training Environment)', 3),
    'Sync: joined the shared board for CYWG (Training Environment). 3 strips only on this board were cleared.');
});
