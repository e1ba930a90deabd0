// The hold-short map: a drawing of the airport to pick the point a strip holds short of, the
// runway it is on, a CAT II line or an intersection departure.
import { esc, up } from '../core/util.js';
import { state, find, rwyList } from '../core/state.js';
import { commit } from '../core/pipeline.js';
import { dialog, closeDialog } from '../core/dialog.js';
import { fitProc } from '../regional/sources.js';
import { MAPS } from '../regional/data/maps.js';
import { hsSay, hsOn } from './runway.js';
import { mapIntxns, feetText, feetTip } from './intxns.js';
import { wakeAtIntxn } from './wake.js';

const pts = list => list.map(p => p.join(',')).join(' ');
const lowerFirst = t => (t ? t[0].toLowerCase() + t.slice(1) : t);
const nowLine = hs => `Now: ${hs ? esc(lowerFirst(hsSay(hs))) : 'none'}.`;

// The view box of a drawing turned `turn` degrees clockwise about its centre.
export function turnedView(map) {
  const [x, y, w, h] = map.view;
  const cx = x + w / 2, cy = y + h / 2;
  const sideways = (map.turn ?? 0) % 180 !== 0;
  const [vw, vh] = sideways ? [h, w] : [w, h];
  return { cx, cy, box: [cx - vw / 2, cy - vh / 2, vw, vh].join(' ') };
}

function label(x, y, text, cls, data, turn) {
  return `<g class="${cls}"${data}><rect x="${x - 9}" y="${y - 9}" width="18" height="18" rx="4"/>`
    + `<text x="${x}" y="${y}" transform="rotate(${-turn} ${x} ${y})">${esc(text)}</text></g>`;
}

export function mapSVG(map, s) {
  const turn = map.turn ?? 0;
  const { cx, cy, box } = turnedView(map);
  const hs = s.d.hs;
  const ix = up(s.d.intxn).trim();
  const out = [];
  for (const a of map.aprons) {
    out.push(`<polygon class="apron" points="${pts(a.pts)}"/>`);
    if (a.label) out.push(`<text class="alabel" x="${a.at[0]}" y="${a.at[1]}" transform="rotate(${-turn} ${a.at[0]} ${a.at[1]})">${esc(a.label)}</text>`);
  }
  for (const t of map.taxiways) {
    const on = hs === t.name ? ' on' : '';
    const data = ` data-hs="${esc(t.name)}"`;
    out.push(`<g class="twy${on}"${data}><polyline points="${pts(t.pts)}"/><polyline class="tap" points="${pts(t.pts)}"/></g>`);
    out.push(label(t.at[0], t.at[1], t.name, 'tlabel' + on, data, turn));
  }
  for (const r of map.runways) {
    const on = hs === r.name ? ' on' : '';
    out.push(`<line class="rwy${on}" data-hs="${esc(r.name)}" x1="${r.a[0]}" y1="${r.a[1]}" x2="${r.b[0]}" y2="${r.b[1]}"/>`);
    [[r.a, r.ends[0]], [r.b, r.ends[1]]].forEach(([p, end]) => {
      const dx = p === r.a ? r.a[0] - r.b[0] : r.b[0] - r.a[0], dy = p === r.a ? r.a[1] - r.b[1] : r.b[1] - r.a[1];
      const n = Math.hypot(dx, dy) || 1;
      const x = Math.round(p[0] + (dx / n) * 18), y = Math.round(p[1] + (dy / n) * 18);
      out.push(`<text class="rend" x="${x}" y="${y}" transform="rotate(${-turn} ${x} ${y})">${esc(end)}</text>`);
    });
  }
  for (const c of map.cat2) {
    const on = hs === c.id ? ' on' : '';
    out.push(`<g class="cat2${on}" data-hs="${esc(c.id)}">${on ? `<polyline class="stretch" points="${pts(c.stretch)}"/>` : ''}`
      + `<line x1="${c.bar[0][0]}" y1="${c.bar[0][1]}" x2="${c.bar[1][0]}" y2="${c.bar[1][1]}"/></g>`);
  }
  for (const i of map.intxns) {
    const on = ix === i.twy ? ' on' : '';
    out.push(`<g class="ixb${on}" data-ix="${esc(i.twy)}|${esc(i.rwy)}"><rect x="${i.at[0] - 10}" y="${i.at[1] - 10}" width="20" height="20" rx="3"/>`
      + `<text x="${i.at[0]}" y="${i.at[1]}" transform="rotate(${-turn} ${i.at[0]} ${i.at[1]})">${esc(i.twy)}</text></g>`);
  }
  return `<svg class="hsvg" viewBox="${box}" preserveAspectRatio="xMidYMid meet"><g transform="rotate(${turn} ${cx} ${cy})">${out.join('')}</g></svg>`;
}

function sideHTML(map, s) {
  const parts = [];
  if (s.kind === 'dep') {
    const ix = up(s.d.intxn).trim(), rwy = up(s.d.rwy).trim();
    const rows = mapIntxns(map).map(e => {
      const on = ix === e.twy && rwy === e.end ? ' on' : '';
      return `<button type="button" class="ixrow${on}" data-row="${esc(e.end)}|${esc(e.twy)}" title="${esc(feetTip(e))}">`
        + `<b>${esc(e.twy)}</b><span>RWY ${esc(e.end)}</span><i>${esc(feetText(e))}</i></button>`;
    }).join('');
    parts.push(`<h4>INTERSECTION DEPARTURE</h4><div class="ixrows">${rows}`
      + `<button type="button" class="ixrow full${wakeAtIntxn(ix) ? '' : ' on'}" data-full="1">FULL LENGTH</button></div>`);
  }
  const keys = (list, cls) => list.map(([v, t]) => `<button type="button" class="hkey ${cls}${s.d.hs === v ? ' on' : ''}" data-hs="${esc(v)}">${esc(t)}</button>`).join('');
  parts.push(`<h4 title="The aircraft is on this runway: the strip shows ON">RUNWAY</h4><div class="hkeys">${keys(map.runways.map(r => [r.name, r.name]), 'rk')}</div>`);
  parts.push(`<h4>CAT 2 OPERATIONS</h4><div class="hkeys">${keys(map.cat2.map(c => [c.id, c.label]), 'ck')}</div>`);
  parts.push(`<div class="hkeys"><button type="button" class="hkey none" data-hs="">NO HOLD SHORT</button></div>`);
  return parts.join('');
}

function pickHs(s, value) {
  closeDialog();
  commit(() => { s.d.hs = value; });
}

// The intersection row picked: its taxiway and runway end; the hold-short point goes.
function pickIntxn(s, end, twy) {
  closeDialog();
  commit(() => {
    s.d.intxn = twy;
    s.d.hs = '';
    s.d.rwy = end;
    fitProc(s.d, s.kind);
  });
}

// An intersection button: the strip's own end of that runway, else the one with most left.
export function endFor(map, s, twy, rwyName) {
  const rwy = map.runways.find(r => r.name === rwyName);
  const own = up(s.d.rwy).trim();
  if (rwy?.ends.includes(own)) return own;
  const best = mapIntxns(map).filter(e => e.twy === twy && e.rwy === rwyName).sort((a, b) => b.ft - a.ft)[0];
  return best?.end ?? own;
}

function withMap(s, map) {
  const html = `<div class="hmap-title">${esc(s.d.cs)} · HOLD SHORT OF</div><div class="hmap">${mapSVG(map, s)}`
    + `<div class="hside">${sideHTML(map, s)}</div></div>`
    + `<p class="hnow">${nowLine(s.d.hs)} Simplified drawing, not for navigation.</p>`;
  const d = dialog(html);
  d.querySelector('.dlg-cancel').focus();
  d.querySelector('.dlg-body').addEventListener('click', e => {
    const row = e.target.closest('[data-row]');
    if (row) {
      const [end, twy] = row.dataset.row.split('|');
      return pickIntxn(s, end, twy);
    }
    if (e.target.closest('[data-full]')) {
      closeDialog();
      return commit(() => { s.d.intxn = ''; });
    }
    const ixb = e.target.closest('[data-ix]');
    if (ixb) {
      const [twy, rwy] = ixb.dataset.ix.split('|');
      return pickIntxn(s, endFor(map, s, twy, rwy), twy);
    }
    const hs = e.target.closest('[data-hs]');
    if (hs) pickHs(s, hs.dataset.hs);
  });
}

function withoutMap(s) {
  const cur = hsOn(s.d.hs) ? '' : s.d.hs;
  const keys = rwyList().map(r => `<button type="button" class="hkey rk${s.d.hs === r ? ' on' : ''}" data-hs="${esc(r)}">${esc(r)}</button>`).join('');
  const html = `<div class="hmap-title">${esc(s.d.cs)} · HOLD SHORT OF</div>`
    + `<p>No map for ${esc(state.cfg.icao)} yet.</p>`
    + `<label class="hrow">TAXIWAY <input id="hs-twy" maxlength="5" autocomplete="off" value="${esc(cur)}"></label>`
    + `<h4>RUNWAY</h4><div class="hkeys">${keys}</div>`
    + `<div class="hkeys"><button type="button" class="hkey none" data-hs="">NO HOLD SHORT</button></div>`
    + `<p class="hnow">${nowLine(s.d.hs)}</p>`;
  const d = dialog(html, dlg => {
    const v = up(dlg.querySelector('#hs-twy').value).replace(/[^A-Z0-9]/g, '');
    if (!v) return false;
    commit(() => { s.d.hs = v; });
  });
  d.querySelector('.dlg-body').addEventListener('click', e => {
    const hs = e.target.closest('[data-hs]');
    if (hs) pickHs(s, hs.dataset.hs);
  });
}

export function openHoldMap(id) {
  const s = typeof id === 'string' ? find(id) : id;
  if (!s) return;
  const map = MAPS[state.cfg.icao];
  if (map) withMap(s, map);
  else withoutMap(s);
}
