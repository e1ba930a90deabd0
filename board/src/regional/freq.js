// The departure frequency a departure is given, from the controllers online.
import { APT } from './data/procs.js';
import { hooks } from '../core/hooks.js';

const partsOf = (cs) => String(cs ?? '').toUpperCase().split('_').filter(Boolean);

function matches(c, prefix, type) {
  const p = partsOf(c.cs);
  return p.length > 1 && p[0] === prefix && p[p.length - 1] === type;
}

const freqOf = (c) => (c ? String(c.freq ?? '') : '');

// controllers: [{ cs, freq }]; dest: the destination ICAO. "" when nobody gives one.
export function depFreq(controllers, dest, icao = hooks.boardCfg().icao) {
  const list = Array.isArray(controllers) ? controllers.filter((c) => c && typeof c === 'object') : [];
  const apt = String(icao ?? '').toUpperCase();
  if (apt === 'CYWG') {
    const main = list.find((c) => matches(c, 'CYWG', 'DEP') && partsOf(c.cs)[1] !== 'E');
    const east = list.find((c) => partsOf(c.cs).join('_') === 'CYWG_E_DEP');
    const to = Object.hasOwn(APT, dest) ? APT[dest] : null;
    if (east && (!main || (to && to[1] > APT.CYWG[1]))) return freqOf(east);
    if (main) return freqOf(main);
  }
  const c = list.find((x) => matches(x, apt, 'DEP')) || list.find((x) => matches(x, apt, 'APP'))
    || list.find((x) => matches(x, 'CZWG', 'CTR'));
  return freqOf(c);
}
