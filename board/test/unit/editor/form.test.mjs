import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blankStrip, fieldsFrom } from '../../../src/core/state.js';
import { workCopy, touch, amber, editorChanges, applyChanges, planChangeText, takePlan, notesLine, refusal } from '../../../src/editor/form.js';
import { hdgKey, pickPlace, procLabel } from '../../../src/editor/pick.js';

const filed = { callsign: 'ACA262', type: 'A320', wake: 'M', dep: 'CYWG', dest: 'CYYZ', alt: 'FL350', route: 'KARIS3 KARIS J504 DUNOP',
  remarks: '/V/', rules: 'IFR', deptime: '1230' };
const strip = () => {
  const s = blankStrip('dep', fieldsFrom('dep', filed), { bay: 'cl' });
  s.fp = { ...filed };
  return s;
};

test('saving writes only touched fields that differ, upper-cased and trimmed, and changed flags', () => {
  const s = strip();
  const w = workCopy(s);
  assert.equal(editorChanges(s, w).any, false, 'untouched');
  touch(w, 'dest', ' cyyz ');
  touch(w, 'twr', '');
  assert.equal(editorChanges(s, w).any, false, 'touched but the same');
  touch(w, 'twr', ' hold short b ');
  w.fl.fr = true;
  s.d.gate = 'B4'; // changed meanwhile by EuroScope or the live board
  const ch = editorChanges(s, w);
  assert.deepEqual([ch.fields, ch.flags], [{ twr: 'HOLD SHORT B' }, { fr: true }]);
  applyChanges(s, ch);
  assert.deepEqual([s.d.twr, s.d.gate, s.fl.fr], ['HOLD SHORT B', 'B4', true]);
});

test('amber: the filed value is set and the working copy differs from it', () => {
  const s = strip();
  const w = workCopy(s);
  for (const [field, value, want] of [['alt', '350', false], ['alt', '370', true], ['dest', 'cyyz ', false], ['gate', 'B4', false],
    ['route', 'DCT DUNOP', true]]) {
    touch(w, field, value);
    assert.equal(amber(s, w, field), want, `${field} ${value}`);
  }
});

test('a changed plan: the banner lists what changed; accepting keeps edited fields but files the new values', () => {
  const s = strip();
  s.d.route = 'KARIS3 KARIS DCT DUNOP';
  s.chg = { ...filed, route: 'VOGIG2 VOGIG J504 DUNOP', alt: 'FL370', remarks: '/T/' };
  const fresh = fieldsFrom('dep', s.chg);
  assert.equal(planChangeText(s, fresh), 'ALT 370 · ROUTE VOGIG2 VOGIG J504 DUNOP');
  assert.equal(planChangeText(s, fieldsFrom('dep', { ...filed, remarks: 'x' })), 'details updated');
  const plan = s.chg;
  takePlan(s, fresh);
  assert.deepEqual([s.d.route, s.o.route, s.d.alt, s.o.alt, s.voice, s.fp, s.chg],
    ['KARIS3 KARIS DCT DUNOP', 'VOGIG2 VOGIG J504 DUNOP', '370', '370', 'TEXT', plan, null]);
  assert.equal(amber(s, workCopy(s), 'route'), true, 'the edited route now differs from the filed one');
});

test('the notes line: suggestion, its notes, hold short, wake category and what is owed', () => {
  assert.equal(notesLine({ kind: 'dep', sug: { name: 'KARIS3', why: 'jet, RWY 36', notes: ['Check it'] }, title: 'KARIS THREE',
    hs: 'Hold short of B', wake: { cat: 'H', name: 'heavy' }, owed: '2 min behind ACA1 (heavy), same runway. 1:30 to run.' }),
  'Suggested SID: KARIS THREE (jet, RWY 36) · Check it · Hold short of B · Wake category: heavy · '
    + 'Wake turbulence: 2 min behind ACA1 (heavy), same runway. 1:30 to run.');
  assert.equal(notesLine({ kind: 'arr', sug: { name: '', why: '', notes: [] }, hs: '', wake: { cat: '', name: '' }, owed: '' }),
    'Wake category unknown: put J, H, M or L in CAT');
});

test('boxes refuse a cleared altitude that is not hundreds, ILS or VIS, and a squawk that is not 4 octal digits', () => {
  for (const [field, value, why] of [
    ['calt', 'FL50', 'CLR ALT takes hundreds of feet, ILS or VIS.'], ['calt', '50', null], ['calt', 'ils', null], ['calt', '', null],
    ['ssr', '4681', 'SSR takes a squawk of 4 octal digits (0-7).'], ['ssr', '462', 'SSR takes a squawk of 4 octal digits (0-7).'],
    ['ssr', '4623', null], ['ssr', '', null],
  ]) {
    const w = workCopy(strip());
    touch(w, field, value);
    assert.deepEqual(refusal(w), why && [field, why], `${field} ${value}`);
  }
});

test('the heading pad', () => {
  const run = keys => {
    let typed = '', r = null;
    for (const k of keys) {
      r = hdgKey(typed, k);
      typed = r.typed ?? typed;
    }
    return r;
  };
  for (const [keys, want] of [
    [['3', '1', '0', 'OK'], { set: '310' }],
    [['0', 'OK'], { refuse: '001-360', typed: '' }],
    [['4', '5', '6', '7', 'OK'], { refuse: '001-360', typed: '' }],
    [['9', '0', 'OK'], { set: '090' }],
    [['3', '6', '0', 'OK'], { set: '360' }],
    [['0', 'OK', '5', 'OK'], { set: '005' }],
    [['OK'], { close: true }],
    [['1', 'CLR'], { typed: '' }],
    [['CLR'], { set: '' }],
  ]) assert.deepEqual(run(keys), want, keys.join());
  assert.deepEqual(hdgKey('456', '7'), { typed: '567' }, 'the last three digits');
});

test('a picker sits 70 px left of the cell and under it, else above it, 4 px inside the window', () => {
  const win = { w: 1280, h: 800 };
  for (const [cell, w, h, want] of [
    [{ left: 500, top: 100, bottom: 140 }, 200, 150, { left: 430, top: 144 }],
    [{ left: 30, top: 100, bottom: 140 }, 200, 150, { left: 4, top: 144 }],
    [{ left: 1250, top: 100, bottom: 140 }, 250, 150, { left: 1026, top: 144 }],
    [{ left: 500, top: 700, bottom: 740 }, 200, 150, { left: 430, top: 546 }],
    [{ left: 500, top: 60, bottom: 700 }, 200, 150, { left: 430, top: 4 }],
  ]) assert.deepEqual(pickPlace(cell, w, h, win), want, JSON.stringify(cell));
  assert.equal(procLabel('MOVOT2xOMLUV'), 'MOVOT2 OMLUV');
});
