// Procedure names: base names, transitions, spoken titles; night in Winnipeg.
import { PROC_NAMES, NUMBERS } from './data/procs.js';

// "KARIS3" -> "KARIS".
export function baseName(name) {
  const s = String(name ?? '');
  const m = s.match(/^\D*/);
  return m[0];
}

// A transition is written MOVOT2xOMLUV; the strip shows MOVOT2.
export function shortProc(name) {
  const s = String(name ?? '');
  const i = s.indexOf('x');
  return i < 0 ? s : s.slice(0, i);
}

// KARIS3 -> "KARIS THREE", YWG3 -> "WINNIPEG THREE", MOVOT2xOMLUV -> "MOVOT TWO, OMLUV".
export function procTitle(name) {
  const s = String(name ?? '');
  const m = s.match(/^([A-Za-z]+)(\d)(.*)$/);
  if (!m) return s;
  const [, letters, digit, rest] = m;
  const spoken = Object.hasOwn(PROC_NAMES, letters) ? PROC_NAMES[letters] : letters;
  const tail = rest.startsWith('x') ? ', ' + rest.slice(1) : rest;
  return spoken + ' ' + NUMBERS[Number(digit)] + tail;
}

const winnipegHour = new Intl.DateTimeFormat('en-US', { timeZone: 'America/Winnipeg', hour: 'numeric', hourCycle: 'h23' });

// 2300 to 0700 Winnipeg time.
// Winnipeg's hour changes only on a minute boundary, so one formatting serves the whole minute.
let hourAt = { minute: NaN, hour: 0 };
export function isNight(when = new Date()) {
  const minute = Math.floor(when.getTime() / 60000);
  if (minute !== hourAt.minute) hourAt = { minute, hour: Number(winnipegHour.format(when)) % 24 };
  const h = hourAt.hour;
  return h >= 23 || h < 7;
}
