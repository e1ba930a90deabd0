import { test } from 'node:test';
import assert from 'node:assert/strict';
import { boardText } from '../../../src/core/boardtext.js';

function board() {
  const strip = (id, cs, bay) => ({
    id, kind: 'dep', bay, d: { cs, ssr: '4701', rwy: '36', tags: ['A'] }, o: { cs, ssr: '4701' }, fl: { mark: false, cl: false },
  });
  return { v: 1, cfg: { icao: 'CYWG', rwys: '36' }, strips: [strip('a', 'ACA1', 'cl'), strip('b', 'WJA2', 'gnd'), strip('c', 'JZA3', 'arr')] };
}

// Each change is made in place after a first save, as the board's writers make them.
const CHANGES = [
  ['a field edited', b => { b.strips[0].d.ssr = '2341'; }],
  ['a flag set', b => { b.strips[1].fl.mark = true; }],
  ['a bay move', b => { b.strips[2].bay = 'twr'; }],
  ['a field added', b => { b.strips[0].d.sid = 'KARIS3'; }],
  ['a field removed', b => { delete b.strips[0].d.rwy; }],
  ['the same fields in another order', b => { const r = b.strips[0].d.ssr; delete b.strips[0].d.ssr; b.strips[0].d.ssr = r; }],
  ['flags of equal values in another order', b => { b.strips[0].fl = { cl: false, mark: false }; }],
  ['a field renamed, its value kept', b => { const d = b.strips[0].d; b.strips[0].d = { cs: d.cs, sq: d.ssr, rwy: d.rwy, tags: d.tags }; }],
  ['a nested list grown', b => { b.strips[1].d.tags.push('B'); }],
  ['a nested list item changed', b => { b.strips[1].d.tags[0] = 'Z'; }],
  ['a nested object swapped for an equal one', b => { b.strips[0].fl = { mark: false, cl: false }; }],
  ['a nested object swapped for another', b => { b.strips[0].fl = { mark: true }; }],
  ['a field set to undefined', b => { b.strips[0].d.cs = undefined; }],
  ['a field set to NaN', b => { b.strips[0].d.alt = NaN; }],
  ['a field turned from text to number', b => { b.strips[0].d.ssr = 4701; }],
  ['a list where an object was', b => { b.strips[0].fl = [false, false]; }],
  ['a date put in a strip', b => { b.strips[0].d.when = new Date(0); }],
  ['a strip replaced', b => { b.strips[1] = { ...b.strips[1], bay: 'air' }; }],
  ['a strip removed', b => { b.strips.splice(1, 1); }],
  ['a strip added', b => { b.strips.unshift({ id: 'n', kind: 'arr', bay: 'arr', d: { cs: 'NEW9' } }); }],
  ['two strips swapped', b => { b.strips.reverse(); }],
  ['the station changed', b => { b.cfg.icao = 'CYXE'; }],
  ['a strip hole', b => { b.strips[5] = b.strips[0]; }],
];

test('the saved text is exactly the board\'s JSON after every kind of change', () => {
  for (const [what, change] of CHANGES) {
    const b = board();
    assert.equal(boardText(b), JSON.stringify(b), what + ' (first)');
    change(b);
    assert.equal(boardText(b), JSON.stringify(b), what);
    // Changed back, and then again: the kept text follows each state.
    const again = structuredClone(JSON.parse(JSON.stringify(board())));
    Object.assign(b, again);
    assert.equal(boardText(b), JSON.stringify(b), what + ' (back)');
  }
});

test('a strip changed, changed back and changed again is written each time', () => {
  const b = board();
  const s = b.strips[0];
  for (const ssr of ['1000', '4701', '1000', '1000', '4701']) {
    s.d.ssr = ssr;
    assert.equal(JSON.parse(boardText(b)).strips[0].d.ssr, ssr);
  }
  // A date keeps no copy: every save writes it as it is now.
  s.d.when = new Date(0);
  boardText(b);
  s.d.when.setTime(86400000);
  assert.equal(boardText(b), JSON.stringify(b));
});

test('a board that is not a plain record is written as JSON writes it', () => {
  for (const b of [{ strips: 'x' }, { strips: [], toJSON: () => ({ odd: 1 }) }, Object.assign(Object.create({ z: 1 }), { strips: [] })]) {
    assert.equal(boardText(b), JSON.stringify(b));
  }
});
