import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isFmpLogin, flowOk, cleanFlowApts, flowHeldRule, flowBox, flowApprove, flowRequest, apreqActive, apreqFields, apreqMine,
  apreqOrder, flowStopText, editorFlow } from '../../../src/airport/flowrules.js';

const dep = (bay, d = {}, fl = {}) => ({ kind: 'dep', bay, d: { cs: 'ACA123', dest: 'cyyz', flow: '', fls: '', flrq: '', ...d }, fl: { fnew: false, ...fl } });
const ops = { fa: 'CYYZ CYUL' };

test('FMP logins and flow times', () => {
  for (const [cs, ok] of [['WPG_FMP', true], ['WPG_1_FMP', true], ['WPG_ABC_FMP', true], ['WPG_ABCD_FMP', false], ['WPG_TWR', false],
    ['wpg_fmp', false], ['XWPG_FMP', false], ['WPG__FMP', false], [undefined, false]]) assert.equal(isFmpLogin(cs), ok, String(cs));
  for (const [t, ok] of [['0000', true], ['2359', true], ['1430', true], ['2400', false], ['1260', false], ['143', false],
    ['14300', false], ['14:3', false], ['', false], [1430, false]]) assert.equal(flowOk(t), ok, String(t));
});

test('flow airports: cleaned, no repeats, at most 30', () => {
  assert.equal(cleanFlowApts('cyyz, cyul cyyz x12345 ab'), 'CYYZ CYUL');
  assert.equal(cleanFlowApts('  yyz/kjfk;;EGLL '), 'YYZ KJFK EGLL');
  assert.equal(cleanFlowApts(null), '');
  const many = Array.from({ length: 35 }, (_, i) => 'A' + String(i).padStart(3, '0')).join(' ');
  assert.equal(cleanFlowApts(many).split(' ').length, 30);
  assert.equal(cleanFlowApts(many).split(' ')[29], 'A029');
});

test('a departure to a flow airport is held from GEN-CL and PDC to PUSH/START and GROUND until a time is asked', () => {
  const cases = [
    [dep('cl'), 'gnd', true], [dep('cl'), 'pst', true], [dep('pdc'), 'pst', true], [dep('cl'), 'seq', false],
    [dep('gnd'), 'seq', false], [dep('cl', { fls: 'req', flrq: '1420' }), 'gnd', false], [dep('cl', { flow: '1430' }), 'gnd', false],
    [dep('cl', { dest: 'CYVR' }), 'gnd', false], [{ ...dep('cl'), kind: 'arr' }, 'gnd', false], [dep('cl', { dest: ' cyul ' }), 'gnd', true],
  ];
  for (const [s, to, held] of cases) assert.equal(flowHeldRule(s, to, ops), held, `${s.bay}->${to} ${JSON.stringify(s.d)}`);
  assert.equal(flowHeldRule(dep('cl'), 'gnd', { fa: '' }), false);
  assert.equal(flowStopText(dep('cl')), 'ACA123: CYYZ needs a flow time. Request one from FMP before push/start.');
});

test('the FLOW box', () => {
  const cases = [
    [dep('cl'), 'FLOW REQ', 'CYYZ needs a flow time: request one from FMP before push/start'],
    [dep('cl', { fls: 'req', flrq: '1420' }), 'RQ 1420', 'Flow time 1420 requested: waiting for FMP. Tap to change'],
    [dep('gnd', { fls: 'sent', flrq: '1420' }), 'SNT 1420', 'Flow time 1420: FMP has sent the request. Tap to change'],
    [dep('gnd', { flow: '1430' }, { fnew: true }), 'FLW 1430', 'New flow time 1430 from FMP. Tap to acknowledge'],
    [dep('air', { flow: '1430' }), 'FLW 1430', 'Approved flow time 1430. Tap to ask for a new one'],
    [dep('gnd', { dest: 'CYVR' }), 'FLOW', 'Request a flow time from FMP'],
  ];
  for (const [s, text, tip] of cases) assert.deepEqual([flowBox(s, ops).text, flowBox(s, ops).tip], [text, tip], text);
  assert.equal(flowBox(dep('air', { dest: 'CYVR' }), ops), null);
  assert.equal(flowBox({ ...dep('cl'), kind: 'arr' }, ops), null);
});

test('approving sets the new-time flag only for a changed time; a request clears the approved time', () => {
  assert.equal(flowApprove(dep('cl', { flrq: '1420', fls: 'sent' }), '1430').fl.fnew, true);
  assert.equal(flowApprove(dep('cl', { flow: '1430', fls: 'appr' }), '1430').fl.fnew, false);
  assert.deepEqual(flowRequest(dep('cl', { flow: '1430' }, { fnew: true }), '1500'), { d: { flrq: '1500', fls: 'req', flow: '' }, fl: { fnew: false } });
});

test('APREQ times, across midnight UTC too', () => {
  const at = hhmm => Date.UTC(2026, 11, 19, Number(hhmm.slice(0, 2)), Number(hhmm.slice(2)));
  const cases = [
    ['2300', '0200', '0130', true], ['2300', '0200', '2330', true], ['2300', '0200', '0200', false], ['2300', '0200', '2259', false],
    ['2300', '0200', '0000', true], ['1000', '1200', '1000', true], ['1000', '1200', '1200', false], ['1000', '1200', '0930', false],
    ['1000', '', '1100', false], ['2500', '1200', '1100', false],
  ];
  for (const [tfrom, tto, now, on] of cases) assert.equal(apreqActive({ tfrom, tto }, at(now)), on, `${tfrom}-${tto} at ${now}`);
});

test('the new APREQ dialog refuses in order and cleans what it keeps', () => {
  const good = { area: ' cyyz  high ', fac: 'noc', tfrom: '2300', tto: '0200', text: 'twenty\tmit\u0007 via  noc' };
  const cases = [
    [{ ...good, area: '  ' }, 'NOC APREQ: enter the affected aerodrome or sector.'],
    [{ ...good, fac: '' }, 'NOC APREQ: enter the facility the request is from.'],
    [{ ...good, tfrom: '2360' }, 'NOC APREQ: the "From" time must be HHMM (0000 to 2359).'],
    [{ ...good, tto: '99' }, 'NOC APREQ: the "To" time must be HHMM (0000 to 2359).'],
    [{ ...good, tto: '2300' }, 'NOC APREQ: the time range needs a different From and To.'],
  ];
  for (const [raw, error] of cases) assert.equal(apreqFields(raw).error, error);
  assert.deepEqual(apreqFields(good).fields, { area: 'CYYZ HIGH', fac: 'NOC', tfrom: '2300', tto: '0200', text: 'TWENTY MIT VIA NOC' });
  assert.equal(apreqMine({ d: { by: '' } }, 'WPG_1_FMP'), true);
  assert.equal(apreqMine({ d: { by: 'WPG_FMP' } }, 'WPG_1_FMP'), false);
  const order = apreqOrder([{ d: { tfrom: '', area: 'A' } }, { d: { tfrom: '1200', area: 'B' } }, { d: { tfrom: '1200', area: 'A' } }]);
  assert.deepEqual(order.map(s => s.d.tfrom + s.d.area), ['1200A', '1200B', 'A']);
});

test('the flight editor\'s FLOW button: text, colour and tooltip', () => {
  const cases = [
    [dep('cl', { fls: 'req', flrq: '1420' }), 'RQ 1420', 'red', 'Flow time 1420 requested: waiting for FMP. Tap to change'],
    [dep('gnd', { fls: 'sent', flrq: '1420' }), 'SNT 1420', 'amber', 'Flow time 1420: FMP has sent the request. Tap to change'],
    [dep('gnd', { flow: '1430' }), '1430', 'green', 'Approved flow time 1430. Tap to ask for a new one'],
    [dep('cl'), 'REQD', 'need', 'Request a flow time from FMP']];
  for (const [s, text, tone, tip] of cases) assert.deepEqual(editorFlow(s, ops), { text, tone, tip }, text);
  assert.equal(editorFlow(dep('cl', { dest: 'CYVR' }), ops), null);
});
