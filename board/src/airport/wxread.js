// Readers of weather text: wind, altimeter, RVR, visibility and flight category from a METAR
// or an ATIS. Each works on the text made upper case; none of them touches the board.

const upper = t => ' ' + String(t ?? '').toUpperCase() + ' ';
// A METAR without its remarks.
const body = t => upper(t).split(' RMK ')[0] + ' ';

const METAR_WIND = /\s(\d{3}|VRB)(\d{2,3})(?:G(\d{2,3}))?(KT|MPS)(?:\s+(\d{3}V\d{3}))?(?=\s|=|$)/;
const ATIS_CALM = /\bWINDS?\s+CALM\b|\bWINDS\s+ARE\s+CALM\b/;
const ATIS_WIND = /\bWINDS?\s+(\d{3}|VARIABLE|VRB)\s*(?:DEGREES\s*)?(?:AT|\/)\s*(\d{1,3})(?:\s*(?:KNOTS?|KTS?))?(?:\s*,?\s*(?:GUSTS?|GUSTING|GUSTING TO|G)\s*(?:TO\s*)?(\d{1,3}))?/;

function windText(dir, spd, gust, mps) {
  const s = Number(spd);
  if (dir === '000' && s === 0) return 'CALM';
  return `${dir}/${String(s).padStart(2, '0')}${gust ? 'G' + Number(gust) : ''}${mps ? 'MPS' : ''}`;
}

// {text, vary} or null.
export function windFrom(text, atis = false) {
  const t = upper(text);
  const m = METAR_WIND.exec(t);
  if (m) return { text: windText(m[1], m[2], m[3], m[4] === 'MPS'), vary: m[5] ?? '' };
  if (!atis) return null;
  if (ATIS_CALM.test(t)) return { text: 'CALM', vary: '' };
  const a = ATIS_WIND.exec(t);
  if (!a) return null;
  const dir = a[1] === 'VARIABLE' ? 'VRB' : a[1];
  return { text: windText(dir, a[2], a[3], false), vary: '' };
}

const ATIS_ALT = /\b(?:ALTIMETER|ALTM|ALSTG|ALT)\s*:?\s*A?(\d{2})\.?(\d{2})\b/;
const ATIS_QNH = /\bQNH\s*:?\s*(\d{3,4})\b/;
const METAR_A = /\sA(\d{2})(\d{2})(?=\s|=|$)/;
const METAR_Q = /\sQ(\d{4})(?=\s|=|$)/;

// "29.98", "Q1013" or "".
export function altFrom(text, atis = false) {
  const t = upper(text);
  let m;
  if (atis && (m = ATIS_ALT.exec(t))) return `${m[1]}.${m[2]}`;
  if (atis && (m = ATIS_QNH.exec(t))) return 'Q' + m[1];
  if ((m = METAR_A.exec(t))) return `${m[1]}.${m[2]}`;
  if ((m = METAR_Q.exec(t))) return 'Q' + m[1];
  return '';
}

const RVR = /\sR(\d{2}[LCR]?)\/([PM]?\d{4})(?:V([PM]?\d{4}))?(FT)?(?:\/?[UDN])?(?=\s|$)/g;

// Runway -> RVR text ("1000V2000", "0550M").
export function rvrFrom(metar) {
  const out = {};
  for (const m of body(metar).matchAll(RVR)) out[m[1]] = m[2] + (m[3] ? 'V' + m[3] : '') + (m[4] ? '' : 'M');
  return out;
}

// An RVR text in feet, the lowest when it varies; null for none.
export function rvrFt(value) {
  const t = String(value ?? '');
  const metres = /\dM$/.test(t);
  let low = null;
  for (const m of t.matchAll(/([PM]?)(\d{4})/g)) {
    const ft = (Number(m[2]) - (m[1] === 'M' ? 1 : 0)) * (metres ? 3.281 : 1);
    if (low === null || ft < low) low = ft;
  }
  return low;
}

// A "P" (more than) before the miles is read as the number itself: "P6SM" is at least 6.
const VIS_SM = /\s(?:(\d{1,2})\s)?([MP]?)(\d{1,2})(?:\/(\d{1,2}))?SM(?=\s)/;
const VIS_M = /Z\s+(?:AUTO\s+)?\S+\s+(?:\d{3}V\d{3}\s+)?(\d{4})(?:NDV)?\s/;

// The prevailing visibility in statute miles, or null.
export function visSM(metar) {
  const t = body(metar);
  if (/\sCAVOK\s/.test(t)) return 10;
  const m = VIS_SM.exec(t);
  if (m) {
    const part = m[4] ? Number(m[3]) / Number(m[4]) : Number(m[3]);
    if (m[4] && Number(m[4]) === 0) return null;
    return (m[1] ? Number(m[1]) : 0) + part - (m[2] === 'M' ? 0.01 : 0);
  }
  const k = VIS_M.exec(t);
  return k ? Number(k[1]) / 1609 : null;
}

// The lowest broken, overcast or vertical visibility layer in feet, or null.
export function ceilingFt(metar) {
  let low = null;
  for (const m of body(metar).matchAll(/\s(?:BKN|OVC|VV)(\d{3})(?=[A-Z/]*\s)/g)) {
    const ft = Number(m[1]) * 100;
    if (low === null || ft < low) low = ft;
  }
  return low;
}

// "VFR", "IFR" or "".
export function wxCat(metar) {
  if (/\sCAVOK\s/.test(body(metar))) return 'VFR';
  const vis = visSM(metar), ceil = ceilingFt(metar);
  if (vis === null && ceil === null) return '';
  if ((vis !== null && vis < 3) || (ceil !== null && ceil < 1000)) return 'IFR';
  return 'VFR';
}

const twoDecimals = x => String(Number(x.toFixed(2)));

// Reduced and low visibility operations for the runways in use: {level, why}.
export function visOpsOf(rvr, vis, rwys) {
  const inUse = [...new Set(rwys.map(r => String(r ?? '').trim().toUpperCase()).filter(Boolean))];
  let low = null;
  for (const r of inUse) {
    const ft = rvr && Object.hasOwn(rvr, r) ? rvrFt(rvr[r]) : null;
    if (ft !== null && (low === null || ft < low.ft)) low = { ft, rwy: r };
  }
  if (low) {
    const level = low.ft < 1200 ? 'LVOP' : low.ft < 2600 ? 'RVOP' : '';
    return { level, why: `RVR ${Math.round(low.ft)} FT on runway ${low.rwy}` };
  }
  if (vis !== null && vis !== undefined) {
    const level = vis < 0.25 ? 'LVOP' : vis < 0.5 ? 'RVOP' : '';
    return { level, why: `visibility ${twoDecimals(vis)} SM (no RVR reported)` };
  }
  return { level: '', why: '' };
}
