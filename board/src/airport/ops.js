// The airport status panel in the middle of the top band: the settable tiles (spacing,
// glideslope, hold-short, flight categories, CAT II, day/night) among display-only ones.
import { esc } from '../core/util.js';
import { state, rwyList } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { commitLocal } from '../core/pipeline.js';
import { APT } from '../regional/data/procs.js';
import { wx, visOps, showRvr } from './weather.js';
import { openOpsPick } from './opspick.js';
import { showRsc } from './rsc.js';
import { showDup } from '../live/owners.js';

export const SPACINGS = ['2.5', '3', '4', '5', '6', '8', '10'];
const DISPLAY_ONLY = 'Display only';
const RAD = Math.PI / 180;

// The sun's height in degrees at a place and time.
export function sunHeight(lat, lon, time) {
  const d = time / 86400000 - 10957.5;
  const g = (357.529 + 0.98560028 * d) * RAD;
  const q = 280.459 + 0.98564736 * d;
  const L = (q + 1.915 * Math.sin(g) + 0.020 * Math.sin(2 * g)) * RAD;
  const e = (23.439 - 0.00000036 * d) * RAD;
  const ra = Math.atan2(Math.cos(e) * Math.sin(L), Math.cos(L)) / RAD;
  const dec = Math.asin(Math.sin(e) * Math.sin(L));
  const ha = ((18.697374558 + 24.06570982441908 * d) * 15 + lon - ra) * RAD;
  return Math.asin(Math.sin(lat * RAD) * Math.sin(dec) + Math.cos(lat * RAD) * Math.cos(dec) * Math.cos(ha)) / RAD;
}

export function autoMode(icao = state.cfg.icao, now = hooks.pageNow()) {
  const p = APT[icao];
  if (!p) return '';
  return sunHeight(p[0], p[1], now) < -6 ? 'NIGHT' : 'DAY';
}

export function catOf(airport, ops = state.cfg.ops) {
  const hand = ops?.wx?.[airport];
  if (hand === 'VFR' || hand === 'IFR') return { value: hand, automatic: false };
  return { value: wx.cats[airport] ?? '', automatic: true };
}

export const catFields = icao => (icao === 'CYWG' ? ['CYAV', 'CYWG'] : [icao]);

// The tiles as data: {id, col, slot, span, top, big, small, tone, tip, pick}.
export function opsTiles(ops = state.cfg.ops, icao = state.cfg.icao, vis = visOps(), now = hooks.pageNow()) {
  const t = [];
  t.push({ id: 'sp', col: 1, slot: 1, span: 3, top: 'SPACING', big: `${ops.sp} NM`, tone: 'info',
    tip: `Arrival spacing on final: ${ops.sp} NM. Click to change`, pick: 'sp' });
  t.push({ id: 'ho', col: 1, slot: 4, span: 3, slotFor: 'handover' });
  const gsBad = ops.gs === 'us';
  t.push({ id: 'gs', col: 2, slot: 1, span: 6, big: 'GS', tone: gsBad ? 'bad' : 'ok', pick: 'gs',
    tip: gsBad ? 'ILS glideslope unserviceable. Click to change' : 'ILS glideslope serviceable. Click to change' });
  t.push({ id: 'ctl', col: 3, slot: 1, span: 2, big: 'CTL VIDS', tone: 'ok', tip: DISPLAY_ONLY });
  t.push({ id: 'plt', col: 3, slot: 3, span: 2, big: 'PLT VIDS', tone: 'bad', tip: DISPLAY_ONLY });
  const visTip = (vis.level ? `${vis.level} in effect: ${vis.why}` : `No reduced visibility operations${vis.why ? ': ' + vis.why : ''}`)
    + '\n(RVOP: RVR under 2600 ft / 1/2 SM. LVOP: RVR under 1200 ft / 1/4 SM. From the METAR)';
  t.push({ id: 'vis', col: 3, slot: 5, span: 2, big: vis.level ? 'VIS IFR' : 'VIS VFR', small: vis.level, tone: vis.level ? 'bad' : 'ok',
    tip: visTip });
  t.push(ops.hs
    ? { id: 'hs', col: 4, slot: 1, span: 6, top: `${ops.hs} HS`, big: 'YES', tone: 'ok', pick: 'hs',
      tip: `Hold-short operations on runway ${ops.hs}. Click to change` }
    : { id: 'hs', col: 4, slot: 1, span: 6, top: 'HS', big: 'NO', tone: '', pick: 'hs',
      tip: 'No hold-short operations. Click to choose a runway' });
  catFields(icao).forEach((code, i) => {
    const c = catOf(code, ops);
    const known = c.value ? `${code} ${c.value}` : `${code} flight category not known yet`;
    t.push({ id: 'cat-' + code, col: 5, slot: 1 + i * 3, span: 3, big: `${code.slice(-2)} ${c.value || '--'}`,
      small: c.automatic ? '' : 'SET', tone: c.value === 'IFR' ? 'bad' : c.value === 'VFR' ? 'ok' : '', pick: 'cat:' + code,
      tip: known + (c.automatic ? ' (from its METAR: IFR is a ceiling under 1000 ft or visibility under 3 SM)' : ' (set by hand)')
        + '. Click to change' });
  });
  t.push({ id: 'act', col: 6, slot: 1, span: 3, big: 'A C T', tone: 'ok', tip: DISPLAY_ONLY });
  const cat2 = vis.level ? 'use' : ops.cat2;
  t.push({ id: 'cat2', col: 6, slot: 4, span: 3, top: 'CAT II', big: { use: 'IN USE', avbl: 'AVBL' }[cat2] ?? 'N/A',
    small: vis.level ? 'AUTO' : '', tone: cat2 === 'use' ? 'ok' : cat2 === 'avbl' ? 'info' : '', pick: 'cat2',
    tip: vis.level ? `CAT II in use automatically: ${vis.level} (${vis.why}). Goes back to your setting when it ends`
      : 'CAT II ILS approaches. Click to change' });
  const auto = ops.mode !== 'DAY' && ops.mode !== 'NIGHT';
  const mode = auto ? autoMode(icao, now) : ops.mode;
  t.push({ id: 'mode', col: 7, slot: 1, span: 6, top: 'OPS MODE', big: mode || '--', small: auto ? 'AUTO' : '',
    tone: mode === 'NIGHT' ? 'warn' : mode === 'DAY' ? 'ok' : '', pick: 'mode',
    tip: auto ? 'Day or night from the sun at the airport (night: sun 6° below the horizon). Click to set by hand'
      : 'Set by hand. Click and choose AUTO to follow the sun again' });
  return t;
}

// The picker of a tile: {title, options: [[label, value]], current}.
export function opsPicker(pick, ops = state.cfg.ops, list = rwyList()) {
  if (pick === 'sp') return { title: 'ARRIVAL SPACING (NM)', options: SPACINGS.map(v => [v, v]), current: ops.sp };
  if (pick === 'gs') return { title: 'ILS GLIDESLOPE', options: [['OK', 'ok'], ['U/S', 'us']], current: ops.gs };
  if (pick === 'hs') return { title: 'HOLD-SHORT RUNWAY', options: [['OFF', ''], ...list.map(r => [r, r])], current: ops.hs };
  if (pick === 'cat2') return { title: 'CAT II', options: [['N/A', 'na'], ['AVBL', 'avbl'], ['IN USE', 'use']], current: ops.cat2 };
  if (pick === 'mode') return { title: 'OPS MODE', options: [['AUTO', 'auto'], ['DAY', 'DAY'], ['NIGHT', 'NIGHT']], current: ops.mode };
  const code = pick.slice(4);
  return { title: `${code} FLIGHT CATEGORY`, options: [['AUTO', ''], ['VFR', 'VFR'], ['IFR', 'IFR']], current: ops.wx?.[code] ?? '' };
}

// Sets a tile's value on this board (nothing goes to EuroScope) and shares the status.
export function setOps(pick, value) {
  commitLocal(() => {
    const ops = state.cfg.ops;
    if (pick.startsWith('cat:')) {
      const code = pick.slice(4);
      ops.wx = { ...(ops.wx ?? {}) };
      if (value) ops.wx[code] = value;
      else delete ops.wx[code];
    } else ops[pick] = value;
  }, false);
  hooks.shareCfg(['ops']);
}

function tileHTML(t) {
  const style = `grid-column:${t.col};grid-row:${t.slot} / span ${t.span}`;
  if (t.slotFor) return `<div class="tile slot" id="tile-${t.id}" style="${style}"></div>`;
  return `<div class="tile ${t.tone}${t.pick ? ' set' : ''}" id="tile-${esc(t.id)}" style="${style}" title="${esc(t.tip)}"`
    + `${t.pick ? ` data-pick="${esc(t.pick)}"` : ''}>${t.top ? `<span class="ttop">${esc(t.top)}</span>` : ''}`
    + `<b>${esc(t.big)}</b>${t.small ? `<small>${esc(t.small)}</small>` : ''}</div>`;
}

let drawn = '';
let wired = false;

export function showOps() {
  if (typeof document === 'undefined') return;
  const box = document.getElementById('tiles');
  if (!box) return;
  if (!wired) {
    wired = true;
    box.addEventListener('click', e => {
      const tile = e.target.closest('[data-pick]');
      if (!tile) return;
      const p = opsPicker(tile.dataset.pick);
      openOpsPick(tile, p.title, p.options, p.current, v => setOps(tile.dataset.pick, v));
    });
  }
  const tiles = opsTiles();
  const html = tiles.filter(t => !t.slotFor).map(tileHTML).join('');
  if (html !== drawn || !box.querySelector('.tile')) {
    // The handover button's slot keeps its content across redraws.
    const slot = box.querySelector('#tile-ho') ?? (() => {
      const d = document.createElement('div');
      d.innerHTML = tileHTML(tiles.find(t => t.slotFor));
      return d.firstChild;
    })();
    box.innerHTML = html;
    box.prepend(slot);
    drawn = html;
  }
  box.classList.add('ops');
  showRvr();
  showRsc();
  showDup();
}
