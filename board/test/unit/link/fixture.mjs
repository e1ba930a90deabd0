// A flight of a snapshot, with every member the plug-in writes, placed by distance from CYWG.
const R = 3440.065;
export const CYWG = [49.91, -97.24];
export const CYAV = [50.06, -97.03];

// `north`: NM due north of `from`.
export function flight(over = {}, north = 0, from = CYWG) {
  return {
    cs: 'ACA100', origin: 'CYWG', dest: 'CYYZ', rules: 'I', type: 'A320', wtc: 'M', engine: 'J', cap: 'L',
    route: 'KENPA2/36 KENPA J504 DUNOP', remarks: '/V/', etd: '1230', tas: 450, rfl: 35000, cfl: 0, final: 0, hdg: 0,
    sid: '', star: '', depRwy: '', arrRwy: '', squawk: '', squawkLive: '', ground: '', tracker: '', clearance: false,
    mine: false, pos: true, lat: from[0] + (north / R) * (180 / Math.PI), lon: from[1], alt: 780, gs: 0, ...over,
  };
}

export function snapshot(flights, over = {}) {
  return { v: 1, stamp: 1, apt: 'CYWG', me: '', connection: 1, readOnly: false, flights, procs: [], runways: [],
    controllers: [], results: [], ...over };
}
