// Runway designators: the reciprocal end and the physical runway a designator belongs to.
const DESIG = /^(\d{1,2})([LCR]?)$/;

// "18" gives "36", "27" gives "09", "31L" gives "13R"; "" for what is not a designator.
export function rwyRecip(rwy) {
  const m = DESIG.exec(String(rwy ?? '').trim().toUpperCase());
  if (!m) return '';
  const n = ((Number(m[1]) + 17) % 36) + 1;
  const side = m[2] === 'L' ? 'R' : m[2] === 'R' ? 'L' : m[2];
  return String(n).padStart(m[1].length, '0') + side;
}

// The physical runway ("18/36") and whether the designator runs from its low end.
export function rscPhys(rwy) {
  const r = String(rwy ?? '').trim().toUpperCase();
  const rec = rwyRecip(r);
  if (!rec) return { phys: r, fromLow: true };
  const low = parseInt(r, 10) <= parseInt(rec, 10);
  return { phys: low ? `${r}/${rec}` : `${rec}/${r}`, fromLow: low };
}
