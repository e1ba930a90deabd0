// The top band: station, ATIS, clock, link readouts, runways in use, status tiles and the
// buttons, with the brand version under them. Later concerns fill their own cells.
import { esc, hhmm, setIf } from '../core/util.js';
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { APP_VERSION, brandVersion } from '../core/release.js';

const BUTTONS = [['update', 'UPDATE', 'Install the update'], ['info', 'INFO', 'About Tavrin and who is controlling this airport'],
  ['freqs', 'FREQS', 'Frequencies'], ['setup', 'SETUP', 'Board settings'], ['full', 'FULL SCREEN', 'Full screen'],
  ['brk', 'CNT BRK', 'Controller break'], ['menu', 'MENU', 'Suite menu']];

export function topbandHTML() {
  const cell = (id, label, inner, cls = '') =>
    `<div class="tb ${cls}" id="tb-${id}"><span class="lbl">${label}</span><span class="val" id="${id}">${inner}</span></div>`;
  return `<header class="topband" id="topband">
    <div class="tbl">
      ${cell('stn', 'STN', '', 'stn')}
      <div class="tb atis" id="tb-atis"><span class="lbl">ATIS <i class="dot" id="vatisDot"></i></span><span class="val"><span id="atis">-</span><span class="alt" id="alt">-</span></span></div>
      ${cell('clock', 'UTC', '')}
      ${cell('esread', 'ES', 'OFF')}
      ${cell('liveread', 'LIVE', 'OFF')}
      ${cell('arrRwy', 'ARR', '-', 'big')}
      ${cell('depRwy', 'DEP', '-', 'big')}
      ${cell('rvr', 'RVR', '-')}
    </div>
    <div class="tiles" id="tiles"></div>
    <div class="tbr">
      ${cell('rsc', 'RSC', '-')}
      ${cell('wind', 'WIND', '-')}
      <div class="btnbox">
        <div class="btns">${BUTTONS.map(([id, t, tip]) =>
    `<button id="btn-${id}" data-top="${id}" title="${esc(tip)}"${id === 'update' ? ' hidden' : ''}>${t}</button>`).join('')}</div>
        <span class="brand" id="brand" title="Release ${esc(APP_VERSION)}">${esc(brandVersion(APP_VERSION))}</span>
      </div>
    </div>
  </header>`;
}

export function stationText() {
  const login = hooks.login();
  if (login && hooks.isFmp?.(login)) return login.replace(/_/g, ' ');
  return `${state.cfg.icao} ${String(state.cfg.position ?? '').replace('_', ' ')}`;
}

export function drawTop() {
  const set = (id, text) => {
    const el = document.getElementById(id);
    if (el && el.textContent !== text) el.textContent = text;
  };
  set('stn', stationText());
  set('arrRwy', state.cfg.arr || '-');
  set('depRwy', state.cfg.dep || '-');
  set('atis', state.cfg.atis || '-');
}

export function tickClock() {
  const el = document.getElementById('clock');
  if (el) setIf(el, 'textContent', hhmm() + 'Z');
}

export function wireTop(root) {
  root.addEventListener('click', e => {
    const b = e.target.closest('[data-top]');
    if (b) hooks.topButton?.(b.dataset.top);
    const rw = e.target.closest('#tb-arrRwy, #tb-depRwy');
    if (rw) hooks.openPick?.(rw.id === 'tb-arrRwy' ? 'arrRwy' : 'depRwy', null, rw);
    if (e.target.closest('#tb-stn')) hooks.topButton?.('setup');
  });
}
