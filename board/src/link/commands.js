// The commands a controller's change sends to EuroScope. Pure: from the values noted before
// the change and the strips after it.
import { groundFor } from '../bays/bays.js';

export const CALT_HELP = 'CLR ALT takes hundreds of feet, ILS or VIS.';

function caltValue(v) {
  if (v === '') return '0';
  if (v === 'ILS') return '1';
  if (v === 'VIS') return '2';
  if (/^\d+$/.test(v)) return String(Number(v) * 100);
  return null;
}

// The commands of one strip: [field, value] pairs in sending order; `errors` gets the texts of
// changes that cannot be sent.
export function stripCommands(s, n, errors = []) {
  const out = [];
  const d = s.d;
  const txt = k => String(d[k] ?? '').trim();
  if (d.route !== n.route) out.push(['route', String(d.route ?? '').replace(/\s+/g, ' ').trim()]);
  if (d.sid !== n.sid || d.rwy !== n.rwy) {
    out.push([s.kind === 'arr' ? 'arrproc' : 'depproc', `${txt('sid').toUpperCase()}|${txt('rwy').toUpperCase()}`]);
  }
  if (d.ssr !== n.ssr && txt('ssr')) out.push(['squawk', txt('ssr')]);
  if (d.hdg !== n.hdg && /^\d{0,3}$/.test(txt('hdg'))) out.push(['heading', txt('hdg') ? String(Number(txt('hdg'))) : '0']);
  if (d.calt !== n.calt) {
    const v = caltValue(txt('calt').toUpperCase());
    if (v === null) errors.push(CALT_HELP);
    else out.push(['cfl', v]);
  }
  if (d.alt !== n.alt && /^\d+$/.test(txt('alt')) && Number(txt('alt')) > 2) {
    out.push(['rfl', String(Number(txt('alt')) * 100)]);
  }
  if (!!s.fl.cl !== !!n.cl) out.push(['clearance', s.fl.cl ? '1' : '0']);
  if (s.kind === 'dep' && s.bay !== n.bay) {
    const g = groundFor(s.bay, n.bay, s.es?.ground);
    if (g) out.push(['ground', g]);
  }
  return out;
}

// Every command of a change, in board order, for linked strips that existed before it.
export function changeCommands(before, strips) {
  const commands = [];
  const errors = [];
  for (const s of strips) {
    const n = before.get(s.id);
    if (!n || !s.es || !s.fp) continue;
    for (const [field, value] of stripCommands(s, n, errors)) commands.push({ strip: s, field, value });
  }
  return { commands, errors };
}

// The request body of a command.
export function commandBody(callsign, field, value) {
  return `${callsign}\n${field}\n${value}`;
}
