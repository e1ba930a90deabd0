import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blankStrip } from '../../../src/core/state.js';
import { stripHTML, stripTags, shortType, prefixOf, hasHsCell } from '../../../src/bays/strip.js';
import { esc } from '../../../src/core/util.js';

const strip = (kind, bay, d = {}, extra = {}) => {
  const s = blankStrip(kind, d, { bay, ...extra });
  Object.assign(s.fl, extra.fl ?? {});
  return s;
};

test('esc leaves nothing that markup would read', () => {
  assert.equal(esc(`<img src=x onerror="a('b')">&`), '&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;');
  assert.equal(esc(null), '');
});

test('values from outside never become markup on a strip', () => {
  const evil = '<b onmouseover=x>"\'&';
  const s = strip('dep', 'twr', { cs: evil, dest: evil, type: evil, ssr: evil, rwy: evil, hdg: evil, calt: evil, etd: evil,
    intxn: evil, sid: evil, pdc: evil }, { id: 'abc' });
  const memo = strip('memo', 'info', {}, { text: evil });
  for (const html of [stripHTML(s), stripHTML(memo), stripHTML(strip('dep', 'cl', { intxn: evil, rwy: evil, hs: evil }))]) {
    assert.doesNotMatch(html, /<b onmouseover/i);
    assert.doesNotMatch(html, /"'&[^a#]/);
  }
});

test('short type, airline prefix and which strips have the hold-short cell', () => {
  const types = [['M/B738/L', 'B738/M'], ['B738/L', 'B738'], ['B738', 'B738'], ['', ''], ['H/A388', 'A388/H']];
  for (const [t, want] of types) assert.equal(shortType(t), want, t);
  const prefixes = [['WJA454', 'WJA'], ['CGXYZ', ''], ['AC1', ''], ['WJAX12', ''], ['', '']];
  for (const [cs, want] of prefixes) assert.equal(prefixOf(cs), want, cs);
  const hs = [['cl', '', true], ['pdc', '', true], ['pst', '', true], ['gnd', '', true], ['seq', '', false],
    ['twr', 'A3', true], ['air', 'A3', false], ['arr', '', false]];
  for (const [bay, point, want] of hs) assert.equal(hasHsCell(strip('dep', bay, { hs: point })), want, bay + point);
});

test('tags: a departure shows the last one present, an arrival the last two', () => {
  const cases = [
    ['dep', { es: { ground: 'TAXI' } }, ['TAXI']],
    ['dep', { es: { ground: 'TAXI' }, fl: { fr: true }, voice: 'TEXT' }, ['TEXT']],
    ['arr', { es: { ground: 'TAXI' }, fl: { fr: true }, voice: 'TEXT' }, ['FR', 'TEXT']],
    ['dep', { pre: true, offline: true }, ['OFFLINE']],
    ['arr', { chg: {}, esErr: 'ssr', offline: true }, ['OFFLINE', 'ES FAIL']],
    ['dep', {}, []],
  ];
  for (const [kind, extra, want] of cases) {
    assert.deepEqual(stripTags(strip(kind, 'cl', {}, extra)).map(t => t[0]), want, JSON.stringify(extra));
  }
  assert.deepEqual(stripTags(strip('dep', 'cl', { pdc: '1234' })), [['PDC 1234', 'pdc']]);
});

test('the runway cell follows the bay and the clearance', () => {
  const cases = [
    ['dep', 'twr', {}, 'T/O', 'Tap: cleared for take-off runway 36'],
    ['dep', 'twr', { to: true }, '✓T/O', 'Cleared for take-off runway 36. Tap again to cancel'],
    ['arr', 'rwb', {}, 'LAND', 'Tap: cleared to land runway 36'],
    ['arr', 'rwb', { cl: true }, '✓LAND', 'Cleared to land. Tap: going around runway 36'],
    ['arr', 'twr', { ga: true }, 'GO ARND', 'Going around, runway 36. Tap when it is sorted out'],
    ['dep', 'pst', {}, 'STUP?', 'EuroScope: no ground state. Tap to choose STUP or PUSH'],
  ];
  for (const [kind, bay, fl, word, tip] of cases) {
    const html = stripHTML(strip(kind, bay, { rwy: '36' }, { fl }));
    assert.ok(html.includes(`<i>${word}</i>`), `${kind} ${bay} ${word}`);
    assert.ok(html.includes(`title="${tip}"`), tip);
  }
  assert.match(stripHTML(strip('dep', 'pst', { rwy: '36' }, { es: { ground: 'PUSH' } })), /rwy ps go.*<i>PUSH<\/i>/);
  assert.match(stripHTML(strip('dep', 'gnd', { rwy: '36', gate: 'G4' })), /data-act="rwy"><b>36<\/b><i>G4<\/i>/);
  assert.match(stripHTML(strip('dep', 'gnd', { rwy: '36', intxn: 'B2' })), /title="Intersection departure from B2, runway 36/);
  assert.match(stripHTML(strip('dep', 'gnd', { intxn: 'FULL' })), /title="Hold short point: open the map"/);
});

test('the SID cell shows a procedure without its transition, assigned or suggested, and names it whole', async () => {
  const { hooks, unfill } = await import('../../../src/core/hooks.js');
  const { procTitle } = await import('../../../src/regional/names.js');
  hooks.procTitle = procTitle;
  hooks.suggest = () => ({ name: 'MOVOT2xOMLUV' });
  const cases = [
    [{ sid: 'MOVOT2xOMLUV' }, '<b>MOVOT2</b>', 'MOVOT TWO, OMLUV'],
    [{}, '<em>MOVOT2</em>', 'Suggested: MOVOT TWO, OMLUV'],
  ];
  for (const [d, shown, title] of cases) {
    const html = stripHTML(strip('dep', 'cl', { cs: 'JZA1', ...d }));
    const cell = /<div class="c proc" data-act="proc" title="([^"]*)"><small>SID<\/small>(.*?)<\/div>/.exec(html);
    assert.deepEqual([cell?.[2], cell?.[1]], [shown, title], JSON.stringify(d));
  }
  unfill('suggest');
  unfill('procTitle');
});
