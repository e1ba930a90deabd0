// The vATIS link: this PC's vATIS over its local WebSocket gives the airport's ATIS letter,
// METAR and altimeter the moment they change. Kept trying for as long as the page is open.
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { rvrFrom, visSM, wxCat } from './wxread.js';
import { wx, setAtisLetter, showAlt } from './weather.js';

export const VATIS_URL = 'ws://127.0.0.1:49082/';
const RETRY_MS = 5000, RETRY_MAX = 60000;
const ON_NETWORK = ['Connected', 'Observer'];
const TYPE_ORDER = ['Combined', 'Departure', 'Arrival'];

export const vatis = { ws: null, up: false, timer: null, tries: 0, st: {} };

const isText = x => typeof x === 'string';

// This airport's ATIS in vATIS while linked: combined, then departure, then arrival.
export function vatisNow(icao = state.cfg.icao) {
  if (!vatis.up) return null;
  const rank = v => {
    const i = TYPE_ORDER.indexOf(v.atisType);
    return i < 0 ? TYPE_ORDER.length : i;
  };
  const here = Object.values(vatis.st).filter(v => isText(v.station) && v.station.toUpperCase() === icao
    && ON_NETWORK.includes(v.networkConnectionStatus));
  return here.sort((a, b) => rank(a) - rank(b))[0] ?? null;
}

export function vatisLetter(v) {
  return isText(v?.atisLetter) ? (v.atisLetter.toUpperCase().match(/[A-Z]/)?.[0] ?? '') : '';
}

export const vatisMetar = v => (isText(v?.metar) && v.metar.trim() ? ' ' + v.metar.trim() : '');

// "A2998" gives "29.98", "Q1013" gives "Q1013"; else "".
export function vatisAlt(v) {
  const a = isText(v?.altimeter) ? v.altimeter.trim().toUpperCase() : '';
  const m = /^([AQ])(\d{4})$/.exec(a);
  if (!m) return '';
  return m[1] === 'A' ? `${m[2].slice(0, 2)}.${m[2].slice(2)}` : 'Q' + m[2];
}

export function vatisApply() {
  const v = vatisNow();
  if (v) {
    const letter = vatisLetter(v);
    if (letter) setAtisLetter(letter);
    const metar = vatisMetar(v);
    if (metar) {
      wx.rvr = rvrFrom(metar);
      wx.vis = visSM(metar);
      wx.cats[state.cfg.icao] = wxCat(metar);
    }
  }
  showAlt();
}

export function vatisLater() {
  clearTimeout(vatis.timer);
  const wait = Math.min(RETRY_MS * 2 ** vatis.tries, RETRY_MAX);
  vatis.tries += 1;
  vatis.timer = hooks.pageLater(vatisConnect, wait);
  return wait;
}

export function vatisConnect(url = VATIS_URL) {
  if (vatis.ws) return;
  let ws;
  try {
    ws = new WebSocket(url);
  } catch {
    vatisLater();
    return;
  }
  vatis.ws = ws;
  let opened = false;
  ws.onopen = () => {
    opened = true;
    vatis.up = true;
    vatis.tries = 0;
    vatis.st = {};
    try {
      ws.send(JSON.stringify({ type: 'getAtis' }));
    } catch {}
    showAlt();
  };
  ws.onmessage = e => {
    let m;
    try {
      m = JSON.parse(typeof e.data === 'string' ? e.data : '');
    } catch {
      return;
    }
    const v = m?.value;
    if (m?.type !== 'atis' || !v || typeof v !== 'object' || Array.isArray(v) || !isText(v.id)) return;
    vatis.st[v.id] = v;
    vatisApply();
  };
  ws.onclose = () => {
    vatis.ws = null;
    vatis.up = false;
    vatis.st = {};
    if (opened) vatisApply();
    else showAlt();
    vatisLater();
  };
  ws.onerror = () => {};
}
