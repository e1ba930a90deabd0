// The layout decision: which bays are full size, small ("peek") or not shown for the
// position held, where the moving bays go, and the board and column classes. No DOM.
import { BAYS, FLOW_NEXT, TOWER_BAYS, GROUND_SCREEN } from './bays.js';

// The initial columns, top to bottom; "tmu" is the flow program readout, "cfg" TWR CONFIG.
export const COLUMNS = [
  ['arr', 'twr', 'local'],
  ['air', 'rwb', 'seq', 'pst', 'gnd'],
  ['tmu', 'info', 'cfg', 'cl', 'pdc'],
];

// input: {mode: "position"|"full", watch, mine: Set of bays this controller has now,
//   away: Set of bays handed to a relief, seat: position type, hidden: Set of bays not on the
//   board (rwb, local), small: Set of bays marked small}
export function planLayout({ mode = 'position', watch = false, mine: now = new Set(), away = new Set(), seat: type = '',
  hidden = new Set(), small = new Set() }) {
  const own = new Set();
  if (mode !== 'full' && !watch) for (const b of BAYS) if (b !== 'info' && (away.has(b) || now.has(b))) own.add(b);
  const combined = TOWER_BAYS.every(b => own.has(b)) || (own.has('twr') && (own.has('cl') || own.has('pdc')));
  const mine = combined ? new Set() : new Set(own);
  const seat = own.has('twr') ? 'TWR' : type;
  const ground = seat === 'DEL' || seat === 'GND';
  if (mine.size) {
    if (ground) for (const b of GROUND_SCREEN) mine.add(b);
    if (seat === 'TWR') mine.add('local');
  }
  const near = new Set();
  for (const b of BAYS) {
    if (mine.has(b)) continue;
    const targets = FLOW_NEXT[b] ?? [];
    if ([...mine].some(m => (FLOW_NEXT[m] ?? []).includes(b)) || targets.some(t => mine.has(t))) near.add(b);
  }
  if (!ground) {
    near.delete('cl');
    near.delete('pdc');
  } else if (mine.size && !mine.has('local')) near.add('local');
  const split = mine.size > 0;
  const cls = {};
  for (const b of BAYS) {
    cls[b] = new Set();
    if (split && near.has(b)) cls[b].add('peek');
    if (split && b !== 'info' && !mine.has(b) && !near.has(b)) cls[b].add('gone');
  }
  const inPlay = b => mine.has(b) || near.has(b);
  const underCfg = split && near.has('gnd') && !['cl', 'pdc', 'pst'].some(inPlay);
  const pstCfg = split && !underCfg && mine.has('pst') && !ground && !['cl', 'pdc'].some(inPlay);
  const gscreen = split && ground;
  const twrseat = split && seat === 'TWR' && !mine.has('pst') && !mine.has('gnd');

  // Placement of the moving bays.
  const cols = COLUMNS.map(c => c.filter(x => !['seq', 'pst', 'gnd'].includes(x)));
  if (!split || gscreen) cols[0].splice(cols[0].indexOf('local'), 0, 'seq');
  else cols[1].splice(cols[1].indexOf('rwb') + 1, 0, 'seq');
  if (underCfg) {
    cols[1].push('pst');
    cols[2].push('gnd');
  } else if (pstCfg) {
    cols[2].push('pst');
    cols[1].push('gnd');
  } else cols[1].push('pst', 'gnd');

  // Columns: shown children, "even" when no shown bay is full size, "solo" for an only child.
  const isBay = x => BAYS.includes(x);
  const shown = x => !hidden.has(x) && (!isBay(x) || !cls[x].has('gone'));
  const colCls = cols.map(col => {
    const kids = col.filter(shown);
    const bays = kids.filter(isBay);
    const c = new Set();
    if (!kids.length) c.add('gone');
    const full = bays.some(b => !cls[b].has('peek') && !small.has(b));
    for (const b of bays) if (!full) cls[b].add('even');
    if (kids.length === 1 && isBay(kids[0])) cls[kids[0]].add('solo');
    return c;
  });
  const boardCls = new Set();
  if (gscreen) boardCls.add('gscreen');
  if (twrseat) boardCls.add('twrseat');
  if (pstCfg) boardCls.add('pstcfg');
  return {
    split, mine, near, cls, cols, colCls, boardCls, underCfg, pstCfg,
    colCount: Math.max(1, colCls.filter(c => !c.has('gone')).length),
  };
}
