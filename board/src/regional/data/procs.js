// Winnipeg FIR procedures, spoken names, airport positions and aircraft tables.
// Update from the FIR's SOP.

export const SOURCE = 'Winnipeg FIR SOP Rev 3 (30 Aug 2026)';

// A procedure for any runway.
export const ALL = '*';

// Built-in procedures per airport: [name, runways] with runways a comma list or ALL.
export const PROCS = {
  CYWG: {
    SID: [['KARIS3', '36'], ['WLLYE3', '36'], ['STONY4', '36'], ['VOGIG2', '31'], ['DUXUS2', '18'], ['MUSIB1', '13'],
      ['YWG3', '13,18,31'], ['GRZLY5', '13,18,31,36']],
    STAR: [['AMBIL5', ALL], ['BEFAN5', ALL], ['KELTO5', ALL], ['NORAK6', ALL], ['PEPNO5', ALL]],
  },
  CYXE: {
    SID: [['ERDED2', '27'], ['NOXOG2', '09'], ['ESVOX2', '15'], ['MOVOT2', '15'], ['UDKUV2', '33'], ['CYXE9', '09,15,27,33']],
    STAR: [['CAREN4', ALL], ['DUNEM7', ALL], ['KEBRU6', ALL], ['MAVOB7', ALL]],
  },
  CYQR: {
    SID: [['CYQR2', '08,13,26,31']],
    STAR: [['ANTOS6', ALL], ['GORAK2', ALL], ['KEMKA6', ALL], ['ODGOV6', ALL]],
  },
  CYQT: {
    SID: [['LESIS4', '25,30'], ['NUBOM3', '07'], ['CYQT1', '07,12,25,30']],
    STAR: [['LIBUK3', ALL], ['NOTER4', ALL], ['TIGAG3', ALL]],
  },
  CYMJ: { SID: [['MACAULEY1', ALL]], STAR: [] },
  CYAV: { SID: [['CYAV6', ALL]], STAR: [] },
  CYPG: { SID: [['CYPG1', '02,09,13L,13R,31L,31R']], STAR: [] },
};

// The spoken name of a procedure's letters.
export const PROC_NAMES = {
  KARIS: 'KARIS', WLLYE: 'WALLEYE', STONY: 'STONY', VOGIG: 'VOGIG', DUXUS: 'DUXUS', MUSIB: 'MUSIB', YWG: 'WINNIPEG',
  GRZLY: 'GRIZZLY', CYXE: 'SASKATOON', CYQR: 'REGINA', CYQT: 'THUNDER BAY', CYMJ: 'MOOSE JAW', CYAV: 'ST. ANDREWS',
  CYPG: 'PORTAGE',
};

export const NUMBERS = ['ZERO', 'ONE', 'TWO', 'THREE', 'FOUR', 'FIVE', 'SIX', 'SEVEN', 'EIGHT', 'NINE'];

// Approximate airport positions [latitude, longitude] for range checks and east/west decisions.
export const APT = {
  CYWG: [49.91, -97.24], CYXE: [52.17, -106.70], CYQR: [50.43, -104.67], CYQT: [48.37, -89.32],
  CYMJ: [50.33, -105.56], CYAV: [50.06, -97.03], CYPG: [49.90, -98.27], CYBR: [49.91, -99.95],
  CYTH: [55.80, -97.86], CYXL: [50.11, -91.91], CYQK: [49.79, -94.36], CYYQ: [58.74, -94.07],
  CYQD: [53.97, -101.09], CYPA: [53.21, -105.67], CYYZ: [43.68, -79.63], CYTZ: [43.63, -79.40],
  CYVR: [49.19, -123.18], CYYC: [51.11, -114.02], CYEG: [53.31, -113.58], CYUL: [45.47, -73.74],
  CYOW: [45.32, -75.67], CYHZ: [44.88, -63.51], CYQB: [46.79, -71.39], CYHM: [43.17, -79.94],
  CYXU: [43.03, -81.15], CYKF: [43.46, -80.38], CYSB: [46.63, -80.80], CYTS: [48.57, -81.38],
  CYLW: [49.96, -119.38], CYYJ: [48.65, -123.43], CYQL: [49.63, -112.80], CYXH: [50.02, -110.72],
  CYZF: [62.46, -114.44], CYXY: [60.71, -135.07], CYFB: [63.76, -68.56], KMSP: [44.88, -93.22],
  KORD: [41.98, -87.90], KDEN: [39.86, -104.67], KFAR: [46.92, -96.82], KGFK: [47.95, -97.18],
  KDTW: [42.21, -83.35], KJFK: [40.64, -73.78], KATL: [33.64, -84.43], KDFW: [32.90, -97.04],
  KLAS: [36.08, -115.15], KPHX: [33.43, -112.01], KLAX: [33.94, -118.41], KSFO: [37.62, -122.38],
  KSEA: [47.45, -122.31], KSLC: [40.79, -111.98], KMCO: [28.43, -81.31], MMUN: [21.04, -86.87],
  LFPG: [49.01, 2.55], EGLL: [51.47, -0.45],
};

// Propeller types (ICAO type designators); any other type counts as a jet.
export const PROPS = new Set(`C150 C152 C170 C172 C177 C180 C182 C185 C188 C205 C206 C207 C208 C210 C303 C310 C337 C340
C402 C414 C421 C425 C441 P28A P28B P28R P28T P32R P32T P46T PA18 PA24 PA27 PA28 PA30 PA31 PA32 PA34 PA38 PA44 PA46
BE19 BE23 BE24 BE33 BE35 BE36 BE55 BE58 BE60 BE76 BE9L BE9T BE10 BE20 BE30 B350 B190 PC6T PC12 PC21 PC7 PC9 TEX2
TBM7 TBM8 TBM9 DHC2 DH2T DHC3 DHC4 DHC5 DHC6 DHC7 DH8A DH8B DH8C DH8D AT43 AT44 AT45 AT46 AT72 AT73 AT75 AT76 ATP
JS31 JS32 JS41 SW3 SW4 SF34 SB20 D228 D328 E110 E120 SH33 SH36 L410 MU2 AC50 AC68 AC90 AC95 M20P M20T SR20 SR22 S22T
DA40 DA42 DA62 DV20 C130 C30J L188 P3 CVLT DC3 DC3T DC4 DC6 CL2P CL2T A748 F27 F50 AN24 AN26 C295 CN35 BN2P
BN2T`.split(/\s+/));

// Equipment letters without area navigation: plans from the VATSIM feed (FAA suffix) or made
// by hand, and plans from EuroScope.
export const NON_RNAV = 'XTUDBAMNPWHO';
export const ES_NON_RNAV = 'XTUDBAMNP';
