// PDC rules: the code, the strip to act on and the message texts. Pure: every input an argument.
import { up } from '../core/util.js';

export const PDC_DEFAULT = '.msg $aircraft WINNIPEG PRE-DEPARTURE CLEARANCE | $dep $aircraft | TIME ISSUED 11:22:28 | '
  + 'CREW MESSAGE $aircraft | TRANSPONDER $squawk | AIRCRAFT $type | CRUISE ALTITUDE $alt | FILED ROUTE $route | '
  + 'USE SID $sid | RUNWAY $deprwy | DESTINATION $arr | CONTACT ATC UPON RECEIVE WITH PDC NUMBER $1 AND ATIS TO '
  + 'CONFIRM CLEARANCE';
// The longest alias text the plug-in loads into EuroScope.
export const PDC_MAX = 900;

const OCTAL = /^[0-7]{4}$/;
const trim = x => String(x ?? '').trim();

export const validSquawk = x => OCTAL.test(trim(x));

// Last three digits of the squawk and the callsign's first letter; "" when there is none.
export function pdcCode(strip) {
  const sq = trim(strip?.d?.ssr), cs = up(trim(strip?.d?.cs));
  return OCTAL.test(sq) && /^[A-Z]/.test(cs) ? sq.slice(1) + cs[0] : '';
}

// ISSUE (issued false): the marked strip without a code, else the top-most without one.
// CANCEL (issued true): the marked strip with a code, else the bottom-most with one.
export function pdcTarget(issued, strips) {
  const list = strips.filter(s => s.bay === 'pdc' && s.kind === 'dep' && !!trim(s.d.pdc) === !!issued);
  return list.find(s => s.fl.mark) ?? (issued ? list[list.length - 1] : list[0]) ?? null;
}

const utc = now => [now.getUTCHours(), now.getUTCMinutes(), now.getUTCSeconds()].map(n => String(n).padStart(2, '0')).join(':');

// The text for EuroScope's alias: $1 (not $10) is the code, TIME ISSUED the time of issue.
export function pdcAlias(code, text, now = new Date()) {
  return String(text ?? '')
    .replace(/\$1(?!\d)/g, () => code)
    .replace(/TIME ISSUED\s+\d{1,2}:\d{2}(?::\d{2})?/gi, () => 'TIME ISSUED ' + utc(now))
    .replace(/\s+/g, ' ')
    .trim();
}

const word = name => new RegExp('\\$' + name + '\\b', 'gi');

// The alias with the strip's SID and runway, which EuroScope's own values may not know yet.
export function pdcStripAlias(strip, code, text, now) {
  let t = pdcAlias(code, text, now);
  for (const [name, field] of [['sid', 'sid'], ['deprwy', 'rwy']]) {
    const v = up(trim(strip.d[field]));
    if (v) t = t.replace(word(name), () => v);
  }
  return t;
}

// The message to paste when EuroScope cannot fill it: every known $word from the strip.
export function pdcFilled(strip, code, text, now, icao = '') {
  const d = strip.d;
  const values = {
    aircraft: d.cs, dep: trim(d.dept) || icao, arr: d.dest, squawk: d.ssr, type: d.type, alt: d.alt, route: d.route,
    sid: d.sid, deprwy: d.rwy,
  };
  return pdcAlias(code, text, now).replace(/\$([a-z]+)\b/gi, (all, name) => {
    const k = name.toLowerCase();
    return Object.hasOwn(values, k) ? up(trim(values[k])) : all;
  }).replace(/\s+/g, ' ').trim();
}

// A text from TXT: { text } to store, or { why } when it cannot be used.
export function pdcCheck(raw) {
  const text = String(raw ?? '').replace(/\s+/g, ' ').trim();
  if (!/^\.msg \$aircraft /i.test(text)) return { why: 'PDC message: it has to start with .msg $aircraft so it goes to the pilot.' };
  if (!/^[\x20-\x7e]*$/.test(text)) return { why: 'PDC message: plain letters, numbers and symbols only.' };
  return { text };
}
