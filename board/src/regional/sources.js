// Where an airport's procedures come from: EuroScope's sector file, else an imported .ese,
// else the built-in table.
import { PROCS, SOURCE, ALL } from './data/procs.js';
import { hooks } from '../core/hooks.js';

export const FROM_ES = 'EuroScope sector file';
export const FROM_ESE = 'imported .ese';

// [runway, name] pairs -> entries { name, rwys } with equal names merged, sorted by name.
// An empty runway means any runway.
function merged(pairs) {
  const byName = new Map();
  for (const [rwy, name] of pairs) {
    if (!name) continue;
    const r = String(rwy ?? '').trim().toUpperCase();
    if (!byName.has(name)) byName.set(name, { name, rwys: new Set() });
    const e = byName.get(name);
    if (!r) e.any = true;
    else e.rwys.add(r);
  }
  return [...byName.values()]
    .map((e) => ({ name: e.name, rwys: e.any ? null : e.rwys }))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export function procSource(icao, kind) {
  const es = hooks.esLook();
  if (es && es.linked && es.apt === icao && Array.isArray(es.procs)) {
    const list = merged(es.procs.filter((p) => Array.isArray(p) && p[0] === kind).map((p) => [p[1], p[2]]));
    if (list.length) return { from: FROM_ES, list };
  }
  const ese = hooks.boardEse() || {};
  const imported = Object.hasOwn(ese, icao) && ese[icao] && Array.isArray(ese[icao][kind]) ? ese[icao][kind] : [];
  if (imported.length) {
    const list = merged(imported.filter(Array.isArray));
    if (list.length) return { from: FROM_ESE, list };
  }
  const table = Object.hasOwn(PROCS, icao) ? PROCS[icao][kind] || [] : [];
  const list = table.map(([name, rwys]) => ({ name, rwys: rwys === ALL ? null : new Set(rwys.split(',')) }));
  return { from: SOURCE, list };
}

// Entries that serve rwy (all when rwy is empty); an entry for any runway always stays.
export function procsFor(icao, kind, rwy) {
  const r = String(rwy ?? '').trim().toUpperCase();
  return procSource(icao, kind).list.filter((e) => !r || !e.rwys || e.rwys.has(r));
}

export const procIcao = (strip) => (strip.kind === 'arr' ? strip.d.dest : strip.d.dept);
export const procKind = (strip) => (strip.kind === 'arr' ? 'STAR' : 'SID');

// Removes a SID or STAR that does not serve the strip's runway: only a procedure in the
// airport's list with a set of runways that lacks it. `d` is the strip's fields.
export function fitProc(d, kind) {
  const arr = kind === 'arr';
  const icao = String((arr ? d.dest : d.dept) ?? '').trim().toUpperCase();
  const entry = procSource(icao, arr ? 'STAR' : 'SID').list.find((e) => e.name === d.sid);
  if (entry && entry.rwys && !entry.rwys.has(String(d.rwy ?? '').trim().toUpperCase())) d.sid = '';
}
