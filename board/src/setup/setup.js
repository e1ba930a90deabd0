// The SETUP dialog and its buttons: station, runways, squawks, options, procedures, feed file,
// sample board, clearing the board.
import { AIRPORTS } from '../regional/data/airports.js';
import { SOURCE } from '../regional/data/procs.js';
import { parseEse } from '../regional/ese.js';
import { dialog, closeDialog } from '../core/dialog.js';
import { state, applyStation } from '../core/state.js';
import { commit, commitLocal } from '../core/pipeline.js';
import { hooks } from '../core/hooks.js';
import { status } from '../core/status.js';
import { readKey, writeKey, LAYOUT_KEY, OSK_KEY } from '../core/storage.js';
import { loadSample } from '../core/sample.js';
import { esc } from '../core/util.js';
import { OTHER, inTable, fillFor, positionSquawks, positionLabel, readSetup } from './form.js';
import { rwyAuthority, rwyRefuse } from '../live/runways.js';

const opt = (value, label, chosen) => `<option value="${esc(value)}"${value === chosen ? ' selected' : ''}>${esc(label)}</option>`;
const text = (id, label, value, extra = '') =>
  `<label for="su-${id}">${esc(label)}</label><input type="text" id="su-${id}" value="${esc(value)}" ${extra}>`;
const check = (id, label, on) =>
  `<label for="su-${id}">${esc(label)}</label><input type="checkbox" id="su-${id}"${on ? ' checked' : ''}>`;

function positionOptions(keys, chosen) {
  return keys.map(k => opt(k, positionLabel(k), chosen)).join('');
}

function setupHTML(cfg) {
  const here = inTable(cfg.icao) ? cfg.icao : OTHER;
  const airports = Object.entries(AIRPORTS).map(([k, a]) => opt(k, `${k} ${a.name}`, here)).join('') + opt(OTHER, 'Other', here);
  const positions = fillFor(cfg.icao, cfg.position, cfg.icao).positions;
  const layout = readKey(LAYOUT_KEY) === 'full' ? 'full' : 'position';
  const osk = ['always', 'off'].includes(readKey(OSK_KEY)) ? readKey(OSK_KEY) : 'touch';
  const nAirports = Object.keys(state.ese ?? {}).length;
  return `<h2>Setup</h2>
<div class="form">
  <label for="su-apt">Winnipeg FIR airport</label><select id="su-apt">${airports}</select>
  <label for="su-pos">Position</label><select id="su-pos">${positionOptions(positions, cfg.position)}</select>
  ${text('icao', 'Station (ICAO)', cfg.icao, 'maxlength="4"')}
  ${text('rwys', 'Runways', cfg.rwys)}
  ${text('dep', 'Departure runway', cfg.dep)}
  ${text('arr', 'Arrival runway', cfg.arr)}
  ${text('freq', 'Departure freq', cfg.freq)}
  ${text('atis', 'ATIS letter', cfg.atis, 'maxlength="1"')}
  ${text('range', 'Inbound range NM', cfg.range)}
  ${text('sqFrom', 'Squawk from', cfg.sqFrom, 'maxlength="4"')}
  ${text('sqTo', 'Squawk to', cfg.sqTo, 'maxlength="4"')}
  ${check('follow', 'Follow EuroScope runways', cfg.follow)}
  ${check('prefiles', 'Include prefiles', cfg.prefiles)}
  ${check('esWaiting', 'Strip for every departure in the list', cfg.esWaiting)}
  <label for="su-wakeFront">Next to depart sits</label><select id="su-wakeFront">${opt('top', 'higher in the bay', cfg.wakeFront)}${opt('bottom', 'lower in the bay', cfg.wakeFront)}</select>
  <label for="su-layout">Board layout</label><select id="su-layout">${opt('position', 'my position: my bays and the ones next to them', layout)}${opt('full', 'full board: every bay', layout)}</select>
  <div class="note">DEL and GND share one ground screen. TWR or APP covering every tower position gets the whole board.</div>
  <label for="su-osk">On-screen keyboard</label><select id="su-osk">${opt('touch', 'when a field is touched', osk)}${opt('always', 'for every text field', osk)}${opt('off', 'never', osk)}</select>
</div>
<p class="small" id="su-source">Procedures come from EuroScope when linked, otherwise from an imported .ese, otherwise from the ${esc(SOURCE)}.${nAirports ? ` An .ese is loaded (${nAirports} airports).` : ''}</p>
<div class="tools">
  <button type="button" id="su-import">IMPORT .ESE</button>
  ${nAirports ? '<button type="button" id="su-forget">FORGET .ESE</button>' : ''}
  <button type="button" id="su-feed" title="Use a saved copy of vatsim-data.json">FEED FILE</button>
  <button type="button" id="su-sample">SAMPLE</button>
  <button type="button" id="su-clear">CLEAR BOARD</button>
</div>`;
}

// Live refill while the dialog is open.
function wireForm(dlg) {
  const $ = id => dlg.querySelector('#su-' + id);
  const put = (id, v) => { if (v !== null && v !== undefined) $(id).value = v; };
  const fill = icao => {
    const f = fillFor(icao, $('pos').value, state.cfg.icao);
    $('pos').innerHTML = positionOptions(f.positions, f.position);
    $('apt').value = f.airport;
    for (const k of ['rwys', 'dep', 'arr', 'freq', 'atis', 'sqFrom', 'sqTo']) put(k, f[k]);
  };
  $('apt').addEventListener('change', () => {
    const icao = $('apt').value;
    if (icao === OTHER) {
      $('icao').value = '';
      $('pos').innerHTML = positionOptions(['TWR', 'CTR'], $('pos').value);
      $('icao').focus();
      return;
    }
    $('icao').value = icao;
    fill(icao);
  });
  $('pos').addEventListener('change', () => {
    const sq = positionSquawks($('icao').value.trim().toUpperCase(), $('pos').value);
    if (sq) { $('sqFrom').value = sq.sqFrom; $('sqTo').value = sq.sqTo; }
  });
  $('icao').addEventListener('input', () => {
    const icao = $('icao').value.trim().toUpperCase();
    $('apt').value = inTable(icao) ? icao : OTHER;
    if (icao.length === 4) fill(icao);
  });
  const tool = (id, fn) => $(id)?.addEventListener('click', () => { closeDialog(); fn(); });
  tool('import', chooseEse);
  tool('forget', forgetEse);
  tool('feed', chooseFeed);
  tool('sample', () => commit(() => loadSample(), false));
  tool('clear', clearBoard);
}

function formValues(dlg) {
  const $ = id => dlg.querySelector('#su-' + id);
  const v = {};
  for (const k of ['icao', 'rwys', 'dep', 'arr', 'freq', 'atis', 'range', 'sqFrom', 'sqTo']) v[k] = $(k).value;
  for (const k of ['pos', 'wakeFront', 'layout', 'osk']) v[k === 'pos' ? 'position' : k] = $(k).value;
  for (const k of ['follow', 'prefiles', 'esWaiting']) v[k] = $(k).checked;
  return v;
}

// Whether SETUP was saved on this page: from then on the login no longer picks the position.
let savedHere = false;
export const savedOnPage = () => savedHere;

// SAVE: false keeps the dialog open.
export function saveSetup(dlg) {
  const read = readSetup(formValues(dlg));
  if (!read.ok) {
    status(read.why, true);
    dlg.querySelector('#su-' + read.focus).focus();
    return false;
  }
  const v = read.values;
  writeKey(LAYOUT_KEY, v.layout);
  writeKey(OSK_KEY, v.osk);
  let refused = false;
  commit(() => {
    const cfg = state.cfg;
    const same = v.icao === cfg.icao;
    const oldDep = cfg.dep, oldArr = cfg.arr;
    applyStation(v.icao, v.position);
    if (same && (v.dep !== oldDep || v.arr !== oldArr) && !rwyAuthority()) {
      refused = true;
      cfg.dep = oldDep;
      cfg.arr = oldArr;
    } else {
      cfg.dep = v.dep;
      cfg.arr = v.arr;
    }
    Object.assign(cfg, {
      rwys: v.rwys, freq: v.freq, atis: v.atis, range: v.range, sqFrom: v.sqFrom, sqTo: v.sqTo,
      follow: v.follow, prefiles: v.prefiles, esWaiting: v.esWaiting, wakeFront: v.wakeFront,
    });
  }, false);
  savedHere = true;
  hooks.layoutChanged?.(v.layout);
  hooks.keyboardChanged?.(v.osk);
  if (refused) rwyRefuse('departure and arrival runways');
  return true;
}

export function setup() {
  const dlg = dialog(setupHTML(state.cfg), saveSetup, 'SAVE');
  wireForm(dlg);
  return dlg;
}

// A hidden file chooser, cleared after each use so the same file can be chosen again.
function chooseFile(id, accept, take) {
  let input = document.getElementById(id);
  if (!input) {
    input = document.createElement('input');
    input.type = 'file';
    input.id = id;
    input.hidden = true;
    document.body.appendChild(input);
    input.addEventListener('change', async () => {
      const file = input.files?.[0];
      input.value = '';
      if (file) await input.take(file);
    });
  }
  input.accept = accept;
  input.take = take;
  input.click();
  return input;
}

const reason = e => (e && e.message) || String(e);

export async function importEse(file) {
  try {
    const ese = parseEse(await file.text());
    commitLocal(() => { state.ese = ese; }, false);
    status(`Loaded procedures for ${Object.keys(ese).length} airports from ${file.name}.`);
  } catch (e) {
    status('Could not use that file: ' + reason(e), true);
  }
}

export function chooseEse() {
  return chooseFile('su-ese-file', '.ese', importEse);
}

export function forgetEse() {
  commitLocal(() => { state.ese = {}; }, false);
  status('Imported procedures forgotten: procedures come from EuroScope or the built-in list.');
}

export async function loadFeedFile(file) {
  try {
    const feed = JSON.parse(await file.text());
    await hooks.ingestFeed(feed);
  } catch (e) {
    status('Could not read that file: ' + reason(e), true);
  }
}

export function chooseFeed() {
  return chooseFile('su-feed-file', '.json', loadFeedFile);
}

export function clearBoard() {
  commit(() => {
    state.strips = [];
    state.closed = [];
    state.gone = {};
  }, false);
  hooks.liveRestart?.();
}
