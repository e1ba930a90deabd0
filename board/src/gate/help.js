// The top band's smaller pieces: FULL SCREEN, HELP, INFO and FREQS.
import { hooks } from '../core/hooks.js';
import { state } from '../core/state.js';
import { status } from '../core/status.js';
import { dialog } from '../core/dialog.js';
import { esc } from '../core/util.js';
import { APP_VERSION, brandVersion } from '../core/release.js';
import { SOURCE } from '../regional/data/procs.js';
import { AIRPORTS, CTR_SQUAWK } from '../regional/data/airports.js';
import { es } from '../link/client.js';
import { onlinePositions, myPos, linked, syncNow, esLogin } from '../live/positions.js';

export const DEVELOPERS = ['M. Arnason', 'K. Desjarlais'];

export const HELP = [
  ['Tap callsign opens the flight. ← saves, ⊗ cancels, CL marks the clearance and moves the strip on.',
    'Tap SID/STAR, RWY or HDG for quick entry. A grey italic SID is a suggestion only: tap it and choose to assign it.',
    'Tap the left cell for the yellow underline. ▶ or drag moves a strip.',
    'Tap an underlined label (SSR, DEP FREQ, ETD, ATIS) to fill it. CLR ALT takes hundreds of feet, ILS or VIS.',
    'Amber fields differ from the filed plan.'].join(' '),
  'Wake turbulence: in GROUND and TOWER a red strip still owes an interval. 2 MIN means the aircraft ahead has not gone yet; '
    + 'a countdown means it has. Moving a departure to AIRBORNE starts its timer, so tap ▶ as it rolls, or use T/O NOW or O/SHOOT '
    + 'on the opened strip. WAKE X (amber) is a crossing runway: it applies only if the paths cross. ✕ at the top of TOWER cancels '
    + 'a timer. Set the category by typing J, H, M or L in CAT. Pilot waivers are not modelled.',
  'CL on a clearance or ground strip opens the airport map. Tap a taxiway or runway to hold short of; the strip then shows HS and '
    + 'the point until you choose NO HOLD SHORT or it goes AIRBORNE. It is on the strip only: nothing is sent to the pilot or EuroScope.',
  'LIVE connects to or disconnects from the live board. Its dot is green when connected and red when not. Closing the window '
    + 'disconnects, so connect again next time. Controllers on the same airport share one board: anyone can change a strip, and '
    + 'the latest change wins.',
  'EuroScope: load the plugin, then type .tavrin in EuroScope. Squawk, SID/STAR, runway, heading, cleared altitude, route and '
    + 'clearance changes go both ways.',
  'Flags: ✓ clearance, ❄︎ de-ice, ☺︎ new pilot, FR full route, SP1 spare. These meanings are set for this tool.',
];
const SMALL = `Data: ${SOURCE}. Check it against current FIR documents. Simulation only. Not affiliated with NAV CANADA, VATSIM, VATCAN or EuroScope.`;

export function showHelp() {
  dialog(`<h2 class="dlg-head">How to use</h2><div class="help">${HELP.map(p => `<p>${esc(p)}</p>`).join('')}
    <p class="small">${esc(SMALL)}</p></div>`);
}

const freqText = f => (typeof f === 'string' ? f.trim() : typeof f === 'number' ? f.toFixed(3) : '');

function feedFreqs() {
  try {
    return hooks.feedFreqs() ?? {};
  } catch {
    return {};
  }
}

// The first frequency EuroScope gives for a callsign, else the feed file's; this board's own
// position has its frequency from the airport table.
function freqOf(cs, me, feed) {
  const listed = es.up ? es.controllers.filter(x => String(x?.cs ?? '').toUpperCase() === cs) : [];
  const found = listed.map(x => freqText(x?.freq)).find(Boolean) || freqText(feed[cs]);
  if (found || cs !== me) return found;
  return AIRPORTS[state.cfg.icao]?.positions?.[state.cfg.position]?.freq ?? '';
}

// The controllers covering this airport, each once, by rank then callsign, with frequencies.
export function controllersHere() {
  const rows = new Map();
  const me = myPos().cs;
  const feed = feedFreqs();
  // Only logins: a board without one still names its own position (TWR) for the bays.
  for (const p of onlinePositions().filter(x => esLogin(x.cs))) {
    const f = freqOf(p.cs, me, feed);
    const had = rows.get(p.cs);
    if (!had) rows.set(p.cs, { ...p, freq: f });
    else if (!had.freq) had.freq = f;
  }
  return [...rows.values()].sort((a, b) => a.rank - b.rank || (a.cs < b.cs ? -1 : a.cs > b.cs ? 1 : 0));
}

function anythingKnown() {
  let feed = [];
  try {
    feed = hooks.feedControllers() ?? [];
  } catch {
    feed = [];
  }
  return linked() || feed.length > 0 || syncNow().on;
}

export function showInfo() {
  const apt = state.cfg.icao;
  const me = myPos().cs;
  const list = controllersHere();
  const table = list.length
    ? `<table class="kv info-ctl" id="info-ctl"><thead><tr><th>Callsign</th><th>Frequency</th></tr></thead><tbody>${list.map(p =>
      `<tr><td>${esc(p.cs)}${p.cs === me ? ' (you)' : ''}</td><td>${esc(p.freq)}</td></tr>`).join('')}</tbody></table>`
    : `<p id="info-ctl">${esc(anythingKnown() ? `Nobody is logged in at ${apt}.`
      : 'Not known yet: link EuroScope (.tavrin), connect LIVE or load a FEED FILE.')}</p>`;
  const d = dialog(`<h2 class="dlg-head">Tavrin <button type="button" class="help-btn" id="info-help" title="How to use" aria-label="How to use"><span class="ico-i">ⓘ</span></button></h2>
    <table class="kv"><tr><th>Program</th><td>Tavrin</td></tr><tr><th>Developers</th><td>${esc(DEVELOPERS.join(' and '))}</td></tr>
    <tr><th>Version</th><td>${esc(brandVersion())} (v${esc(APP_VERSION)})</td></tr></table>
    <h3>Controllers logged in at ${esc(apt)}</h3>${table}`);
  d.querySelector('#info-help').addEventListener('click', showHelp);
}

const range = p => (p?.sqFrom || p?.sqTo ? `${p.sqFrom}-${p.sqTo}` : '');

export function showFreqs() {
  const icao = state.cfg.icao;
  const apt = AIRPORTS[icao] ?? { name: '', positions: {} };
  const rows = [['ATIS', apt.atis ?? '', '']];
  for (const [k, p] of Object.entries(apt.positions ?? {})) rows.push([k.replace(/_/g, ' '), p.freq, range(p)]);
  rows.push(['Centre squawks', '', range(CTR_SQUAWK)]);
  const online = controllersHere().filter(p => p.cs.startsWith('CY') || p.cs.startsWith('CZWG'));
  const tr = r => `<tr>${r.map(v => `<td>${esc(v)}</td>`).join('')}</tr>`;
  const note = apt.note ? `${apt.note} ` : '';
  dialog(`<h2 class="dlg-head">${esc(icao)} ${esc(apt.name)}</h2>
    <table class="kv"><tr><th>Position</th><th>Freq</th><th>Squawks</th></tr>${rows.map(tr).join('')}</table>
    <h3>Online now</h3>${online.length ? `<table class="kv">${online.map(p => tr([p.cs, p.freq])).join('')}</table>`
    : '<p>Not known. Link EuroScope or pull VATSIM.</p>'}
    <p class="small">${esc(`${note}Source: ${SOURCE}.`)}</p>`);
}

export function fullScreen() {
  const doc = document;
  if (!doc.fullscreenEnabled || !doc.documentElement.requestFullscreen) return status('Full screen is not available here.', true);
  const done = doc.fullscreenElement ? doc.exitFullscreen() : doc.documentElement.requestFullscreen();
  done?.catch?.(() => status('Full screen is not available here.', true));
}
