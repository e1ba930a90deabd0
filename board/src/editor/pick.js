// The quick pickers by a strip's cell (runway, STUP / PUSH, SID or STAR, heading) and the
// runways-in-use picker under the top band's ARR / DEP.
import { hooks, addBusy } from '../core/hooks.js';
import { state, rwyList } from '../core/state.js';
import { commit } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { esc, up } from '../core/util.js';
import { procsFor, procIcao, procKind, fitProc } from '../regional/sources.js';
import { shortProc } from '../regional/names.js';
import { sendCommand, es } from '../link/client.js';
import { rwyAuthority, rwyRefuse } from '../live/runways.js';

const GAP = 4, SHIFT = 70, WIDE = 250, NARROW = 200;

// Where a panel of w x h goes by a cell {left, top, bottom} in a window of win {w, h}.
export function pickPlace(cell, w, h, win, shift = SHIFT) {
  const left = Math.max(GAP, Math.min(cell.left - shift, win.w - w - GAP));
  let top = cell.bottom + GAP;
  if (top + h > win.h - GAP) top = cell.top - GAP - h;
  top = Math.max(GAP, Math.min(top, win.h - h - GAP));
  return { left, top };
}

// The heading pad: `typed` so far and a key; gives what happens next.
// { typed } while typing; { set } a heading ("" empties it); { close }; { refuse } starts over.
export function hdgKey(typed, key) {
  if (/^\d$/.test(key)) return { typed: (typed + key).slice(-3) };
  if (key === 'CLR') return typed ? { typed: '' } : { set: '' };
  if (!typed) return { close: true };
  const n = Number(typed);
  if (n < 1 || n > 360) return { refuse: '001-360', typed: '' };
  return { set: String(n).padStart(3, '0') };
}

let panel = null;
addBusy(() => !!panel);

export function closePick() {
  panel?.remove();
  panel = null;
}

function outside(e) {
  if (panel && !panel.contains(e.target)) closePick();
}
if (typeof document !== 'undefined') {
  document.addEventListener('pointerdown', outside, true);
  document.addEventListener('keydown', e => {
    if (e.key === 'Escape' && panel) closePick();
  });
}

const key = (k, label, on, extra = '') =>
  `<button type="button" class="pk${on ? ' on' : ''}${extra}" data-k="${esc(k)}">${esc(label)}</button>`;

function show(html, cell, width, onKey, place = pickPlace) {
  closePick();
  const p = document.createElement('div');
  p.className = 'pick';
  p.style.width = width + 'px';
  p.innerHTML = html;
  document.body.appendChild(p);
  panel = p;
  const r = cell?.getBoundingClientRect?.() ?? { left: 0, top: 0, bottom: 0 };
  const at = place(r, width, p.offsetHeight, { w: innerWidth, h: innerHeight });
  p.style.left = at.left + 'px';
  p.style.top = at.top + 'px';
  p.addEventListener('click', e => {
    const b = e.target.closest('[data-k]');
    if (b) onKey(b.dataset.k, b);
  });
  return p;
}

function rwyPick(strip, cell) {
  const own = up(strip.d.rwy).trim();
  const html = `<div class="ph">${esc(strip.d.cs)} · RWY</div><div class="pkeys">`
    + rwyList().map(r => key(r, r, r === own)).join('') + key('', 'CLR', false, ' clr') + '</div>';
  show(html, cell, NARROW, k => commit(() => {
    strip.d.rwy = k;
    fitProc(strip.d, strip.kind);
  }));
}

const PS = [['ST-UP', 'STUP'], ['PUSH', 'PUSH']];
function psPick(strip, cell) {
  const cur = String(strip.es?.ground ?? '');
  const html = `<div class="ph">${esc(strip.d.cs)} · EUROSCOPE STATUS</div><div class="pkeys">`
    + PS.map(([g, w]) => key(g, w, g === cur)).join('') + '</div>';
  show(html, cell, NARROW, async (k) => {
    closePick();
    if (k === cur) return;
    const id = await sendCommand(strip, 'ground', k);
    if (id) status(`${strip.d.cs}: ${k === 'PUSH' ? 'PUSH' : 'STUP'} sent to EuroScope.`);
  });
}

// A procedure's key label: the short name and its transition.
export function procLabel(name) {
  const s = String(name ?? ''), i = s.indexOf('x');
  return i < 0 ? s : shortProc(s) + ' ' + s.slice(i + 1);
}

function procPick(strip, cell, all) {
  const kind = procKind(strip), icao = procIcao(strip), rwy = up(strip.d.rwy).trim();
  const list = procsFor(icao, kind, all ? '' : rwy);
  const sug = hooks.suggest(strip);
  let head = `${icao} ${kind}` + (all || !rwy ? '' : ' RWY ' + rwy);
  if (sug?.name) head += ' · yellow: ' + sug.why;
  const keys = list.length ? list.map(e => `<button type="button" class="pk${e.name === strip.d.sid ? ' on' : ''}`
    + `${e.name === sug?.name ? ' sug' : ''}" data-k="${esc(e.name)}" title="${esc(hooks.procTitle(e.name))}">`
    + `${esc(procLabel(e.name))}</button>`).join('') : '<p class="pnone">None listed for this airport.</p>';
  const html = `<div class="ph">${esc(head)}</div><div class="pkeys">${keys}</div><div class="pkeys">`
    + key('#clr', 'CLR', false, ' clr') + key('#all', all ? 'RWY ONLY' : 'ALL RWYS', false, ' clr') + '</div>';
  show(html, cell, WIDE, k => {
    if (k === '#all') return procPick(strip, cell, !all);
    if (k === '#clr') return commit(() => { strip.d.sid = ''; });
    const entry = list.find(e => e.name === k);
    commit(() => {
      strip.d.sid = k;
      if (entry?.rwys && !entry.rwys.has(rwy)) strip.d.rwy = [...entry.rwys][0] ?? strip.d.rwy;
    });
  });
}

function hdgPick(strip, cell) {
  let typed = '';
  const html = `<div class="ph">${esc(strip.d.cs)} · HDG</div><div class="hdgshow">${esc(strip.d.hdg || '---')}</div>`
    + '<div class="pkeys pad">' + ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'CLR', '0', 'OK'].map(k => key(k, k, false)).join('')
    + '</div>';
  const p = show(html, cell, NARROW, k => {
    const r = hdgKey(typed, k);
    const screen = p.querySelector('.hdgshow');
    if (r.close) return closePick();
    if ('set' in r) return commit(() => { strip.d.hdg = r.set; });
    typed = r.typed;
    screen.textContent = r.refuse ?? (typed || strip.d.hdg || '---');
    screen.classList.toggle('bad', !!r.refuse);
  });
}

// The runways in use: ARR ("arr") or DEP ("dep") from the top band.
export function openConfigPick(kind, cell) {
  const what = kind === 'arr' ? 'arrival runway' : 'departure runway';
  if (!rwyAuthority()) return rwyRefuse(what);
  const list = rwyList();
  if (!list.length) return hooks.topButton('setup');
  const cur = up(state.cfg[kind]).trim();
  const html = `<div class="ph">${esc(state.cfg.icao)} ${kind === 'arr' ? 'ARRIVAL' : 'DEPARTURE'} RWY</div><div class="pkeys">`
    + list.map(r => key(r, r, r === cur)).join('') + '</div>';
  show(html, cell, NARROW, k => {
    closePick();
    if (k === cur) return;
    if (!rwyAuthority()) return rwyRefuse(what);
    const use = kind === 'arr' ? 'arr' : 'dep';
    const active = es.up ? es.runways.filter(r => r && r[use] === true).map(r => up(r.name).trim()) : [];
    const unfollow = !!state.cfg.follow && active.length > 0 && !active.includes(k);
    commit(() => {
      state.cfg[kind] = k;
      if (unfollow) state.cfg.follow = false;
    }, false);
    hooks.shareCfg([kind]);
    status(`${kind === 'arr' ? 'Arrival' : 'Departure'} runway ${k}.`
      + (unfollow ? ' No longer following EuroScope runways (turn it back on in SETUP).' : ''));
  }, (r, w, h, win) => pickPlace(r, w, h, win, 0));
}

// openPick(what, strip, cell, all): "rwy", "ps", "proc", "hdg", or the top band's "arrRwy" / "depRwy".
export function openPick(what, strip, cell, all = false) {
  if (what === 'arrRwy' || what === 'depRwy') return openConfigPick(what === 'arrRwy' ? 'arr' : 'dep', cell);
  if (!strip) return;
  if (what === 'rwy') return rwyPick(strip, cell);
  if (what === 'ps') return psPick(strip, cell);
  if (what === 'proc') return procPick(strip, cell, all);
  if (what === 'hdg') return hdgPick(strip, cell);
}
