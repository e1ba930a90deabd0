// The runway display in TWR CONFIG: a compass rose with the runways, the wind arrow and the
// head and cross wind of each runway end. Display only.
import { esc } from '../core/util.js';
import { state, rwyList } from '../core/state.js';
import { readKey, writeKey, RWY_FOLD_KEY } from '../core/storage.js';
import { MAPS } from '../regional/data/maps.js';
import { rwyRecip } from './rwyrecip.js';
import { wxNow } from './weather.js';

const R = 100;
const DESIG = /^\d{2}[LCR]?$/;

// The wind for the display: null, {calm}, or {dir (null when variable), spd, gust, text, vary}.
export function windOf(w) {
  if (!w) return null;
  if (w.text === 'CALM') return { calm: true, text: 'CALM', vary: '' };
  const m = /^(\d{3}|VRB)\/(\d+)(?:G(\d+))?(MPS)?$/.exec(w.text);
  if (!m) return null;
  const k = m[4] ? 1.944 : 1;
  return { dir: m[1] === 'VRB' ? null : Number(m[1]) % 360, spd: Math.round(Number(m[2]) * k),
    gust: m[3] ? Math.round(Number(m[3]) * k) : 0, text: w.text, vary: w.vary ?? '' };
}
export const windNow = () => windOf(wxNow().wind);

export function rwyPairs(icao = state.cfg.icao, cfg = state.cfg, list = rwyList()) {
  const pairs = [];
  for (const r of MAPS[icao]?.runways ?? []) {
    const [a, b] = r.name.split('/');
    pairs.push({ a, b, pts: [r.a, r.b] });
  }
  const have = new Set(pairs.flatMap(p => [p.a, p.b]));
  for (const x of [...list, cfg.arr, cfg.dep]) {
    const d = String(x ?? '').trim().toUpperCase();
    if (!DESIG.test(d) || have.has(d)) continue;
    const rec = rwyRecip(d);
    pairs.push({ a: d, b: rec });
    have.add(d);
    have.add(rec);
  }
  return pairs;
}

const at = (b, r) => [r * Math.sin((b * Math.PI) / 180), -r * Math.cos((b * Math.PI) / 180)];
const f = x => Math.round(x * 10) / 10;

// One end's head and cross wind cells: {head, cross, headRed, crossAmber}.
export function components(w, desig) {
  if (!w) return { head: '-', cross: '-' };
  if (w.calm) return { head: '0', cross: '0' };
  if (w.dir === null) return { head: 'VRB', cross: '≤' + (w.gust || w.spd) };
  const diff = ((w.dir - parseInt(desig, 10) * 10) * Math.PI) / 180;
  const of = spd => ({ h: Math.round(spd * Math.cos(diff)), c: Math.round(spd * Math.sin(diff)) });
  const headText = h => (h < 0 ? 'T' + -h : String(h));
  const crossText = c => (c === 0 ? '0' : Math.abs(c) + (c > 0 ? 'R' : 'L'));
  const s = of(w.spd);
  const g = w.gust ? of(w.gust) : null;
  return {
    head: headText(s.h) + (g ? '/' + headText(g.h) : ''),
    cross: crossText(s.c) + (g ? '/' + crossText(g.c) : ''),
    headRed: s.h < 0,
    crossAmber: Math.abs(g ? g.c : s.c) >= 15,
  };
}

function useOf(d) {
  const arr = String(state.cfg.arr ?? '').toUpperCase(), dep = String(state.cfg.dep ?? '').toUpperCase();
  if (d === arr && d === dep) return ['A/D', 'dep'];
  if (d === arr) return ['ARR', 'arr'];
  if (d === dep) return ['DEP', 'dep'];
  return ['', ''];
}

export function roseSVG(pairs, w) {
  const out = [];
  for (let b = 0; b < 360; b += 10) {
    const [x1, y1] = at(b, b % 30 ? R - 5 : R - 10), [x2, y2] = at(b, R);
    out.push(`<line class="tick" x1="${f(x1)}" y1="${f(y1)}" x2="${f(x2)}" y2="${f(y2)}"/>`);
  }
  out.push(`<circle class="ring" r="${R}"/><text class="north" x="0" y="${-R + 18}">N</text>`);
  const withPts = pairs.filter(p => p.pts);
  let centre = [0, 0], scale = 1;
  if (withPts.length) {
    const xs = withPts.flatMap(p => p.pts.map(q => q[0])), ys = withPts.flatMap(p => p.pts.map(q => q[1]));
    centre = [(Math.min(...xs) + Math.max(...xs)) / 2, (Math.min(...ys) + Math.max(...ys)) / 2];
    scale = 120 / Math.max(1, Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys));
  }
  for (const p of pairs) {
    const [A, B] = p.pts
      ? p.pts.map(q => [(q[0] - centre[0]) * scale, (q[1] - centre[1]) * scale])
      : [at((parseInt(p.b, 10) * 10) % 360, 58), at((parseInt(p.a, 10) * 10) % 360, 58)];
    const ua = useOf(p.a), ub = useOf(p.b);
    const hot = ua[0] || ub[0] ? ' hot' : '';
    out.push(`<line class="rwy${hot}" x1="${f(A[0])}" y1="${f(A[1])}" x2="${f(B[0])}" y2="${f(B[1])}"/>`
      + `<line class="cl" x1="${f(A[0])}" y1="${f(A[1])}" x2="${f(B[0])}" y2="${f(B[1])}"/>`);
    const len = Math.hypot(B[0] - A[0], B[1] - A[1]) || 1;
    const ux = (B[0] - A[0]) / len, uy = (B[1] - A[1]) / len;
    out.push(`<text class="end ${ua[1]}" x="${f(A[0] - ux * 11)}" y="${f(A[1] - uy * 11)}">${esc(p.a)}</text>`);
    out.push(`<text class="end ${ub[1]}" x="${f(B[0] + ux * 11)}" y="${f(B[1] + uy * 11)}">${esc(p.b)}</text>`);
  }
  if (w?.calm) out.push(`<text class="wtext" x="0" y="${R - 26}">CALM</text>`);
  else if (w && w.dir === null) out.push(`<text class="wtext" x="0" y="${R - 26}">VRB ${w.spd}</text>`);
  else if (w) {
    const [x1, y1] = at(w.dir, R - 12), [x2, y2] = at(w.dir, R - 42);
    const tip = at(w.dir, R - 50), c1 = at(w.dir - 9, R - 38), c2 = at(w.dir + 9, R - 38);
    out.push(`<line class="warrow" x1="${f(x1)}" y1="${f(y1)}" x2="${f(x2)}" y2="${f(y2)}"/>`
      + `<polygon class="whead" points="${[tip, c1, c2].map(q => `${f(q[0])},${f(q[1])}`).join(' ')}"/>`);
  }
  return `<svg class="rose" viewBox="-110 -110 220 220">${out.join('')}</svg>`;
}

// The table rows: one per runway end, the ends in use first.
export function windRows(pairs, w) {
  const ends = pairs.flatMap(p => [p.a, p.b]);
  const inUse = ends.filter(d => useOf(d)[0]);
  return [...inUse, ...ends.filter(d => !inUse.includes(d))].map(d => ({ d, use: useOf(d), ...components(w, d) }));
}

export function windTip(w) {
  if (!w) return 'Wind: not found yet';
  return `Wind ${w.text}${w.vary ? `, varying ${w.vary.replace('V', ' to ')}` : ''}. Components use the runway number as its heading: approximate.`;
}

// What the rose and the table were last drawn from (their body, the runways, the wind, the
// runways in use): the same inputs draw the same markup, so it is not made again.
let drawnRose = null;

export function rwyPanel() {
  if (typeof document === 'undefined') return;
  const body = document.getElementById('rwyPanel');
  const sec = document.getElementById('twrcfg');
  if (!body || !sec) return;
  const w = windNow();
  const { alt } = wxNow();
  const head = document.getElementById('cfgwx');
  const headText = `${w?.text ?? '-'} >${alt ? alt.replace('.', '') : '-'}<`;
  if (head && head.textContent !== headText) head.textContent = headText;
  if (!sec.querySelector('.fold')) {
    sec.querySelector('header').insertAdjacentHTML('beforeend', '<button class="fold" title="Show or hide the runway display">▾</button>');
    sec.querySelector('.fold').addEventListener('click', () => {
      const folded = !sec.classList.contains('folded');
      writeKey(RWY_FOLD_KEY, folded ? '1' : '0');
      sec.classList.toggle('folded', folded);
    });
    sec.classList.toggle('folded', readKey(RWY_FOLD_KEY) === '1');
  }
  const pairs = rwyPairs();
  const from = JSON.stringify([pairs, w, state.cfg.arr, state.cfg.dep], (k, v) => (typeof v === 'number' && !Number.isFinite(v) ? String(v) : v));
  if (drawnRose?.body !== body || drawnRose.from !== from || !body.firstChild) {
    const rows = windRows(pairs, w).map(r => `<tr><td class="${r.use[1]}">${esc(r.d)}${r.use[0] ? ` <small>${r.use[0]}</small>` : ''}</td>`
      + `<td class="${r.headRed ? 'red' : ''}">${esc(r.head)}</td><td class="${r.crossAmber ? 'amber' : ''}">${esc(r.cross)}</td></tr>`).join('');
    const table = `<table class="wtab"><tr><th>RWY</th><th>HEAD</th><th>CROSS</th></tr>${rows || '<tr><td colspan="3">No runways in SETUP</td></tr>'}</table>`;
    const html = `<div class="rosebox">${roseSVG(pairs, w)}${table}</div>`;
    if (drawnRose?.html !== html || drawnRose.body !== body || !body.firstChild) body.innerHTML = html;
    drawnRose = { body, from, html };
  }
  const tip = windTip(w);
  if (sec.title !== tip) sec.title = tip;
}
