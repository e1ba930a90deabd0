// Procedures from a EuroScope sector extension (.ese) file.

const AIRPORT = /^[A-Za-z0-9]{4}$/;
const RUNWAY = /^\d\d[LRClrc]?$/;
const NAME = /^[A-Za-z0-9]{1,16}$/;

export const NO_PROCS = 'no SID or STAR lines found';

// ICAO -> { SID, STAR } lists of [runway, name]. Throws when the file has no usable line.
export function parseEse(text) {
  const out = {};
  let section = '';
  let count = 0;
  for (const raw of String(text ?? '').split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line.startsWith('[')) { section = line; continue; }
    if (section !== '[SIDSSTARS]') continue;
    const f = line.split(':');
    if (f.length < 5) continue;
    const kind = f[0].trim(), apt = f[1].trim(), rwy = f[2].trim(), name = f[3].trim();
    if (kind !== 'SID' && kind !== 'STAR') continue;
    if (!AIRPORT.test(apt) || !RUNWAY.test(rwy) || !NAME.test(name)) continue;
    const icao = apt.toUpperCase();
    if (!Object.hasOwn(out, icao)) out[icao] = { SID: [], STAR: [] };
    out[icao][kind].push([rwy.toUpperCase(), name]);
    count++;
  }
  if (!count) throw new Error(NO_PROCS);
  return out;
}
