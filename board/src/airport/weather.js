// The airport's weather for the top band: the record of what was read from the network ATIS
// and the METARs, which source wins, and the ALT, ATIS, WIND and RVR cells. Memory only.
import { esc } from '../core/util.js';
import { state, save } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { idle, render } from '../core/pipeline.js';
import { SETTINGS } from '../core/settings.js';
import { windFrom, altFrom, rvrFrom, visSM, wxCat, rvrFt, visOpsOf } from './wxread.js';
import { vatis, vatisApply, vatisNow, vatisLetter, vatisMetar, vatisAlt } from './vatis.js';
import { showOps } from './ops.js';
import { rwyPanel } from './rwydisplay.js';

export const ATIS_FRESH_MS = 10 * 60 * 1000;
const METAR_MS = 8000;

function blank(icao) {
  return { icao, atis: '', atisWind: null, atisAt: 0, metar: '', metarWind: null, metarAt: 0, cats: {}, rvr: {}, vis: null };
}
export const wx = blank('');

export function resetWx(icao) {
  Object.assign(wx, blank(icao));
}

const fields = icao => (icao === 'CYWG' ? ['CYWG', 'CYAV'] : [icao]);
const isMetar = t => /^ [A-Z]{4} \d{6}Z/.test(t);

// Takes one METAR text (" " + the body) for a field of the airport.
export function takeMetar(field, text, now = hooks.pageNow()) {
  const icao = state.cfg.icao;
  const held = !!vatisMetar(vatisNow(icao));
  if (!(held && field === icao)) wx.cats[field] = isMetar(text) ? wxCat(text) : '';
  if (field !== icao || held) return;
  wx.rvr = rvrFrom(text);
  wx.vis = visSM(text);
  const alt = altFrom(text);
  if (alt) {
    wx.metar = alt;
    wx.metarWind = windFrom(text);
    wx.metarAt = now;
  }
}

// Reads the METARs of the airport (and St. Andrews at Winnipeg); failures change nothing.
export async function fetchAlt() {
  const icao = state.cfg.icao;
  if (wx.icao !== icao) {
    resetWx(icao);
    vatisApply();
  }
  if (!/^[A-Z]{4}$/.test(icao) || !SETTINGS.METAR_URL) return showAlt();
  const base = SETTINGS.METAR_URL.replace(/\/+$/, '');
  await Promise.all(fields(icao).map(async field => {
    try {
      const res = await hooks.pageFetch(`${base}/${field}`, { cache: 'no-store', signal: AbortSignal.timeout(METAR_MS) });
      if (!res.ok) return;
      const text = ' ' + (await res.text()).trim();
      if (state.cfg.icao !== icao) return;
      takeMetar(field, text);
    } catch {
      // The last values stay.
    }
  }));
  if (state.cfg.icao === icao) showAlt();
}

// The network ATIS of the airport from a VATSIM data feed.
export function atisFrom(feed, now = hooks.pageNow()) {
  const icao = state.cfg.icao;
  const list = (Array.isArray(feed?.atis) ? feed.atis : []).filter(a => typeof a?.callsign === 'string'
    && a.callsign.toUpperCase().startsWith(icao + '_'));
  const letters = { C: '', D: '', A: '' };
  for (const a of list) {
    const code = typeof a.atis_code === 'string' ? a.atis_code : '';
    const cs = a.callsign.toUpperCase();
    const kind = cs.includes('_D_') ? 'D' : cs.includes('_A_') ? 'A' : 'C';
    if (code && !letters[kind]) letters[kind] = code;
  }
  const letter = (letters.C || letters.D || letters.A).toUpperCase().slice(0, 1);
  if (letter && !vatisLetter(vatisNow(icao))) setAtisLetter(letter);
  const withText = list.find(a => Array.isArray(a.text_atis) && a.text_atis.some(l => typeof l === 'string' && l.trim()));
  if (!withText) return;
  const text = withText.text_atis.filter(l => typeof l === 'string').join(' ');
  const alt = altFrom(text, true);
  if (!alt) return;
  wx.atis = alt;
  wx.atisWind = windFrom(text, true);
  wx.atisAt = now;
  showAlt();
}

const hm = t => new Date(t).toISOString().slice(11, 16);

// The altimeter and wind to show, and where each came from.
export function wxNow(now = hooks.pageNow()) {
  const icao = state.cfg.icao;
  const v = vatisNow(icao);
  const letter = vatisLetter(v);
  const vm = vatisMetar(v);
  const vAlt = vatisAlt(v) || (vm ? altFrom(vm) : '');
  const vWind = vm ? windFrom(vm) : null;
  const fresh = wx.atis && now - wx.atisAt < ATIS_FRESH_MS;
  const vatisFrom = `vATIS (${icao} ATIS${letter ? ' ' + letter : ''})`;
  const metarFrom = `the ${icao} METAR, ${hm(wx.metarAt)}Z`;
  let alt = '', altSrc = '', wind = null, windSrc = '';
  if (vAlt) [alt, altSrc] = [vAlt, vatisFrom];
  else if (fresh) [alt, altSrc] = [wx.atis, `the ${icao} ATIS`];
  else if (wx.metar) [alt, altSrc] = [wx.metar, metarFrom];
  if (vWind) [wind, windSrc] = [vWind, vatisFrom];
  else if (fresh && wx.atisWind) [wind, windSrc] = [wx.atisWind, `the ${icao} ATIS`];
  else if (wx.metarWind) [wind, windSrc] = [wx.metarWind, metarFrom];
  return { alt, altFrom: altSrc, wind, windFrom: windSrc };
}

export function rwysInUse() {
  const list = [];
  for (const r of [state.cfg.arr, state.cfg.dep]) {
    const u = String(r ?? '').trim().toUpperCase();
    if (u && !list.includes(u)) list.push(u);
  }
  return list.slice(0, 3);
}

export const visOps = () => visOpsOf(wx.rvr, wx.vis, rwysInUse());

// The board's ATIS letter: saved; redrawn when idle, else only its cell changes.
export function setAtisLetter(letter) {
  if (state.cfg.atis === letter) return;
  state.cfg.atis = letter;
  save();
  if (idle()) render();
  else {
    const e = el('atis');
    if (e) e.textContent = letter || '-';
  }
}

const el = id => (typeof document === 'undefined' ? null : document.getElementById(id));
function setCell(id, text, tip) {
  const e = el(id);
  if (!e) return;
  if (e.textContent !== text) e.textContent = text;
  if (e.title !== tip) e.title = tip;
}

export function atisTip() {
  if (!vatis.up) return 'vATIS: not linked (red). The ATIS letter comes from the VATSIM feed. Start vATIS on this PC to link it';
  const letter = vatisLetter(vatisNow());
  if (letter) return `vATIS: linked (green). ATIS letter ${letter} from vATIS`;
  return `vATIS: linked (green), but its ${state.cfg.icao} ATIS is not on the network. The ATIS letter comes from the VATSIM feed`;
}

let drawnRvr = '';

export function showRvr() {
  const e = el('rvr');
  if (!e) return;
  const rwys = rwysInUse();
  const rows = (rwys.length ? rwys : ['']).map(r => {
    const v = r && Object.hasOwn(wx.rvr, r) ? wx.rvr[r] : '';
    return `<span class="rvrrow"><b>${esc(r)}</b><i>${esc(r ? v || '----' : '')}</i><i></i><i></i></span>`;
  }).join('');
  if (drawnRvr !== rows || !e.firstChild) {
    e.innerHTML = rows;
    drawnRvr = rows;
  }
  const any = rwys.some(r => Object.hasOwn(wx.rvr, r));
  e.closest('.tb')?.classList.toggle('hot', any);
  const lines = rwys.length ? rwys.map(r => {
    const v = Object.hasOwn(wx.rvr, r) ? wx.rvr[r] : '';
    if (!v) return `Runway ${r}: no RVR reported`;
    return `Runway ${r}: RVR ${v}${/\dM$/.test(v) ? '' : ' FT'}`;
  }) : ['No runways in use'];
  const tip = lines.join('\n') + '\n(from the METAR; follows the ARR and DEP runways)';
  const box = e.closest('.tb');
  if (box && box.title !== tip) box.title = tip;
}

// Draws ALT, ATIS and WIND, then the airport status panel and the runway display.
export function showAlt() {
  const w = wxNow();
  setCell('alt', w.alt || '-', w.alt ? `Altimeter from ${w.altFrom}` : 'Altimeter: not found yet');
  const vary = w.wind?.vary ? `, varying ${w.wind.vary.replace('V', ' to ')}` : '';
  setCell('wind', w.wind?.text || '-', w.wind ? `Wind from ${w.windFrom}${vary}` : 'Wind: not found yet');
  const dot = el('vatisDot');
  dot?.classList.toggle('on', vatis.up);
  const atisBox = el('tb-atis');
  const tip = atisTip();
  if (atisBox && atisBox.title !== tip) atisBox.title = tip;
  showOps();
  rwyPanel();
}

export { rvrFt };
