// The regional data and procedure rules in one place.
export { AIRPORTS, CTR_SQUAWK } from './data/airports.js';
export { SOURCE, ALL, PROCS, PROC_NAMES, NUMBERS, APT, PROPS, NON_RNAV, ES_NON_RNAV } from './data/procs.js';
export { baseName, shortProc, procTitle, isNight } from './names.js';
export { procSource, procsFor, procIcao, procKind, FROM_ES, FROM_ESE } from './sources.js';
export { acOf, sidRule, suggest } from './sid.js';
export { depFreq } from './freq.js';
export { parseEse, NO_PROCS } from './ese.js';
export { noteCodes, codesInUse, randomSquawk, isSquawk } from './squawk.js';
export { nm } from './geo.js';
