import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  fmtAlt, voiceTag, fieldsFor, cleanStrip, clean, parseBoard, markHolds, tidyMarks, stationFrom, FIELDS, FLAGS, GONE_MAX,
  GONE_ABSENT, savedStripText, defaults,
} from '../../../src/core/record.js';
import { boardText } from '../../../src/core/boardtext.js';
import { AIRPORTS, CTR_SQUAWK } from '../../../src/regional/data/airports.js';

test('fmtAlt turns filed altitudes into hundreds of feet', () => {
  const cases = [['FL340', '340'], ['F090', '90'], ['fl085', '85'], ['A050', '50'], ['16,000', '160'], ['16 050', '161'],
    ['999', '999'], ['0', ''], ['VFR', 'VFR'], ['', ''], ['35000', '350'], ['FL4', 'FL4'], ['1000', '10'], ['F1234', 'F1234']];
  for (const [input, out] of cases) assert.equal(fmtAlt(input), out, input);
});

test('voiceTag reads /T/ and /R/ in any case', () => {
  const cases = [['PBN/A1 /T/', 'TEXT'], ['/r/ NEW', 'RCV'], ['/V/', ''], ['', ''], [undefined, '']];
  for (const [rmk, out] of cases) assert.equal(voiceTag(rmk), out, String(rmk));
});

const cfg = { dep: '36', arr: '18', freq: '121.000' };
const plan = over => ({ callsign: 'wja454', type: 'b738', wake: 'M', suffix: 'L', squawk: '4712', rules: 'IFR',
  deptime: '1405', dep: 'cywg', dest: 'cyyc', alt: 'FL340', route: 'dct yqr', remarks: 'PBN/A1 REG/C-FWJA', eta: '1630',
  ...over });

test('fieldsFrom fills a strip from a filed plan', () => {
  const d = fieldsFor('dep', plan({}), cfg);
  assert.deepEqual(Object.keys(d), FIELDS);
  assert.equal(d.cs, 'WJA454');
  assert.equal(d.dept, 'CYWG');
  assert.equal(d.dest, 'CYYC');
  assert.equal(d.type, 'M/B738/L');
  assert.equal(d.rwy, '36');
  assert.equal(d.freq, '121.000');
  assert.equal(d.etd, '1405');
  assert.equal(d.alt, '340');
  assert.equal(d.route, 'DCT YQR');
  assert.equal(d.reg, 'CFWJA');
  assert.equal(d.iv, 'I');
  assert.equal(d.msg, 'FPL');
  assert.equal(d.sid, '');
  const a = fieldsFor('arr', plan({}), cfg);
  assert.equal(a.rwy, '18');
  assert.equal(a.freq, '');
  assert.equal(a.etd, '1630');
});

test('fieldsFrom edge cases of time, squawk, rules, type and registration', () => {
  const cases = [
    [{ deptime: '0' }, 'etd', ''], [{ deptime: '930' }, 'etd', '0930'], [{ deptime: '' }, 'etd', ''],
    [{ squawk: '0000' }, 'ssr', ''], [{ squawk: '' }, 'ssr', ''], [{ rules: 'VFR' }, 'iv', 'V'],
    [{ wake: '', suffix: '' }, 'type', 'B738'], [{ suffix: '' }, 'type', 'M/B738'], [{ remarks: 'reg/cgxyz' }, 'reg', 'CGXYZ'],
    [{ remarks: 'NO REG HERE' }, 'reg', ''], [{ alt: '0' }, 'alt', ''],
  ];
  for (const [over, field, out] of cases) assert.equal(fieldsFor('dep', plan(over), cfg)[field], out, JSON.stringify(over));
});

test('cleanStrip repairs anything into exactly the strip members', () => {
  const keys = ['id', 'bay', 'kind', 'd', 'o', 'fl', 'text', 'voice', 'vkey', 'fp', 'chg', 'es', 'esErr', 'offline', 'pre',
    'sample', 'accepted'];
  const cases = [
    [{ id: 'ab12', bay: 'gnd', kind: 'arr' }, 'ab12', 'gnd', 'arr'],
    [{ id: 'AB12', bay: 'nowhere', kind: 'x' }, null, 'cl', 'dep'],
    [{ id: '', bay: 'apreq', kind: 'memo' }, null, 'apreq', 'memo'],
    [{ id: 'a-b', bay: 'apreq', kind: 'dep' }, null, 'cl', 'dep'],
    [{ id: 7, bay: 'rwb' }, null, 'rwb', 'dep'],
    [null, null, 'cl', 'dep'],
    ['junk', null, 'cl', 'dep'],
  ];
  for (const [raw, id, bay, kind] of cases) {
    const s = cleanStrip(raw);
    const label = JSON.stringify(raw);
    assert.deepEqual(Object.keys(s), keys, label);
    if (id) assert.equal(s.id, id, label);
    else assert.match(s.id, /^[a-z0-9]{1,8}$/, label);
    assert.equal(s.bay, bay, label);
    assert.equal(s.kind, kind, label);
    assert.deepEqual(Object.keys(s.d), FIELDS);
    assert.deepEqual(Object.keys(s.fl), FLAGS);
  }
  const s = cleanStrip({ d: { cs: 123, rwy: null }, fl: { cl: 'yes', to: 0 }, es: [1], fp: { callsign: 'X' }, extra: 1,
    offline: 'y', text: 5 });
  assert.equal(s.d.cs, '123');
  assert.equal(s.d.rwy, '');
  assert.equal(s.fl.cl, true);
  assert.equal(s.fl.to, false);
  assert.equal(s.es, null);
  assert.deepEqual(s.fp, { callsign: 'X' });
  assert.equal(s.chg, null);
  assert.equal(s.offline, true);
  assert.equal(s.text, '5');
  assert.equal('extra' in s, false);
});

test('clean lays a saved board over the defaults and repairs damaged parts', () => {
  const b = clean({ cfg: { icao: 'CYXE', tmu: 'x', ops: { sp: '6', wx: 3 } }, strips: [null, { bay: 'gnd' }, 0],
    closed: 'no', gone: [1], ese: { CYWG: { SID: [] } } });
  assert.equal(b.cfg.icao, 'CYXE');
  assert.equal(b.cfg.dep, '36');
  assert.deepEqual(b.cfg.tmu, ['', '', '']);
  assert.equal(b.cfg.ops.sp, '6');
  assert.equal(b.cfg.ops.gs, 'ok');
  assert.deepEqual(b.cfg.ops.wx, {});
  assert.equal(b.strips.length, 1);
  assert.equal(b.strips[0].bay, 'gnd');
  assert.deepEqual(b.closed, []);
  assert.deepEqual(b.gone, {});
  assert.deepEqual(b.ese, { CYWG: { SID: [] } });
  const dup = clean({ strips: [{ id: 'a1', d: { cs: 'X' } }, { id: 'a1', d: { cs: 'Y' } }], closed: [{ id: 'a1' }] });
  const ids = [...dup.strips, ...dup.closed].map(s => s.id);
  assert.equal(new Set(ids).size, 3, 'repeated ids are made unique');
  assert.equal(dup.strips[0].id, 'a1', 'the first keeps its id');
});

test('a saved board without a strips array, or text that is not JSON, is no board', () => {
  const cases = ['{"cfg":{"icao":"CYXE"}}', '{"strips":"no"}', 'not json', '', '[1,2]', 'null'];
  for (const text of cases) assert.equal(parseBoard(text), null, text);
  assert.equal(clean({ cfg: { icao: 'CYXE' } }).cfg.icao, 'CYWG');
  assert.equal(parseBoard('{"strips":[{"bay":"air"}]}').strips[0].bay, 'air');
});

test('drop marks hold by age and bridge token', () => {
  const now = 1e12;
  const cases = [
    [undefined, '', false], [true, '', true], [true, 'tok', false],
    [{ t: now - 1000, link: '' }, '', true], [{ t: now - 1000, link: '' }, 'tok', false],
    [{ t: now - 1000, link: 'tok' }, 'tok', true], [{ t: now - 1000, link: 'old' }, 'tok', false],
    [{ t: now - 1000, link: 'tok' }, '', false], [{ t: now - GONE_MAX - 1, link: '' }, '', false],
    [{ t: 'soon', link: '' }, '', false],
  ];
  for (const [mark, link, holds] of cases) assert.equal(markHolds(mark, link, now), holds, JSON.stringify([mark, link]));
});

test('tidying drop marks forgets stale ones and callsigns long out of the list', () => {
  const t0 = 1e12;
  const gone = { 'A1|dep|CYWG|CYYC': { t: t0, link: 'tok' }, 'B2|dep|CYWG|CYYZ': { t: t0, link: 'tok' },
    'C3|arr|CYVR|CYWG': { t: t0, link: 'other' } };
  const seen = {};
  tidyMarks(gone, seen, new Set(['A1']), 'tok', t0);
  assert.deepEqual(Object.keys(gone), ['A1|dep|CYWG|CYYC', 'B2|dep|CYWG|CYYZ']);
  tidyMarks(gone, seen, new Set(['A1']), 'tok', t0 + GONE_ABSENT);
  assert.equal(Object.keys(gone).length, 2, 'five minutes out is not yet more than five');
  tidyMarks(gone, seen, new Set([]), 'tok', t0 + GONE_ABSENT + 1);
  assert.deepEqual(Object.keys(gone), ['A1|dep|CYWG|CYYC'], 'A1 was seen just now, B2 has been gone too long');
  const t1 = t0 + 3600e3;
  gone['B2|dep|CYWG|CYYZ'] = { t: t1, link: 'tok' };
  tidyMarks(gone, seen, new Set(['A1']), 'tok', t1);
  tidyMarks(gone, seen, new Set(['A1']), 'tok', t1 + GONE_ABSENT);
  assert.ok('B2|dep|CYWG|CYYZ' in gone, 'dropped again while away: its five minutes count from this drop');
});

test('stationDefaults takes the position, runways and squawk range from the airport table', () => {
  const cases = [
    ['CYWG', 'GND', { position: 'GND', rwys: '13,31,18,36', dep: '36', sqFrom: '4701', sqTo: '4747' }],
    ['CYWG', 'CTR', { position: 'CTR', sqFrom: '0626', sqTo: '0677' }],
    ['CYQR', 'DEL', { position: 'TWR', rwys: '08,26,13,31', dep: '13', sqFrom: '2040', sqTo: '2057' }],
    ['CYXE', 'APP', { position: 'APP', sqFrom: '1100', sqTo: '1137' }],
    ['KXYZ', 'GND', { icao: 'KXYZ', position: 'GND' }],
    ['KXYZ', '', { icao: 'KXYZ', position: 'TWR' }],
  ];
  for (const [icao, pos, want] of cases) {
    const got = stationFrom(AIRPORTS, icao, pos, CTR_SQUAWK);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${icao} ${pos} ${k}`);
  }
  assert.deepEqual(Object.keys(stationFrom(AIRPORTS, 'KXYZ', 'GND')), ['icao', 'position']);
  assert.equal(stationFrom({ ZZZZ: { rwys: ['01'], dep: '01', arr: '01', positions: { GND: { sqFrom: '1', sqTo: '2' } } } },
    'ZZZZ', 'APP').position, 'GND', 'no tower: the first position');
});

test('a strip saved without the values loading gives back loads as the strip it was', () => {
  const full = cleanStrip({
    id: 'abc1', kind: 'arr', bay: 'twr', d: { cs: 'ACA1', ssr: '4701', pdc: '' }, o: { cs: 'ACA1' },
    fl: { mark: true, cl: false }, text: 'memo', voice: 'TEXT', vkey: 'ACA1|CYYZ', esErr: 'ground', offline: true, pre: true,
    sample: true, accepted: 'x', fp: { callsign: 'ACA1', fromES: true }, chg: { route: 'DCT' }, es: { ground: 'TAXI' },
  });
  const STRIPS = [
    ['a blank strip', cleanStrip({ id: 'abc2' })],
    ['every member set', full],
    ['a memo in the APREQ bay', cleanStrip({ id: 'abc3', kind: 'memo', bay: 'apreq', text: 'note' })],
    ['fields that are not text', { ...cleanStrip({ id: 'abc4' }), d: { cs: 'X', ssr: 4701, alt: null, sid: 0, rwy: false } }],
    ['members of odd kinds', { id: 'abc5', kind: 'dep', bay: 'cl', d: ['x'], o: 'y', fl: [true], es: [], fp: false, chg: 0, text: 0 }],
    ['members the record does not have', { ...cleanStrip({ id: 'abc6' }), extra: '', d: { cs: 'Q', other: '' } }],
  ];
  for (const [what, s] of STRIPS) {
    const text = savedStripText(s);
    assert.deepEqual(cleanStrip(JSON.parse(text)), cleanStrip(JSON.parse(JSON.stringify(s))), what);
  }
  // Loaded back, saved again: the same text.
  assert.equal(savedStripText(cleanStrip(JSON.parse(savedStripText(full)))), savedStripText(full));
  const blank = cleanStrip({ id: 'abc7', d: { cs: 'ACA1', dest: 'CYYZ', type: 'B738' } });
  assert.ok(savedStripText(blank).length * 4 < JSON.stringify(blank).length, 'a mostly empty strip writes under a quarter');
  // Anything but a plain record is written as JSON writes it.
  for (const x of [null, 'x', [1], new Date(0), { toJSON: () => 1 }]) assert.equal(savedStripText(x), JSON.stringify(x));
});

test('a board saved with its strips short loads as the board it was', () => {
  const b = defaults();
  b.strips.push(cleanStrip({ id: 's1', d: { cs: 'ACA1' } }), cleanStrip({ id: 's2', kind: 'arr', bay: 'arr', fl: { new: true } }));
  b.closed.push(cleanStrip({ id: 's3', bay: 'air', d: { cs: 'GONE1' } }));
  b.gone['X|Y'] = { t: 5, link: '' };
  const text = boardText(b, savedStripText);
  assert.ok(!text.includes('"sample":false'), 'closed strips are short too');
  assert.deepEqual(parseBoard(text), parseBoard(JSON.stringify(b)));
});
