// Painting the wake and runway-traffic marks onto the drawn strips and the wake list at the
// top of the tower bay. Touches only what changed since the last paint.
import { esc } from '../core/util.js';
import { state, find } from '../core/state.js';
import { commit } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { bayMine, viewOnly, observerSays } from '../live/positions.js';
import { clock, wakeText } from './wake.js';
import { rwyTrafficText } from './runway.js';
import { marksAt } from './marks.js';
import { stripDrawn } from '../bays/board.js';

const setText = (el, t) => { if (el && el.textContent !== t) el.textContent = t; };
const setTitle = (el, t) => {
  if (!el) return;
  if (t) { if (el.title !== t) el.title = t; } else if (el.hasAttribute('title')) el.removeAttribute('title');
};

// What a strip shows for its mark: the strip's colour, the info cell's time, tag and tooltip.
function looksOf(s, mark) {
  let cls = '', timeText = s.d.etd, tagText = '', tagCls = '', tip = '', amber = false;
  if (mark?.traffic) {
    cls = 'whold';
    tagText = 'TRAFFIC ON RWY';
    tagCls = 'red';
    tip = rwyTrafficText(mark.traffic) + '.';
  } else if (mark?.hold) {
    const h = mark.hold;
    const red = h.sit !== 'crossing';
    cls = red ? 'whold' : '';
    amber = !red;
    timeText = h.gone ? clock(h.left) : h.min + ' MIN';
    tagText = red ? 'WAKE' : 'WAKE X';
    tagCls = red ? 'red' : 'amber';
    tip = 'Wake turbulence: ' + wakeText(h);
  } else if (mark?.nocat) {
    tagText = 'CAT?';
  }
  return { cls, timeText, tagText, tagCls, tip, amber };
}

// Node -> the looks last painted on it: a node is touched only when its looks change or it was
// redrawn (`ver`), and a node drawn anew has none yet.
const painted = new WeakMap();

function paintStrip(node, s, mark, ver = 0) {
  const look = looksOf(s, mark);
  const key = `${ver}|${look.cls}|${look.timeText}|${look.tagText}|${look.tagCls}|${look.amber}|${look.tip}`;
  if (painted.get(node) === key) return;
  painted.set(node, key);
  const { cls, timeText, tagText, tagCls, tip, amber } = look;
  const info = node.querySelector('.c.info');
  const time = info?.querySelector('b');
  const tag = info?.querySelector('.wake');
  node.classList.toggle('whold', cls === 'whold');
  info?.classList.toggle('wx', amber);
  setText(time, timeText);
  if (tag) {
    setText(tag, tagText);
    const want = 'wake' + (tagText ? ' tag' : '') + (tagCls ? ' ' + tagCls : '');
    if (tag.className !== want) tag.className = want;
  }
  setTitle(info, tip);
}

let listKey = null;

function wakeListEl() {
  const bay = document.getElementById('bay-twr');
  if (!bay) return null;
  let el = bay.querySelector('.wakelist');
  if (!el) {
    el = document.createElement('div');
    el.className = 'wakelist';
    el.hidden = true;
    bay.querySelector('.list')?.before(el);
    el.addEventListener('click', e => {
      const x = e.target.closest('[data-wx]');
      if (x) wakeClear(x.dataset.wx);
    });
  }
  return el;
}

const ago = src => clock(src.age, false) + ' AGO';

function paintList(list) {
  const el = wakeListEl();
  if (!el) return;
  const canCancel = bayMine('twr') && !viewOnly();
  const key = list.map(x => x.id).join(',') + '|' + canCancel;
  if (key !== listKey) {
    listKey = key;
    el.innerHTML = list.map(src => `<span class="we" data-id="${esc(src.id)}"><b>${esc(src.cs)}</b>`
      + ` <i>${esc(src.cat || 'CAT?')}</i> ${esc(src.rwy)} ${src.over ? 'O/S' : 'T/O'} <span class="ago"></span>`
      + (canCancel ? ` <button class="wx-x" data-wx="${esc(src.id)}" title="Cancel this wake timer">✕</button>` : '')
      + '</span>').join('');
    el.hidden = !list.length;
  }
  list.forEach((src, i) => setText(el.children[i]?.querySelector('.ago'), ago(src)));
}

// Removes a strip's wake timer, on the board or among the dropped.
export function wakeClear(id) {
  if (viewOnly()) return observerSays();
  if (!bayMine('twr')) return status('Only the tower can cancel a wake timer.', true);
  // A dropped departure's timer still counts, so it can be cancelled too.
  const s = find(id) ?? state.closed.find(c => c.id === id);
  if (s) commit(() => { s.d.toff = ''; });
}

// Ids of the strips painted with a mark last time: the only unmarked strips that may need a paint,
// since a strip drawn or redrawn without a mark already shows none.
let marked = new Set();

export function wakePaint(now = Date.now()) {
  if (typeof document === 'undefined') return;
  const { marks, list } = marksAt(now);
  for (const s of state.strips) {
    if (s.kind === 'memo' || !(marks.has(s.id) || marked.has(s.id))) continue;
    const at = stripDrawn(s.id);
    if (at?.node.isConnected) paintStrip(at.node, s, marks.get(s.id), at.ver);
  }
  marked = new Set(marks.keys());
  paintList(list);
}
