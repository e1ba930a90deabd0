// The PDC DEPARTURES bay: ISSUE, CANCEL, TXT, LG / SM and the CANCEL PDC row.
import { hooks } from '../core/hooks.js';
import { state } from '../core/state.js';
import { commit, render } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { dialog } from '../core/dialog.js';
import { esc, setIf } from '../core/util.js';
import { readKey, writeKey, PDC_TEXT_KEY, PDC_AUTO_KEY, PDC_SIZE_KEY } from '../core/storage.js';
import { randomSquawk } from '../regional/squawk.js';
import { es } from '../link/client.js';
import { canMove, viewOnly } from '../live/positions.js';
import { PDC_DEFAULT, PDC_MAX, pdcCode, pdcTarget, pdcStripAlias, pdcFilled, pdcCheck, validSquawk } from './pdc.js';

const LOAD_MS = 4000;

export const pdcText = () => readKey(PDC_TEXT_KEY) ?? PDC_DEFAULT;
const pdcAuto = () => readKey(PDC_AUTO_KEY) !== 'off';

// Loads the message into EuroScope's .pdc alias with the aircraft selected; true when it took it.
export async function pdcLoad(strip, text) {
  if (!es.up || !hooks.esLinked(strip) || viewOnly()) return false;
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), LOAD_MS);
  try {
    const res = await hooks.pageFetch('/cmd', {
      method: 'POST', cache: 'no-store', signal: ctl.signal,
      headers: { 'X-Bridge-Token': hooks.linkToken(), 'Content-Type': 'text/plain' },
      body: `${strip.fp?.callsign || strip.d.cs}\npdc\n${text}`,
    });
    return res.ok;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

async function copy(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const t = document.createElement('textarea');
    t.value = text;
    document.body.appendChild(t);
    t.select();
    let ok = false;
    try {
      ok = document.execCommand('copy');
    } catch {}
    t.remove();
    return ok;
  }
}

export async function pdcIssue() {
  const t = pdcTarget(false, state.strips);
  if (!t) return status('PDC: no strip waiting in PDC DEPARTURES. Drag one in from GEN-CL.', true);
  if (!canMove(t)) return;
  const cs = t.d.cs;
  if (!validSquawk(t.d.ssr)) {
    const sq = randomSquawk();
    if (!sq) return status(`PDC: ${cs} has no squawk and none is free in the range in SETUP.`, true);
    commit(() => { t.d.ssr = sq; });
  }
  const code = pdcCode(t);
  if (!code) return status(`PDC: ${cs} needs a squawk and a callsign first.`, true);
  const now = new Date(hooks.pageNow());
  const text = pdcText();
  const alias = pdcStripAlias(t, code, text, now);
  if (alias.length > PDC_MAX) {
    return status(`PDC: the message for ${cs} is ${alias.length} characters and EuroScope takes ${PDC_MAX}. Shorten it in TXT.`, true);
  }
  commit(() => {
    t.d.pdc = code;
    t.fl.cl = true;
    t.fl.mark = false;
  });
  const linked = es.up;
  if (await pdcLoad(t, alias)) {
    // Inside the desktop window it types .pdc and says how that went.
    if (pdcAuto() && (await hooks.desktopPdc(code, cs)) !== 'none') return;
    return status(`PDC ${code} for ${cs} is ready: in EuroScope type .pdc and press Enter to send it.`);
  }
  const copied = await copy(pdcFilled(t, code, text, now, state.cfg.icao));
  status(`PDC ${code} for ${cs}. ` + (copied ? 'The message is copied: paste it in EuroScope\'s command line (Ctrl+V) and press Enter.'
    : `Could not copy the message. Send PDC number ${code} to ${cs} yourself.`) + (linked ? ' (Update the plugin to send it from here.)' : ''));
}

export function pdcCancel() {
  const t = pdcTarget(true, state.strips);
  if (!t) return status('PDC: no strip with a PDC in PDC DEPARTURES.', true);
  if (!canMove(t)) return;
  const code = t.d.pdc;
  commit(() => {
    t.d.pdc = '';
    t.fl.cl = false;
  });
  status(`PDC ${code} for ${t.d.cs} cancelled on the board. Tell the pilot.`);
}

export function pdcSetup() {
  const d = dialog(`<div class="pdcset"><h3>PDC message</h3><p>Your .pdc text. $1 is the PDC code; $aircraft, $squawk, $sid and the `
    + 'other $words are filled in by EuroScope. TIME ISSUED gets the time you press ISSUE.</p>'
    + `<textarea id="pdc-text" rows="7" spellcheck="false">${esc(pdcText())}</textarea>`
    + `<label class="chk"><input type="checkbox" id="pdc-auto"${pdcAuto() ? ' checked' : ''}> Send it right away (Zentor-SIM types .pdc `
    + 'and Enter in EuroScope)</label><button type="button" class="hb" id="pdc-default">DEFAULT TEXT</button></div>', dlgEl => {
    const r = pdcCheck(dlgEl.querySelector('#pdc-text').value);
    if (r.why) {
      status(r.why, true);
      return false;
    }
    writeKey(PDC_TEXT_KEY, r.text);
    writeKey(PDC_AUTO_KEY, dlgEl.querySelector('#pdc-auto').checked ? 'on' : 'off');
    status('PDC message saved on this computer.');
    return true;
  }, 'SAVE');
  d.querySelector('#pdc-default').addEventListener('click', () => { d.querySelector('#pdc-text').value = PDC_DEFAULT; });
  return d;
}

// The size as last pressed on this page, for when storage cannot be read.
let size = 'sm';
export function pdcSize(v) {
  size = v === 'lg' ? 'lg' : 'sm';
  writeKey(PDC_SIZE_KEY, size);
  render();
}

export function showPdc() {
  const bay = document.getElementById('bay-pdc');
  if (!bay) return;
  const stored = readKey(PDC_SIZE_KEY);
  const lg = (stored === null ? size : stored) === 'lg';
  bay.classList.toggle('small', !lg);
  bay.querySelector('[data-btn="lg"]')?.classList.toggle('on', lg);
  bay.querySelector('[data-btn="sm"]')?.classList.toggle('on', !lg);
  const row = bay.querySelector('.pdcrow');
  if (!row) return;
  const t = pdcTarget(true, state.strips);
  setIf(row, 'hidden', !t);
  const btn = row.querySelector('[data-btn="cancelpdc"]');
  let code = row.querySelector('.pdccode');
  if (!code) {
    code = document.createElement('span');
    code.className = 'pdccode';
    btn.after(code);
  }
  setIf(code, 'textContent', t ? t.d.pdc : '');
  setIf(btn, 'title', t ? 'Cancel the PDC for ' + t.d.cs : '');
}
