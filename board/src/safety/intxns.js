// Intersection departures of a hold-short map: the distance left from each runway end.
const round100 = x => Math.round(x / 100) * 100;

// Where p projects onto the line a -> b, as a fraction of its length.
function along(a, b, p) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  return ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy);
}

// [{end, twy, rwy, ft, published}] sorted by runway end, then distance left, largest first.
export function mapIntxns(map) {
  const out = [];
  for (const i of map?.intxns ?? []) {
    const rwy = map.runways.find(r => r.name === i.rwy);
    const tora = map.tora?.[i.rwy];
    if (!rwy || !tora) continue;
    const t = along(rwy.a, rwy.b, i.at);
    [[rwy.ends[0], (1 - t) * tora], [rwy.ends[1], t * tora]].forEach(([end, left]) => {
      const pub = map.published?.[end + ' ' + i.twy];
      out.push({ end, twy: i.twy, rwy: i.rwy, ft: pub ?? round100(left), published: pub !== undefined });
    });
  }
  return out.sort((x, y) => (x.end < y.end ? -1 : x.end > y.end ? 1 : y.ft - x.ft));
}

export function feetText(e) {
  return (e.published ? '' : '≈') + e.ft.toLocaleString('en-US') + '’';
}

export function feetTip(e) {
  return `Runway ${e.end} from ${e.twy}: ${e.published ? '' : 'about '}${e.ft.toLocaleString('en-US')} ft left`
    + (e.published ? ' (published)' : ' (measured off the drawing, not published)');
}
