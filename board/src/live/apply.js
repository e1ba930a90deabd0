// Taking values from other boards: grouped by what they name, each tested before the board
// changes. Nothing here talks to EuroScope; the effects come in through `fx`.
import { FIELDS, FLAGS, BAYS, APREQ_BAY } from '../core/record.js';
import { skey, clip, fromShared } from './content.js';
import { SYNCED } from '../link/ingest.js';

// The work list split at each name's last "|": {orders, tmu, cfg, holds, two, strips}.
export function groupWork(work) {
  const g = { orders: new Map(), tmu: new Map(), cfg: new Map(), holds: new Map(), two: new Map(), strips: new Map() };
  for (const [name, value] of work) {
    const i = name.lastIndexOf('|');
    if (i < 1) continue;
    const head = name.slice(0, i);
    const prop = name.slice(i + 1);
    const to = { o: g.orders, t: g.tmu, c: g.cfg, h: g.holds, a: g.two }[head];
    if (to) to.set(prop, value);
    else {
      if (!g.strips.has(head)) g.strips.set(head, {});
      g.strips.get(head)[prop] = value;
    }
  }
  return g;
}

// Applies one strip's values. `fx`: {stored(name) -> value, linked(strip), moveTo(strip, bay),
// drop(strip), restore(strip), make(strip), forgetDrop(strip), accept(strip, sig), reconciled(strip)}.
// Returns the strip on the board afterwards, or null.
export function applyStrip(board, name, props, fx) {
  const gone = 'gone' in props ? props.gone : fx.stored(name + '|gone');
  let s = board.strips.find(x => skey(x) === name) ?? null;
  const dropped = s ? null : (board.closed ?? []).find(x => skey(x) === name) ?? null;
  if (gone === true) {
    const t = props['d.toff'];
    if (typeof t === 'string') (s ?? dropped ?? { d: {} }).d.toff = clip(t);
    if (s) fx.drop(s);
    return null;
  }
  let all = props;
  if (!s && dropped) {
    if (props.gone !== false) return null;
    fx.restore(dropped);
    s = dropped;
  } else if (!s) {
    s = fromShared(name, fx.stored(name + '|make'));
    if (!s) return null;
    fx.make(s);
    // A strip new here takes every value already shared for it.
    all = { ...fx.storedOf(name), ...props };
  }
  fx.reconciled(s);
  const linked = fx.linked(s);
  for (const [p, v] of Object.entries(all)) {
    if (p === 'bay') {
      const ok = BAYS.includes(v) || (s.kind === 'memo' && v === APREQ_BAY);
      if (ok && v !== s.bay) fx.moveTo(s, v);
    } else if (p === 'text') {
      if (s.kind === 'memo' && typeof v === 'string') s.text = clip(v);
    } else if (p.startsWith('d.')) {
      const f = p.slice(2);
      if (FIELDS.includes(f) && f !== 'cs' && typeof v === 'string' && !(linked && SYNCED.includes(f))) s.d[f] = clip(v);
    } else if (p.startsWith('fl.')) {
      const f = p.slice(3);
      if (FLAGS.includes(f) && !(linked && f === 'cl')) s.fl[f] = v === true;
    }
  }
  if (typeof all.accepted === 'string' && all.accepted) fx.accept(s, clip(all.accepted));
  return s;
}
