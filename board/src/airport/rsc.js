// Runway surface condition: a code for each third of each runway, kept from the lower
// numbered threshold; the RSC box in the top band and the editor dialog.
import { esc } from '../core/util.js';
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { commitLocal } from '../core/pipeline.js';
import { dialog } from '../core/dialog.js';
import { MAPS } from '../regional/data/maps.js';
import { rwyAuthority, rwyRefuse } from '../live/runways.js';
import { rscPhys, rwyRecip } from './rwyrecip.js';
import { rwysInUse } from './weather.js';
import { mapSVGFor } from './rscdraw.js';

export { rwyRecip, rscPhys };

const CODE = /^[1-6]$/;
const THIRDS = ['TOUCHDOWN', 'MID', 'ROLLOUT'];
const WHAT = 'runway surface condition';

// The three codes seen in the direction of the runway; invalid codes empty.
export function rscView(rwy, rsc = state.cfg.ops.rsc) {
  const { phys, fromLow } = rscPhys(rwy);
  const stored = Array.isArray(rsc?.[phys]) ? rsc[phys] : [];
  const codes = [0, 1, 2].map(i => (CODE.test(String(stored[i] ?? '')) ? String(stored[i]) : ''));
  return fromLow ? codes : codes.reverse();
}

// Stores codes given in the direction of `rwy`; all empty removes the runway.
export function rscStore(rwy, codes, rsc) {
  const { phys, fromLow } = rscPhys(rwy);
  const low = fromLow ? [...codes] : [...codes].reverse();
  const next = { ...rsc };
  if (low.every(c => !c)) delete next[phys];
  else next[phys] = low.map(c => (CODE.test(c) ? c : ''));
  return next;
}

const codesText = codes => codes.map(c => c || '-').join('/');

export function rscTip(rwys = rwysInUse()) {
  const lines = rwys.length ? rwys.map(r => {
    const v = rscView(r);
    return `Runway ${r}: ` + (v.some(Boolean) ? `${codesText(v)} (touchdown / mid / rollout)` : 'not set');
  }) : ['No runways in use'];
  return lines.join('\n') + '\nClick a runway\'s boxes to set the code for each third';
}

let drawn = '';
let wired = false;

export function showRsc() {
  if (typeof document === 'undefined') return;
  const e = document.getElementById('rsc');
  if (!e) return;
  const rwys = rwysInUse();
  const rows = (rwys.length ? rwys : ['']).map(r => {
    const v = r ? rscView(r) : ['', '', ''];
    return `<span class="rscrow"${r ? ` data-rsc="${esc(r)}"` : ''}><b>${esc(r)}</b>`
      + v.map(c => `<i class="rc${c}">${esc(c)}</i>`).join('') + '</span>';
  }).join('');
  if (rows !== drawn || !e.firstChild) {
    e.innerHTML = rows;
    drawn = rows;
  }
  const box = e.closest('.tb');
  const tip = rscTip(rwys);
  if (box) {
    if (box.title !== tip) box.title = tip;
    box.classList.toggle('locked', !rwyAuthority());
  }
  if (!wired && box) {
    wired = true;
    box.addEventListener('click', ev => {
      const row = ev.target.closest('[data-rsc]');
      if (row) openRscMap(row.dataset.rsc);
    });
  }
}

function thirdsSVG(start, end, codes, sel, turn = 0) {
  return [0, 1, 2].map(i => {
    const a = i / 3 + 0.012, b = (i + 1) / 3 - 0.012, m = (a + b) / 2;
    const p = t => [start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t];
    const [x1, y1] = p(a), [x2, y2] = p(b), [mx, my] = p(m);
    const on = i === sel ? ' on' : '';
    return `<g class="third${on}" data-third="${i}"><line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"/>`
      + `<circle cx="${mx}" cy="${my}" r="13" class="rc${codes[i]}"/><text x="${mx}" y="${my}" transform="rotate(${-turn} ${mx} ${my})">${esc(codes[i] || '?')}</text></g>`;
  }).join('');
}

function drawing(rwy, codes, sel) {
  const { phys } = rscPhys(rwy);
  const map = MAPS[state.cfg.icao];
  const r = map?.runways.find(x => x.name === phys || x.name === phys.split('/').reverse().join('/'));
  if (map && r) {
    const start = r.ends[0] === rwy ? r.a : r.b, end = r.ends[0] === rwy ? r.b : r.a;
    return mapSVGFor(map, r.name, rwy, thirdsSVG(start, end, codes, sel, map.turn ?? 0));
  }
  const rec = rwyRecip(rwy) || '';
  return `<svg class="rscsvg" viewBox="0 0 600 200"><line class="rwy on" x1="60" y1="100" x2="540" y2="100"/>`
    + `<text class="rend on" x="30" y="100">${esc(rwy)}</text><text class="rend" x="570" y="100">${esc(rec)}</text>`
    + thirdsSVG([60, 100], [540, 100], codes, sel) + '</svg>';
}

export function openRscMap(rwy) {
  if (!rwyAuthority()) return rwyRefuse(WHAT);
  const codes = rscView(rwy);
  let sel = codes.findIndex(c => !c);
  if (sel < 0) sel = 0;
  const rec = rwyRecip(rwy) || rwy;
  const keysHTML = () => [0, 1, 2].map(i => `<div class="rsck${i === sel ? ' on' : ''}"><button type="button" class="rsclabel" data-sel="${i}">`
    + `${i + 1}. ${THIRDS[i]} THIRD</button>${['6', '5', '4', '3', '2', '1'].map(c =>
    `<button type="button" class="rsccode rc${c}${codes[i] === c ? ' cur' : ''}" data-code="${c}" data-for="${i}">${c}</button>`).join('')}</div>`).join('')
    + '<button type="button" class="hkey" data-clear="1">CLEAR ALL</button>'
    + `<p class="hnow">Runway ${esc(rwy)}: ${esc(codesText(codes))}, in the direction of landing / take-off on ${esc(rwy)}. `
    + `Runway ${esc(rec)} shows the same thirds in reverse. Simplified drawing, not for navigation.</p>`;
  const paint = d => {
    d.querySelector('.rscdraw').innerHTML = drawing(rwy, codes, sel);
    d.querySelector('.rsckeys').innerHTML = keysHTML();
  };
  const d = dialog(`<div class="hmap-title">RWY ${esc(rwy)} · RUNWAY SURFACE CONDITION</div><div class="rscdraw"></div>`
    + '<div class="rsckeys"></div>', () => {
    if (!rwyAuthority()) {
      rwyRefuse(WHAT);
      return false;
    }
    commitLocal(() => { state.cfg.ops.rsc = rscStore(rwy, codes, state.cfg.ops.rsc); }, false);
    hooks.shareCfg(['ops']);
  }, 'SET');
  paint(d);
  d.querySelector('.dlg-body').addEventListener('click', e => {
    const t = e.target.closest('[data-third], [data-sel], [data-code], [data-clear]');
    if (!t) return;
    if (t.dataset.clear) {
      codes.fill('');
      sel = 0;
    } else if (t.dataset.code) {
      const i = Number(t.dataset.for);
      codes[i] = codes[i] === t.dataset.code ? '' : t.dataset.code;
      sel = codes[i] && i < 2 ? i + 1 : i;
    } else sel = Number(t.dataset.third ?? t.dataset.sel);
    paint(d);
  });
  return d;
}

