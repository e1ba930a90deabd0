// One set of pointer handlers for mouse, pen and touch: a tap, a drag, or a swipe that
// scrolls a bay. Taps act on the click.
import { state, find } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { commit, setDragging } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { canMove, markHandoff, bayMine, viewOnly, observerSays } from '../live/positions.js';
import { isRwyBay } from './bays.js';
import { moveTo, afterMove, advance, drop, dropSpotOf, samePlace } from './flow.js';

export const HOLD_MS = 350;
const SLOP = 8;

let drag = null; // {id, el, x0, y0, offX, offY, width, ghost, pid, at: the element pressed}
let swipe = null; // {list, pid, x0, y0, t0, top0, scrolling}
let dragged = false;
let hot = null; // {zone, list}

const far = (e, r) => Math.hypot(e.clientX - r.x0, e.clientY - r.y0) >= SLOP;

export function dragging() {
  return !!drag?.ghost;
}

function down(e) {
  dragged = false;
  swipe = null;
  endDrag();
  const list = e.target.closest('.list');
  if (e.pointerType !== 'mouse' && list) {
    swipe = { list, pid: e.pointerId, x0: e.clientX, y0: e.clientY, t0: performance.now(), top0: list.scrollTop, scrolling: false };
  }
  const el = e.target.closest('.strip');
  if (el && !e.target.closest('.mx') && e.button === 0) {
    const r = el.getBoundingClientRect();
    drag = { id: el.dataset.id, el, x0: e.clientX, y0: e.clientY, offX: e.clientX - r.left, offY: e.clientY - r.top,
      width: r.width, ghost: null, pid: e.pointerId, at: e.target };
    setDragging(true);
  }
}

// The browser has already found what is under the pointer: the move's target, unless the pointer is
// captured (a finger keeps its first target), when the page is asked.
function hitOf(e) {
  if (drag.at.hasPointerCapture?.(e.pointerId)) return document.elementFromPoint(e.clientX, e.clientY);
  const { clientX: x, clientY: y } = e;
  if (x < 0 || y < 0 || x >= view.w || y >= view.h) return null;
  return e.target;
}

const zoneOf = hit => hit?.closest?.('.bay:not(.gone):not(.hidden)') ?? null;
const listOf = zone => zone.querySelector('.list');

function readRows(list) {
  const rows = [];
  for (const n of list.children) {
    if (!n.classList.contains('strip')) continue;
    const r = n.getBoundingClientRect();
    rows.push({ id: n.dataset.id, top: r.top, bottom: r.bottom });
  }
  return rows;
}

function rowsOf(zone) {
  return readRows(listOf(zone));
}

// dropSpot(zone, y, id): where the strip `id` lands in the bay element `zone` at height y.
export function dropSpot(zone, y, id) {
  return dropSpotOf(rowsOf(zone), y, id);
}

const spotIn = (zone, y) => dropSpot(zone, y, drag.id);

// A drag's strip places, per list, read when the pointer first comes over it. They hold while the
// list keeps its box and scroll and nothing in the board is redrawn (watched while the drag lasts).
const places = new Map(); // list -> { top, height, scroll, rows }
const view = { w: 0, h: 0 };
let board = null, watch = null;

function placesIn(list, lr) {
  const scroll = list.scrollTop;
  let p = places.get(list);
  if (!p || p.top !== lr.top || p.height !== lr.height || p.scroll !== scroll) {
    p = { top: lr.top, height: lr.height, scroll, rows: readRows(list) };
    places.set(list, p);
  }
  return p.rows;
}

function watchBoard() {
  view.w = innerWidth;
  view.h = innerHeight;
  places.clear();
  watch ??= new MutationObserver(() => places.clear());
  watch.observe(board, { childList: true, subtree: true });
}

function unwatchBoard() {
  watch?.disconnect();
  places.clear();
}

// Where the yellow line goes in `list` for height y. Only reads the page's layout.
function lineAt(list, y) {
  const lr = list.getBoundingClientRect();
  const rows = placesIn(list, lr);
  const spot = dropSpotOf(rows, y, drag.id);
  const m = spot.mark ? rows.find(r => r.id === spot.mark) : null;
  return { top: m ? (spot.after ? m.bottom : m.top - 4) : lr.bottom - 4, left: lr.left, width: lr.width };
}

// The line stays in the page from bay to bay while a drag lasts: a new element would lay the page out anew.
let line = null;

// The highlight is on the bay's list alone, so that no strip's style is looked at again.
function clearHot(keepLine = false) {
  hot?.list.classList.remove('over');
  hot = null;
  if (keepLine || !line) return;
  line.remove();
  line = null;
}

// Only writes: the line is a 1 px bar placed and stretched by a transform, which needs no new layout.
function showHot(zone, list, at) {
  if (hot?.zone !== zone) {
    clearHot(!!zone);
    if (!zone) return;
    hot = { zone, list };
    list.classList.add('over');
  }
  if (!line) {
    line = document.createElement('div');
    line.className = 'dropline';
  }
  const move = `translate(${Math.round(at.left)}px, ${Math.round(at.top)}px) scaleX(${Math.round(at.width)})`;
  if (line.style.transform !== move) line.style.transform = move;
  if (!line.isConnected) document.body.appendChild(line);
}

function startGhost(e) {
  const strip = find(drag.id);
  if (!strip || !canMove(strip)) {
    drag = null;
    dragged = true;
    setDragging(false);
    return;
  }
  hooks.closePick?.();
  const g = drag.el.cloneNode(true);
  g.classList.add('ghost');
  g.style.width = `${drag.width}px`;
  document.body.appendChild(g);
  drag.ghost = g;
  drag.el.classList.add('lifted');
  watchBoard();
  moveGhost(e);
}

// Everything is read before anything moves, so that a pointer move lays the page out once.
function moveGhost(e) {
  const zone = zoneOf(hitOf(e));
  const list = zone && listOf(zone);
  const at = list ? lineAt(list, e.clientY) : null;
  drag.ghost.style.transform = `translate(${e.clientX - drag.offX}px, ${e.clientY - drag.offY}px)`;
  showHot(list && zone, list, at);
}

function move(e) {
  if (swipe && swipe.pid === e.pointerId && !drag?.ghost) {
    if (!swipe.scrolling) {
      if (!far(e, swipe)) return;
      const l = swipe.list;
      const fits = l.scrollHeight <= l.clientHeight + 1;
      const held = performance.now() - swipe.t0 > HOLD_MS;
      const dx = Math.abs(e.clientX - swipe.x0), dy = Math.abs(e.clientY - swipe.y0);
      if (drag && (fits || held || dx >= dy)) swipe = null;
      else {
        drag = null;
        setDragging(false);
        dragged = true;
        swipe.scrolling = true;
      }
    }
    if (swipe?.scrolling) {
      swipe.list.scrollTop = swipe.top0 - (e.clientY - swipe.y0);
      e.preventDefault();
      return;
    }
  }
  if (!drag || drag.pid !== e.pointerId) return;
  if (!drag.ghost) {
    if (far(e, drag)) startGhost(e);
    return;
  }
  moveGhost(e);
}

function endDrag() {
  if (drag?.ghost) unwatchBoard();
  drag?.ghost?.remove();
  drag?.el?.classList.remove('lifted');
  clearHot();
  drag = null;
  setDragging(false);
}

function cancel() {
  swipe = null;
  endDrag();
}

function wakeRefusal(strip) {
  status(`${strip.d.cs}: not to AIRBORNE yet. Wake turbulence: ${hooks.wakeText(strip)}`, true);
}

function up(e) {
  swipe = null;
  if (!drag || drag.pid !== e.pointerId) return;
  if (!drag.ghost) {
    drag = null;
    setDragging(false);
    return;
  }
  const zone = hot?.zone ?? null;
  const spot = zone ? spotIn(zone, e.clientY) : null;
  const id = drag.id;
  endDrag();
  dragged = true;
  const strip = find(id);
  if (!zone || !strip) return;
  const bay = zone.dataset.bay;
  if (samePlace(strip, bay, spot)) return;
  if (bay === 'air' && strip.kind === 'dep' && hooks.wakeBlock(strip)) return wakeRefusal(strip);
  if ((strip.bay === 'cl' || strip.bay === 'pdc') && (bay === 'pst' || bay === 'gnd') && hooks.flowHeld(strip, bay)) {
    hooks.flowStop?.(strip);
    return;
  }
  commit(() => {
    const from = strip.bay;
    moveTo(strip, bay, spot.before);
    if (from !== bay) afterMove(strip, from);
    markHandoff(strip);
  });
}

function tap(e) {
  const sEl = e.target.closest('.strip');
  if (!sEl || sEl.classList.contains('ghost')) return;
  const strip = find(sEl.dataset.id);
  if (e.target.closest('.mx')) {
    if (strip && canMove(strip)) commit(() => drop(strip));
    return;
  }
  if (dragged) {
    dragged = false;
    return;
  }
  if (!strip || strip.kind === 'memo') return;
  const act = e.target.closest('[data-act]')?.dataset.act ?? 'ed';
  if (strip.fl.ho && bayMine(strip.bay)) commit(() => { strip.fl.ho = false; });
  if (act === 'flow') {
    if (strip.fl.fnew) {
      if (viewOnly()) return observerSays();
      commit(() => { strip.fl.fnew = false; });
      return status(`${strip.d.cs}: flow time ${strip.d.flow} acknowledged.`);
    }
    return hooks.openFlowPad?.(strip);
  }
  if (act === 'ed') return hooks.openEditor?.(strip, !bayMine(strip.bay));
  if (!canMove(strip)) return;
  const dep = strip.kind !== 'arr';
  if (act === 'next') {
    if (dep && isRwyBay(strip.bay) && hooks.wakeBlock(strip)) return wakeRefusal(strip);
    if (dep && (strip.bay === 'cl' || strip.bay === 'pdc') && hooks.flowHeld(strip, 'pst')) return hooks.flowStop(strip);
    return commit(() => {
      advance(strip);
      if (state.strips.includes(strip)) markHandoff(strip);
    });
  }
  if (act === 'hs') return hooks.openHoldMap?.(strip);
  if (act === 'ps') {
    if (!hooks.esLinked?.(strip)) {
      return status(`${strip.d.cs}: STUP / PUSH needs the EuroScope link (type .tavrin in EuroScope).`, true);
    }
    return hooks.openPick?.('ps', strip, e.target.closest('[data-act]'));
  }
  if (act === 'rc') return clearance(strip);
  if (act === 'flag') return commit(() => { strip.fl.mark = !strip.fl.mark; });
  if (act === 'proc' || act === 'rwy' || act === 'hdg') return hooks.openPick?.(act, strip, e.target.closest('[data-act]'));
}

function clearance(strip) {
  const arr = strip.kind === 'arr';
  if (!arr && !strip.fl.to && hooks.wakeBlock(strip)) {
    return status(`${strip.d.cs}: no take-off clearance yet. Wake turbulence: ${hooks.wakeText(strip)}`, true);
  }
  if (arr && (strip.fl.cl || strip.fl.ga)) {
    return commit(() => {
      if (strip.fl.ga) strip.fl.ga = false;
      else {
        strip.fl.cl = false;
        strip.fl.ga = true;
        hooks.wakeOvershoot?.(strip);
      }
    });
  }
  if (arr && hooks.rwyTraffic(strip)) return status(`${strip.d.cs}: ${hooks.rwyTrafficText(strip)}.`, true);
  commit(() => {
    if (arr) strip.fl.cl = !strip.fl.cl;
    else strip.fl.to = !strip.fl.to;
  });
}

export function wirePointer(boardEl) {
  board = boardEl;
  boardEl.addEventListener('pointerdown', down);
  document.addEventListener('pointermove', move, { passive: false });
  document.addEventListener('pointerup', up);
  document.addEventListener('pointercancel', cancel);
  addEventListener('blur', cancel);
  addEventListener('resize', () => {
    view.w = innerWidth;
    view.h = innerHeight;
  });
  boardEl.addEventListener('click', tap);
}
