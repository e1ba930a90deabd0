// The gate map: the aprons drawn in panels, to pick a stand. It opens over the flight
// editor in a dialog of its own, so the editor stays as it was.
import { esc, up } from '../core/util.js';
import { addBusy } from '../core/hooks.js';
import { state } from '../core/state.js';
import { GATE_MAPS } from '../regional/data/maps.js';

const pts = list => list.map(p => p.join(',')).join(' ');
const CHAR_W = 0.62;

let dlg = null;
addBusy(() => !!dlg?.open);

export function standBox([name, x, y], r) {
  const w = Math.max(2 * r, name.length * r * 2 * CHAR_W + r);
  return { x: x - w / 2, y: y - r, w, h: 2 * r };
}

export function gateSVG(map, current) {
  const cur = up(current).trim();
  const panels = map.panels.map(p => {
    const [x, y, k] = p.at;
    const [w, h] = p.size;
    const body = [`<rect class="gbg" width="${w}" height="${h}" rx="6"/>`,
      `<text class="gtitle" x="10" y="20">${esc(p.title)}</text>`];
    for (const a of p.aprons) {
      // The label sits in the apron's bottom-left corner, clear of the stands.
      const lx = Math.min(...a.pts.map(q => q[0])) + 6, ly = Math.max(...a.pts.map(q => q[1])) - 6;
      body.push(`<polygon class="apron" points="${pts(a.pts)}"/><text class="alabel" x="${lx}" y="${ly}">${esc(a.label)}</text>`);
    }
    for (const wl of p.walls) body.push(`<polyline class="gwall" points="${pts(wl)}"/>`);
    for (const b of p.buildings) body.push(`<polygon class="gbld" points="${pts(b)}"/>`);
    for (const n of p.notes) body.push(`<text class="gnote" x="${n.at[0]}" y="${n.at[1]}">${esc(n.text)}</text>`);
    for (const st of p.stands) {
      const b = standBox(st, p.r);
      const on = cur === st[0] ? ' on' : '';
      body.push(`<g class="stand${on}" data-stand="${esc(st[0])}"><rect x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}" rx="${p.r / 2}"/>`
        + `<text x="${st[1]}" y="${st[2]}" style="font-size:${p.r * 1.2}px">${esc(st[0])}</text></g>`);
    }
    return `<g transform="translate(${x} ${y}) scale(${k})">${body.join('')}</g>`;
  });
  return `<svg class="gsvg" viewBox="${map.view.join(' ')}" preserveAspectRatio="xMidYMid meet">${panels.join('')}</svg>`;
}

function element() {
  if (dlg && dlg.isConnected) return dlg;
  dlg = document.createElement('dialog');
  dlg.className = 'dlg gatedlg';
  document.body.appendChild(dlg);
  return dlg;
}

// Opens the gate map for `cs` with the current gate `now`; `done` gets the stand ("" for none)
// and is not called when the map is closed without a choice.
export function openGateMap(cs, now, done) {
  const map = GATE_MAPS[state.cfg.icao];
  if (!map) return false;
  const d = element();
  const cur = String(now ?? '');
  d.innerHTML = `<div class="dlg-title">Tavrin</div><div class="dlg-body"><div class="hmap-title">${esc(cs)} · GATE</div>`
    + gateSVG(map, cur)
    + `<div class="grow"><label>OTHER <input id="gate-other" maxlength="6" autocomplete="off" value="${esc(cur)}"></label>`
    + `<button type="button" class="hkey" data-nogate="1">NO GATE</button></div>`
    + `<p class="hnow">Now: ${cur ? 'gate ' + esc(cur) : 'none'}. Tap a stand. Simplified drawing, not for navigation.</p></div>`
    + '<div class="dlg-buttons"><button type="button" class="dlg-cancel">CANCEL</button><button type="button" class="dlg-ok">SET</button></div>';
  const finish = v => {
    d.close();
    done?.(v);
  };
  d.querySelector('.dlg-cancel').addEventListener('click', () => d.close());
  d.querySelector('.dlg-ok').addEventListener('click', () => finish(up(d.querySelector('#gate-other').value).replace(/[^A-Z0-9]/g, '')));
  d.querySelector('#gate-other').addEventListener('keydown', e => {
    if (e.key === 'Enter') {
      e.preventDefault();
      d.querySelector('.dlg-ok').click();
    }
  });
  d.querySelector('.dlg-body').addEventListener('click', e => {
    const st = e.target.closest('[data-stand]');
    if (st) return finish(st.dataset.stand);
    if (e.target.closest('[data-nogate]')) finish('');
  });
  if (!d.open) d.showModal();
  return true;
}
