// The sample board a first start shows, for the board's airport with times counted from now.
import { hooks } from './hooks.js';
import { state, blankStrip, fieldsFrom } from './state.js';
import { hhmm } from './util.js';

const SAMPLE = [
  ['dep', 'cl', 'PAG902', 'DH8A', 'CYTH', '16000', '', 14, 'DCT', ''],
  ['dep', 'cl', 'WJA454', 'B737', 'CYYC', 'FL340', '4712', 18, 'DCT', ''],
  ['dep', 'cl', 'ACA262', 'A320', 'CYYZ', 'FL370', '', 25, 'DCT', ''],
  ['dep', 'gnd', 'WEN3310', 'DH8D', 'CYQR', 'FL240', '4723', 4, 'DCT', '/T/'],
  ['dep', 'twr', 'CGXYZ', 'PC12', 'CYBR', '12000', '4731', -2, 'DCT', ''],
  ['arr', 'arr', 'ACA255', 'A321', 'CYYZ', 'FL360', '5212', 14, 'DCT AMBIL AMBIL5', ''],
  ['arr', 'arr', 'WJA121', 'B738', 'CYVR', 'FL370', '5220', 26, 'DCT PEPNO', ''],
];
const WAKE = { PC12: 'L' };

export function sampleStrips(now = Date.now()) {
  const here = state.cfg.icao;
  return SAMPLE.map(([kind, bay, callsign, type, other, alt, squawk, mins, route, remarks], i) => {
    const time = hhmm(now + mins * 60000);
    const fp = {
      callsign, type, wake: WAKE[type] ?? 'M', suffix: 'L', engine: '', squawk, rules: 'IFR',
      deptime: kind === 'dep' ? time : '', dep: kind === 'dep' ? here : other, dest: kind === 'dep' ? other : here,
      alt, route, remarks, eta: kind === 'arr' ? time : '', fromES: false,
    };
    const s = blankStrip(kind, fieldsFrom(kind, fp), { bay, fp, sample: true });
    if (bay === 'gnd' || bay === 'twr' || bay === 'rwb') {
      s.fl.cl = true;
      const sid = hooks.suggest(s)?.name ?? '';
      s.d.sid = sid;
      s.o.sid = sid;
      s.d.atis = state.cfg.atis ?? '';
    }
    if (i === 0) s.fl.mark = true;
    return s;
  });
}

export function loadSample() {
  state.strips = state.strips.filter(s => !s.sample).concat(sampleStrips());
}

// Removes the sample strips; true when there were any.
export function dropSamples() {
  const n = state.strips.length + state.closed.length;
  state.strips = state.strips.filter(s => !s.sample);
  state.closed = state.closed.filter(s => !s.sample);
  return state.strips.length + state.closed.length !== n;
}
