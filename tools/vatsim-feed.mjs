// A VATSIM data feed (v3 schema, every member the network publishes) for tests and benchmarks:
// pilots on the ground and inbound at the FIR's airports, traffic elsewhere, prefiles,
// controllers and ATIS. Deterministic for a seed. `expected` says, by how each flight was
// placed, which callsigns must become strips at each FIR airport (LOCAL prefiles excluded).
//   node tools/vatsim-feed.mjs [out.json] [pilots] [seed]
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const R = 3440.065;
const FIR = { CYWG: [49.91, -97.24], CYXE: [52.17, -106.70], CYQR: [50.43, -104.67], CYQT: [48.37, -89.32] };
const CYAV = [50.06, -97.03];
const AWAY = { CYYZ: [43.68, -79.63], CYVR: [49.19, -123.18], CYYC: [51.11, -114.02], KMSP: [44.88, -93.22],
  KORD: [41.98, -87.90], KDEN: [39.86, -104.67], EGLL: [51.47, -0.45], KJFK: [40.64, -73.78] };
const TYPES = [
  ['B738', 'M', 'L', 'SDE2E3FGHIRWXY/LB1'], ['A320', 'M', 'L', 'SDE3FGHIRWY/LB1'], ['DH8D', 'M', 'L', 'SDFGRY/S'],
  ['B77W', 'H', 'L', 'SDE2E3FGHIJ3J5M1RWXY/LB1D1'], ['A388', 'J', 'L', 'SDE2E3FGHIJ3J4J5M1RWXY/LB2D1'],
  ['C172', 'L', 'G', 'G/C'], ['PC12', 'L', 'G', 'SDFGRY/S'], ['CRJ9', 'M', 'L', 'SDFGHIRWY/S'], ['B744', 'H', 'L', 'SDFGHIRWY/S'],
];
const AIRLINES = ['ACA', 'WJA', 'JZA', 'PCO', 'TSC', 'DAL', 'UAL', 'BAW', 'SWG', 'FLE'];

function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The point `dist` NM from `from` on bearing `brg` degrees.
function offset([lat, lon], dist, brg) {
  const d = dist / R, b = (brg * Math.PI) / 180, p1 = (lat * Math.PI) / 180, l1 = (lon * Math.PI) / 180;
  const p2 = Math.asin(Math.sin(p1) * Math.cos(d) + Math.cos(p1) * Math.sin(d) * Math.cos(b));
  const l2 = l1 + Math.atan2(Math.sin(b) * Math.sin(d) * Math.cos(p1), Math.cos(d) - Math.sin(p1) * Math.sin(p2));
  return [Number(((p2 * 180) / Math.PI).toFixed(5)), Number(((l2 * 180) / Math.PI).toFixed(5))];
}

export function makeFeed({ pilots = 1500, seed = 1, at = Date.UTC(2026, 11, 19, 4, 20, 31) } = {}) {
  const r = rng(seed);
  const pick = a => a[Math.floor(r() * a.length)];
  const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));
  const iso = ms => new Date(ms).toISOString().replace(/\.(\d{3})Z$/, '.$1' + '0000Z');
  const squawk = () => [0, 0, 0, 0].map(() => int(0, 7)).join('');
  const expected = Object.fromEntries(Object.keys(FIR).map(k => [k, { dep: [], arr: [], local: [] }]));
  const used = new Set();
  const callsign = () => {
    for (;;) {
      const cs = r() < 0.85 ? pick(AIRLINES) + int(1, 9999) : 'C' + String.fromCharCode(...[0, 0, 0, 0].map(() => 65 + int(0, 25)));
      if (!used.has(cs)) { used.add(cs); return cs; }
    }
  };
  const plan = (dep, arr, vfr = false) => {
    const [type, wake, eq, rest] = pick(TYPES);
    const sfx = pick(['L', 'G', 'W', 'Z']);
    return {
      flight_rules: vfr ? 'V' : 'I', aircraft: `${type}/${wake}-${rest}`, aircraft_faa: `${wake === 'H' || wake === 'J' ? 'H/' : ''}${type}/${sfx}`,
      aircraft_short: type, departure: dep, arrival: arr, alternate: pick(['', 'CYQR', 'CYXE', 'KMSP']),
      cruise_tas: String(int(110, 490)), altitude: vfr ? String(int(25, 95) * 100) : String(int(18, 41) * 1000),
      deptime: String(int(0, 23) * 100 + int(0, 59)).padStart(4, '0'), enroute_time: '0' + int(1, 9) + '15',
      fuel_time: '0' + int(3, 9) + '00', remarks: pick(['PBN/A1B1C1D1L1O1S1 /V/', '/V/ REG/C-FABC', '/T/ TEXT ONLY', '/R/', 'RMK/TCAS']),
      route: vfr ? '' : pick(['KENPA J504 DUNOP', 'DCT VBI J89 YQT', 'SHILO T501 BOBSO', 'N0450F350 GRAVL J515 YXE']),
      revision_id: int(1, 6), assigned_transponder: r() < 0.4 ? squawk() : '0000',
    };
  };
  const list = [];
  const place = (cs, pos, gs, fp) => {
    list.push({
      cid: 800000 + list.length, name: r() < 0.5 ? 'Pilot ' + list.length : `P${list.length} C${cs}`, callsign: cs,
      server: pick(['CANADA', 'USA-EAST', 'USA-WEST', 'GERMANY']), pilot_rating: pick([0, 1, 3, 7]), military_rating: 0,
      latitude: pos[0], longitude: pos[1], altitude: gs < 50 ? int(700, 1700) : int(3000, 39000), groundspeed: gs,
      transponder: squawk(), heading: int(0, 359), qnh_i_hg: 29.92, qnh_mb: 1013, flight_plan: fp,
      logon_time: iso(at - int(60, 7200) * 1000), last_updated: iso(at - int(1, 15) * 1000),
    });
  };
  const firs = Object.keys(FIR);
  const away = Object.keys(AWAY);
  for (let i = 0; list.length < pilots; i++) {
    const cs = callsign();
    const apt = pick(firs);
    const u = r();
    if (u < 0.12) {
      // On the ground near a FIR airport.
      const vfr = r() < 0.2;
      place(cs, offset(FIR[apt], r() * 5, int(0, 359)), int(0, 30), plan(apt, vfr ? apt : pick(away), vfr));
      expected[apt].dep.push(cs);
    } else if (u < 0.16) {
      // Departing but well away from the field, or fast already: no strip.
      const far = r() < 0.5;
      place(cs, offset(FIR[apt], far ? 12 + r() * 30 : r() * 4, int(0, 359)), far ? int(0, 30) : int(140, 300), plan(apt, pick(away)));
    } else if (u < 0.28) {
      // Inbound inside the range.
      place(cs, offset(FIR[apt], 20 + r() * 120, int(0, 359)), int(160, 480), plan(pick(away), apt));
      expected[apt].arr.push(cs);
    } else if (u < 0.33) {
      // Inbound beyond the range, or already down and slow.
      const beyond = r() < 0.6;
      place(cs, offset(FIR[apt], beyond ? 170 + r() * 400 : r() * 3, int(0, 359)), beyond ? int(200, 480) : int(0, 20), plan(pick(away), apt));
    } else if (u < 0.345) {
      // On the ground at St. Andrews.
      place(cs, offset(CYAV, r() * 3, int(0, 359)), int(0, 20), plan('CYAV', pick(['CYPG', 'CYAV', 'CYBR']), true));
      expected.CYWG.local.push(cs);
    } else if (u < 0.42) {
      // Connected without a flight plan.
      place(cs, offset(FIR[apt], r() * 200, int(0, 359)), int(0, 400), null);
    } else {
      const a = pick(away), b = pick(away);
      place(cs, offset(AWAY[a], r() * 600, int(0, 359)), int(0, 500), plan(a, b));
    }
  }
  const prefiles = [];
  for (let i = 0; i < 40; i++) {
    const cs = i % 10 === 0 ? list[i * 7].callsign : callsign();
    const dep = i % 3 === 0 ? pick(firs) : pick(away);
    prefiles.push({ cid: 900000 + i, name: 'Prefile ' + i, callsign: cs, flight_plan: plan(dep, pick(away)),
      last_updated: iso(at - int(60, 3600) * 1000) });
  }
  const ctl = (cs, freq, facility, rating, atis = null) => ({
    cid: 1200000 + cs.length * 97 + freq.length, name: 'Controller ' + cs, callsign: cs, frequency: freq, facility, rating,
    server: 'CANADA', visual_range: facility === 6 ? 600 : 50, text_atis: atis, last_updated: iso(at - 5000),
    logon_time: iso(at - 3600e3),
  });
  const controllers = [
    ctl('CYWG_TWR', '118.300', 4, 3, ['Winnipeg Tower', 'Charts at vatcan.ca']), ctl('CYWG_DEP', '118.800', 5, 4),
    ctl('CYWG_E_DEP', '119.550', 5, 4), ctl('WPG_CTR', '134.400', 6, 5, ['Winnipeg Centre']),
    ctl('CYXE_GND', '121.900', 3, 2), ctl('CYXE_TWR', '118.300', 4, 3), ctl('CYWG_OBS', '199.998', 0, 1),
    ctl('KMSP_APP', '126.950', 5, 4, null), ctl('EGLL_N_TWR', '118.505', 4, 4, ['Heathrow Tower']),
  ];
  const atis = [
    { ...ctl('CYWG_ATIS', '135.500', 4, 3, ['CYWG ARR/DEP ATIS Q 0400Z', 'WIND 360 AT 12 VIS 15 SKY CLEAR TEMP -20 DEW -25',
      'ALTIMETER 3012 ILS RWY 36 DEP RWY 36', 'INFORM WINNIPEG ON INITIAL CONTACT YOU HAVE INFORMATION Q']), atis_code: 'Q' },
    { ...ctl('CYXE_ATIS', '125.500', 4, 3, null), atis_code: null },
  ];
  const feed = {
    general: { version: 3, reload: 1, update: new Date(at).toISOString().replace(/[-:T]/g, '').slice(0, 14), update_timestamp: iso(at),
      connected_clients: list.length + controllers.length + atis.length, unique_users: list.length + controllers.length },
    pilots: list, controllers, atis,
    servers: [
      { ident: 'CANADA', hostname_or_ip: '127.0.0.2', location: 'Toronto, Canada', name: 'CANADA', clients_connection_allowed: 1,
        client_connections_allowed: true, is_sweatbox: false },
      { ident: 'SWEATBOX', hostname_or_ip: '127.0.0.3', location: 'Sweatbox', name: 'SWEATBOX', clients_connection_allowed: 1,
        client_connections_allowed: true, is_sweatbox: true },
    ],
    prefiles,
    facilities: [[0, 'OBS', 'Observer'], [1, 'FSS', 'Flight Service Station'], [2, 'DEL', 'Clearance Delivery'],
      [3, 'GND', 'Ground'], [4, 'TWR', 'Tower'], [5, 'APP', 'Approach/Departure'], [6, 'CTR', 'Enroute']]
      .map(([id, short, long]) => ({ id, short, long })),
    ratings: [[-1, 'INAC', 'Inactive'], [0, 'SUS', 'Suspended'], [1, 'OBS', 'Observer'], [2, 'S1', 'Tower Trainee'],
      [3, 'S2', 'Tower Controller'], [4, 'S3', 'Senior Student'], [5, 'C1', 'Enroute Controller'], [7, 'C3', 'Senior Controller'],
      [8, 'I1', 'Instructor'], [10, 'I3', 'Senior Instructor'], [11, 'SUP', 'Supervisor'], [12, 'ADM', 'Administrator']]
      .map(([id, short, long]) => ({ id, short, long })),
    pilot_ratings: [[0, 'NEW', 'Basic Member'], [1, 'PPL', 'Private Pilot License'], [3, 'IR', 'Instrument Rating'],
      [7, 'CMEL', 'Commercial Multi-Engine License'], [15, 'ATPL', 'Airline Transport Pilot License']]
      .map(([id, short_name, long_name]) => ({ id, short_name, long_name })),
    military_ratings: [[0, 'M0', 'No Military Rating'], [1, 'M1', 'Military Pilot License'], [3, 'M2', 'Military Instrument Rating']]
      .map(([id, short_name, long_name]) => ({ id, short_name, long_name })),
  };
  return { feed, expected, at };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = resolve(process.argv[2] ?? 'build/fixtures/vatsim-data.json');
  const { feed } = makeFeed({ pilots: Number(process.argv[3] ?? 1500), seed: Number(process.argv[4] ?? 1) });
  mkdirSync(dirname(out), { recursive: true });
  writeFileSync(out, JSON.stringify(feed));
  console.log(`${out}: ${feed.pilots.length} pilots`);
}
