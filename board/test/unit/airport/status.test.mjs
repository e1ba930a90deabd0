import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state, setState } from '../../../src/core/state.js';
import { defaults } from '../../../src/core/record.js';
import { hooks } from '../../../src/core/hooks.js';
import { opsTiles, opsPicker, setOps, sunHeight, autoMode, catOf } from '../../../src/airport/ops.js';
import { rscView, rscStore } from '../../../src/airport/rsc.js';
import { wx, resetWx, takeMetar, wxNow, atisFrom, visOps } from '../../../src/airport/weather.js';
import { vatis, vatisNow, vatisAlt, vatisLater } from '../../../src/airport/vatis.js';

const NOW = Date.UTC(2026, 6, 1, 17, 0);
beforeEach(() => {
  setState(defaults());
  resetWx('CYWG');
  vatis.up = false;
  vatis.st = {};
  hooks.pageNow = () => NOW;
});
const tile = (id, vis) => opsTiles(state.cfg.ops, state.cfg.icao, vis ?? visOps(), NOW).find(t => t.id === id);

test('runway surface condition is kept from the lower threshold and seen in each direction', () => {
  const rsc = rscStore('36', ['5', '4', '3'], {});
  assert.deepEqual(rsc, { '18/36': ['3', '4', '5'] });
  assert.deepEqual(rscView('18', rsc), ['3', '4', '5']);
  assert.deepEqual(rscView('36', rsc), ['5', '4', '3']);
  assert.deepEqual(rscStore('18', ['', '', ''], rsc), {}, 'all empty removes the runway');
  assert.deepEqual(rscView('31', { '13/31': ['6', 'x', 7] }), ['', '', '6'], 'invalid codes are empty');
  assert.deepEqual(rscView('31', { '13/31': 'garbage' }), ['', '', '']);
});

test('at Winnipeg the category tiles show AV above WG; hand settings show SET and AUTO removes them', () => {
  takeMetar('CYWG', ' CYWG 011600Z 31010KT 15SM BKN030 A2998', NOW);
  takeMetar('CYAV', ' CYAV 011600Z 31010KT 2SM BR OVC004 A2997', NOW);
  const av = tile('cat-CYAV'), wg = tile('cat-CYWG');
  assert.deepEqual([av.slot, av.big, av.tone, wg.slot, wg.big, wg.tone], [1, 'AV IFR', 'bad', 4, 'WG VFR', 'ok']);
  assert.equal(wg.tip, 'CYWG VFR (from its METAR: IFR is a ceiling under 1000 ft or visibility under 3 SM). Click to change');
  setOps('cat:CYWG', 'IFR');
  assert.deepEqual([tile('cat-CYWG').big, tile('cat-CYWG').small], ['WG IFR', 'SET']);
  setOps('cat:CYWG', '');
  assert.deepEqual(catOf('CYWG'), { value: 'VFR', automatic: true });
  assert.equal(tile('cat-CYWG').small, '');
  state.cfg.icao = 'CYXE';
  assert.deepEqual(opsTiles(state.cfg.ops, 'CYXE', visOps(), NOW).filter(t => t.col === 5).map(t => t.big), ['XE --']);
});

test('an RVR of 1000 ft on the runway in use gives VIS IFR with LVOP and CAT II in use automatically', () => {
  state.cfg.arr = '36';
  state.cfg.dep = '36';
  state.cfg.ops.cat2 = 'na';
  takeMetar('CYWG', ' CYWG 011600Z 36004KT 1/8SM R36/1000FT/N FG VV001 A3002', NOW);
  assert.deepEqual([tile('vis').big, tile('vis').small, tile('vis').tone], ['VIS IFR', 'LVOP', 'bad']);
  assert.deepEqual([tile('cat2').big, tile('cat2').small], ['IN USE', 'AUTO']);
  assert.equal(tile('cat2').tip, 'CAT II in use automatically: LVOP (RVR 1000 FT on runway 36). Goes back to your setting when it ends');
  takeMetar('CYWG', ' CYWG 011700Z 36004KT 15SM FEW030 A3002', NOW);
  assert.deepEqual([tile('vis').big, tile('cat2').big, tile('cat2').small], ['VIS VFR', 'N/A', '']);
  assert.match(tile('vis').tip, /^No reduced visibility operations: visibility 15 SM \(no RVR reported\)\n\(RVOP/);
});

test('day and night from the sun at the airport; an airport without a position has no mode', () => {
  // 1 July at Winnipeg: local noon about 18:30 UTC, sunset about 02:40 UTC.
  assert.equal(autoMode('CYWG', Date.UTC(2026, 6, 1, 18, 30)), 'DAY');
  assert.equal(autoMode('CYWG', Date.UTC(2026, 6, 2, 4, 40)), 'NIGHT');
  assert.equal(autoMode('KXXX', NOW), '');
  assert.ok(Math.abs(sunHeight(49.91, -97.24, Date.UTC(2026, 5, 21, 18, 30)) - 63.6) < 1, 'summer noon height');
  state.cfg.ops.mode = 'auto';
  assert.deepEqual([tile('mode').big, tile('mode').small], ['DAY', 'AUTO']);
  setOps('mode', 'NIGHT');
  assert.deepEqual([tile('mode').big, tile('mode').small, tile('mode').tone], ['NIGHT', '', 'warn']);
});

test('each tile picker has its title and options; picking changes the record and shares it', () => {
  const shared = [];
  hooks.shareCfg = keys => shared.push(keys);
  state.cfg.rwys = '13,31,18,36';
  const cases = [['sp', 'ARRIVAL SPACING (NM)', ['2.5', '3', '4', '5', '6', '8', '10']], ['gs', 'ILS GLIDESLOPE', ['OK', 'U/S']],
    ['hs', 'HOLD-SHORT RUNWAY', ['OFF', '13', '31', '18', '36']], ['cat2', 'CAT II', ['N/A', 'AVBL', 'IN USE']],
    ['mode', 'OPS MODE', ['AUTO', 'DAY', 'NIGHT']], ['cat:CYAV', 'CYAV FLIGHT CATEGORY', ['AUTO', 'VFR', 'IFR']]];
  for (const [pick, title, labels] of cases) {
    const p = opsPicker(pick);
    assert.equal(p.title, title);
    assert.deepEqual(p.options.map(o => o[0]), labels);
  }
  setOps('hs', '31');
  assert.deepEqual([tile('hs').top, tile('hs').big, tile('hs').tip], ['31 HS', 'YES', 'Hold-short operations on runway 31. Click to change']);
  setOps('gs', 'us');
  assert.equal(tile('gs').tone, 'bad');
  assert.deepEqual(shared, [['ops'], ['ops']]);
  hooks.shareCfg = () => {};
});

test('which altimeter and wind show: vATIS, then a fresh network ATIS, then the METAR', () => {
  takeMetar('CYWG', ' CYWG 011600Z 31010KT 15SM BKN030 A3001', NOW - 60000);
  assert.deepEqual(wxNow(NOW), { alt: '30.01', altFrom: 'the CYWG METAR, 16:59Z', wind: { text: '310/10', vary: '' },
    windFrom: 'the CYWG METAR, 16:59Z' });
  atisFrom({ atis: [{ callsign: 'CYWG_ATIS', atis_code: 'b', text_atis: ['WINNIPEG INFO B', 'WIND 270 AT 8 ALTIMETER 2995'] }] }, NOW);
  assert.equal(state.cfg.atis, 'B');
  assert.deepEqual([wxNow(NOW).alt, wxNow(NOW).altFrom, wxNow(NOW).wind.text], ['29.95', 'the CYWG ATIS', '270/08']);
  assert.equal(wxNow(NOW + 10 * 60000).alt, '30.01', 'an ATIS older than 10 minutes gives way to the METAR');
  vatis.up = true;
  vatis.st = { x: { id: 'x', station: 'cywg', atisType: 'Combined', atisLetter: 'c', networkConnectionStatus: 'Connected',
    metar: 'CYWG 011600Z 30012G22KT 15SM A2990', altimeter: 'A2991' } };
  assert.deepEqual([wxNow(NOW).alt, wxNow(NOW).altFrom, wxNow(NOW).wind.text], ['29.91', 'vATIS (CYWG ATIS C)', '300/12G22']);
  atisFrom({ atis: [{ callsign: 'CYWG_ATIS', atis_code: 'D' }] }, NOW);
  assert.equal(state.cfg.atis, 'B', 'the feed letter does not replace a letter from vATIS');
});

test('vATIS: this airport on the network, combined first; altimeter forms; retries 5, 10, 20 s up to a minute', () => {
  vatis.up = true;
  vatis.st = {
    a: { id: 'a', station: 'CYWG', atisType: 'Arrival', networkConnectionStatus: 'Connected' },
    d: { id: 'd', station: 'CYWG', atisType: 'Departure', networkConnectionStatus: 'Observer' },
    c: { id: 'c', station: 'CYWG', atisType: 'Combined', networkConnectionStatus: 'Disconnected' },
    x: { id: 'x', station: 'CYXE', atisType: 'Combined', networkConnectionStatus: 'Connected' },
  };
  assert.equal(vatisNow('CYWG').id, 'd');
  vatis.up = false;
  assert.equal(vatisNow('CYWG'), null);
  for (const [v, want] of [['A2998', '29.98'], ['Q1013', 'Q1013'], ['2998', ''], ['A299', ''], [null, '']]) {
    assert.equal(vatisAlt({ altimeter: v }), want, String(v));
  }
  const waits = [];
  hooks.pageLater = (fn, ms) => { waits.push(ms); return 0; };
  vatis.tries = 0;
  for (let i = 0; i < 6; i++) vatisLater();
  assert.deepEqual(waits, [5000, 10000, 20000, 40000, 60000, 60000]);
  hooks.pageLater = (fn, ms) => setTimeout(fn, ms);
});
