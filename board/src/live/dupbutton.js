// The handover button of two controllers on one position: what it shows and what pressing it
// does. No DOM.
import { status } from '../core/status.js';
import { BAYS, bayShown } from '../bays/bays.js';
import { myPos, onlinePositions } from './positions.js';
import { dupSeat, dupFirst, dupActiveOf, dupOf, setDup, dupDone, setDupDone } from './dup.js';
import { BAY_OWNER, bayMine, bayList } from './cover.js';

// {label, tone, flash, below, tip} or null when no button shows.
export function dupButton(online = onlinePositions()) {
  const seat = dupSeat(online);
  if (!seat) return null;
  const { me, list } = seat;
  const type = me.type;
  const active = dupActiveOf(type, online);
  const rec = dupOf(type);
  const others = list.map(p => p.cs).filter(cs => cs !== me.cs);
  if (active === me.cs) {
    const rq = others.includes(rec.rq) ? rec.rq : '';
    const to = rq || dupFirst(others);
    const lead = rq ? `${rq} asks for the handover. ` : `${others.join(' and ')} is also logged in as ${type}. `;
    return { label: 'ACPT HO', tone: 'red', flash: !!rq, below: rq,
      tip: lead + `Click to hand over all your bays to ${to}. Your board then becomes view only.`, to };
  }
  const done = dupDone();
  if (done && active === done && rec.rq !== me.cs) {
    return { label: 'HO DONE', tone: 'green', flash: false, below: done,
      tip: `You handed over to ${done}. Your board is view only. Click to ask for the position back` };
  }
  if (rec.rq === me.cs) {
    return { label: 'RQST SENT', tone: 'amber', flash: true, below: active, tip: `Waiting for ${active} to press ACPT HO` };
  }
  return { label: 'RQST HO', tone: 'cyan', flash: false, below: active,
    tip: `${active} has ${type}. Click to ask them for the handover` };
}

// Presses the button `label`, only when that is the button shown; true when it acted.
export function dupPress(label, online = onlinePositions(), redraw = null) {
  const shown = dupButton(online);
  if (!shown || shown.label !== label) return false;
  const me = myPos();
  const type = me.type;
  if (label === 'ACPT HO') {
    const bays = BAYS.filter(b => BAY_OWNER[b] && bayShown(b) && bayMine(b, online));
    setDup(type, { on: shown.to, rq: '' });
    setDupDone(shown.to);
    status(bays.length
      ? `Handed over to ${shown.to}: ${bayList(bays)}. Your board is now view only.`
      : `Handed over to ${shown.to}. Your board is now view only.`);
  } else {
    const active = dupActiveOf(type, online);
    if (dupOf(type).rq === me.cs) status(`Already asked. Waiting for ${active} to press ACPT HO.`);
    else {
      setDup(type, { on: active, rq: me.cs });
      setDupDone('');
      status(`Handover requested from ${active}. Their ACPT HO button is flashing.`);
    }
  }
  redraw?.();
  return true;
}
