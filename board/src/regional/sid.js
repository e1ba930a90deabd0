// Which SID a departure gets, and the suggested procedure of a strip.
import { PROPS, NON_RNAV, ES_NON_RNAV, APT } from './data/procs.js';
import { baseName, shortProc, isNight } from './names.js';
import { procsFor, procIcao, procKind } from './sources.js';

// Aircraft type, jet or not, area navigation or not, from the strip's type field and plan.
export function acOf(strip) {
  const parts = String(strip?.d?.type ?? '').toUpperCase().split('/');
  let i = parts.findIndex((p) => p.length > 1);
  if (i < 0) i = 0;
  const type = parts[i];
  const suffix = parts[i + 1] !== undefined && parts[i + 1].length === 1 ? parts[i + 1] : '';
  const fp = strip?.fp || null;
  const engine = String(fp?.engine ?? '').toUpperCase();
  const jet = engine === 'J' || !PROPS.has(type);
  const without = fp?.fromES ? ES_NON_RNAV : NON_RNAV;
  const rnav = !suffix || !without.includes(suffix);
  return { type, jet, rnav };
}

const NOTHING = () => ({ bases: [], why: '', notes: [] });

const CYWG_JET = { 36: 'KARIS', 31: 'VOGIG', 18: 'DUXUS', 13: 'MUSIB' };
const CYWG_PROP = { 36: 'WLLYE', 31: 'YWG', 18: 'YWG', 13: 'YWG' };
const CYXE_RNAV = { 27: 'ERDED', '09': 'NOXOG', 15: 'MOVOT', 33: 'UDKUV' };

const ESVOX_NOTE = 'ESVOX not allowed while CYR301 (Dundurn) is active above 3000';

// The SOP's SID for a departure: bases in order of preference, the reason and notes.
export function sidRule(icao, rwy, ac, night) {
  if (!rwy) return NOTHING();
  const dh8d = ac.type === 'DH8D';
  const jetCol = ac.jet || dh8d;
  const kind = dh8d ? 'DH8D takes the jet SID' : ac.jet ? 'jet' : 'turboprop / prop';
  const pick = (table) => (Object.hasOwn(table, rwy) ? [table[rwy]] : []);
  switch (icao) {
    case 'CYWG': {
      if (jetCol && !ac.rnav) return { bases: ['GRZLY'], why: 'non-RNAV jet', notes: [] };
      if (jetCol) {
        if (rwy === '36' && night) return { bases: ['STONY'], why: 'jet off 36, 2300-0700 local', notes: [] };
        return { bases: pick(CYWG_JET), why: kind + ', RWY ' + rwy, notes: [] };
      }
      const notes = [];
      if (rwy === '13') notes.push('Turboprop: runway heading to 4000 before any turn');
      if (rwy === '18') notes.push('Turboprop: no assigned turn before DUXUS (RNAV) or 6 DME (vectors)');
      if (rwy === '36') notes.push(night ? 'Turboprop: climb to 4000 before any assigned turn'
        : 'Turboprop: climb to 4000 before any assigned right turn');
      return { bases: pick(CYWG_PROP), why: kind + ', RWY ' + rwy, notes };
    }
    case 'CYXE': {
      const notes = rwy === '15' ? [ESVOX_NOTE] : [];
      if (!ac.rnav) return { bases: ['CYXE'], why: 'non-RNAV: vector SID', notes };
      return { bases: pick(CYXE_RNAV), why: 'RWY ' + rwy, notes };
    }
    case 'CYQT': {
      let base = 'CYQT';
      if (ac.rnav && rwy === '07') base = 'NUBOM';
      else if (ac.rnav && (rwy === '25' || rwy === '30')) base = 'LESIS';
      return { bases: [base], why: 'RWY ' + rwy + (ac.rnav ? '' : ', non-RNAV'), notes: [] };
    }
    case 'CYQR':
      return { bases: ['CYQR'], why: 'all runways', notes: [] };
    case 'CYMJ':
      return { bases: ['MACAULEY', 'CYMJ'], why: 'SOP SID', notes: [] };
    case 'CYAV':
      return { bases: ['CYAV'], why: 'SOP SID', notes: [] };
    case 'CYPG':
      if (rwy === '27' || rwy === '20') return { bases: [], why: '', notes: ['No SID for this runway'] };
      return { bases: ['CYPG'], why: 'SOP SID', notes: [] };
    default:
      return NOTHING();
  }
}

const MANDATORY_NOTE = 'Check the mandatory IFR routing (SOP 2.8.3)';
const MOVOT_NOTE = 'MOVOT transitions: OMLUV east, LEXEV west';

function none(why = '', notes = []) {
  return { name: '', why, notes };
}

// The procedure drawn grey on a strip and offered first in the pickers.
export function suggest(strip, when = new Date()) {
  if (!strip || strip.kind === 'memo') return none();
  const d = strip.d || {};
  const candidates = procsFor(procIcao(strip), procKind(strip), d.rwy);
  if (strip.kind === 'arr') {
    const words = new Set(String(d.route ?? '').split(/[\s.]+/).filter(Boolean).map((w) => w.split('/')[0]));
    const hit = candidates.find((c) => words.has(c.name)) || candidates.find((c) => words.has(baseName(c.name)));
    return hit ? { name: hit.name, why: 'in the filed route', notes: [] } : none();
  }
  const ac = acOf(strip);
  const rule = sidRule(d.dept, d.rwy, ac, isNight(when));
  const notes = [...rule.notes];
  const alt = Number(d.alt);
  if ((d.dept === 'CYWG' || d.dept === 'CYAV') && d.iv !== 'V' && Number.isFinite(alt) && alt >= 90
    && d.dest !== 'CYQK' && d.dest !== 'CYXL' && ac.rnav) notes.push(MANDATORY_NOTE);
  if (d.iv === 'V') return none('', notes);
  for (const base of rule.bases) {
    const matches = candidates.filter((c) => baseName(c.name) === base);
    if (!matches.length) continue;
    let chosen = matches[0];
    if (matches.length > 1 && base === 'MOVOT' && matches.some((c) => shortProc(c.name) !== c.name)) {
      const dest = Object.hasOwn(APT, d.dest) ? APT[d.dest] : null;
      if (dest) {
        const end = dest[1] > APT.CYXE[1] ? 'OMLUV' : 'LEXEV';
        chosen = matches.find((c) => c.name.endsWith(end)) || matches[0];
      }
      notes.push(MOVOT_NOTE);
    }
    return { name: chosen.name, why: rule.why, notes };
  }
  return none(rule.why, notes);
}
