// The airport drawing behind the runway surface condition editor: aprons, taxiways, the
// other runways and the end labels, this runway's end highlighted.
import { esc } from '../core/util.js';
import { turnedView } from '../safety/holdmap.js';

const pts = list => list.map(p => p.join(',')).join(' ');

export function mapSVGFor(map, phys, rwy, extra) {
  const turn = map.turn ?? 0;
  const { cx, cy, box } = turnedView(map);
  const up = (x, y, cls, t) => `<text class="${cls}" x="${x}" y="${y}" transform="rotate(${-turn} ${x} ${y})">${esc(t)}</text>`;
  const out = [];
  for (const a of map.aprons) {
    out.push(`<polygon class="apron" points="${pts(a.pts)}"/>`);
    if (a.label) out.push(up(a.at[0], a.at[1], 'alabel', a.label));
  }
  for (const t of map.taxiways) out.push(`<g class="twy"><polyline points="${pts(t.pts)}"/></g>`);
  for (const r of map.runways) {
    if (r.name !== phys) out.push(`<line class="rwy other" x1="${r.a[0]}" y1="${r.a[1]}" x2="${r.b[0]}" y2="${r.b[1]}"/>`);
    else out.push(`<line class="rwy" x1="${r.a[0]}" y1="${r.a[1]}" x2="${r.b[0]}" y2="${r.b[1]}"/>`);
    [[r.a, r.b, r.ends[0]], [r.b, r.a, r.ends[1]]].forEach(([p, q, end]) => {
      const dx = p[0] - q[0], dy = p[1] - q[1], n = Math.hypot(dx, dy) || 1;
      const x = Math.round(p[0] + (dx / n) * 18), y = Math.round(p[1] + (dy / n) * 18);
      out.push(up(x, y, 'rend' + (end === rwy ? ' on' : ''), end));
    });
  }
  return `<svg class="hsvg rscsvg" viewBox="${box}"><g transform="rotate(${turn} ${cx} ${cy})">${out.join('')}${extra}</g></svg>`;
}
