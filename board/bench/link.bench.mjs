// Chromium benchmark of taking in EuroScope's snapshot: 300 or 3000 flights, 150 of them with
// strips spread over the bays. For each snapshot: the merge (`ingestES`: the flights merged
// into their strips, new-strip checks for the others), the save to local storage, and the
// redraw up to the new layout worked out; median and 95th percentile over many runs.
// Between snapshots every flight moves, and 0, 1 or 6 flights with strips change squawk and
// cleared level (their strips are drawn anew).
//   node board/bench/link.bench.mjs        (make bench runs it)
import { launch, openBoard, ready, buildProbe, probeUrl } from '../test/support/browser.mjs';
import { cpus } from 'node:os';

// [flights, of them with strips, strips that EuroScope changes between two snapshots]
const CASES = [[300, 150, 0], [300, 150, 1], [300, 150, 6], [3000, 150, 1], [3000, 150, 6]];
const RUNS = 60;

await buildProbe();
const browser = await launch();
const rows = [];
try {
  for (const [n, withStrips, changes] of CASES) {
    const { context, page } = await openBoard(browser, { url: probeUrl });
    await ready(page);
    const r = await page.evaluate(async ({ n, withStrips, changes, runs }) => {
      const p = window.__probe;
      const R = 3440.065;
      const north = nm => 49.91 + (nm / R) * (180 / Math.PI);
      // Flights with strips: departures on the ground near CYWG and arrivals inside 150 NM;
      // the others are arrivals beyond the range and overflights, which get none.
      const flights = [];
      for (let i = 0; i < n; i++) {
        const strip = i < withStrips;
        const arr = i % 3 === 0;
        flights.push({
          cs: 'BEN' + i, origin: arr ? 'CYYZ' : strip ? 'CYWG' : 'CYXE', dest: arr ? 'CYWG' : 'CYYC', rules: 'I',
          type: 'B738', wtc: 'M', engine: 'J', cap: 'L', route: arr ? 'DUNOP J504 BEFAN AMBIL5' : 'KARIS3/36 KARIS J504 YQR',
          remarks: '/V/', etd: '1230', tas: 450, rfl: 35000, cfl: 0, final: 0, hdg: 0, sid: '', star: '', depRwy: '',
          arrRwy: '', squawk: String(4701 + (i % 40)), squawkLive: '', ground: '', tracker: '', clearance: false,
          mine: false, pos: true, lat: north(arr ? (strip ? 20 + (i % 100) : 200 + (i % 50)) : strip ? 1 : 40), lon: -97.24,
          alt: arr ? 9000 : strip ? 780 : 30000, gs: arr || !strip ? 300 : 0,
        });
      }
      let stamp = 1;
      const snap = () => ({ v: 1, stamp: stamp++, apt: 'CYWG', me: 'CYWG_TWR', connection: 1, readOnly: false,
        flights, procs: [], runways: [{ name: '36', dep: true, arr: true }], controllers: [], results: [] });
      p.commit(() => { p.state.strips.length = 0; }, false);
      p.handleES(snap());
      const bays = ['cl', 'pst', 'gnd', 'seq', 'twr', 'rwb', 'arr', 'pdc'];
      p.commit(() => {
        p.state.strips.forEach((s, i) => { s.bay = s.kind === 'arr' ? (i % 2 ? 'arr' : 'twr') : bays[i % bays.length]; });
      }, false);
      const strips = p.state.strips.length;
      const settle = () => document.body.getBoundingClientRect();
      const times = { merge: [], save: [], render: [], mr: [], all: [] };
      const t = 1_000_000_000_000;
      for (let k = 0; k < runs; k++) {
        for (const f of flights) f.lat += 0.0005;
        for (let j = 0; j < changes; j++) {
          const f = flights[(k * 7 + j * 13) % withStrips];
          f.squawk = String(4701 + ((k + j) % 40));
          f.cfl = (k % 5) * 1000;
        }
        const t0 = performance.now();
        const changed = p.ingestES(snap(), t + k * 1500, 0);
        const t1 = performance.now();
        if (changed) p.save();
        const t2 = performance.now();
        if (changed) p.render();
        settle();
        const t3 = performance.now();
        times.merge.push(t1 - t0);
        times.save.push(t2 - t1);
        times.render.push(t3 - t2);
        times.mr.push(t1 - t0 + t3 - t2);
        times.all.push(t3 - t0);
        await new Promise(r => setTimeout(r, 0));
      }
      const stat = xs => {
        xs.sort((a, b) => a - b);
        return [xs[Math.floor(xs.length / 2)], xs[Math.floor(xs.length * 0.95)]];
      };
      return { strips, ...Object.fromEntries(Object.entries(times).map(([k, v]) => [k, stat(v)])) };
    }, { n, withStrips, changes, runs: RUNS });
    rows.push({ n, changes, ...r });
    await context.close();
  }
} finally {
  await browser.close();
}
const f = ([med, p95]) => `${med.toFixed(2).padStart(6)} ${p95.toFixed(2).padStart(6)}`;
console.log(`snapshot benchmark, Chromium headless, ${cpus()[0]?.model ?? 'cpu'} x${cpus().length}`);
console.log('median and p95 (ms)');
console.log('flights strips changed |     merge     |     save      |    render     | merge+render  |   all');
for (const r of rows) {
  console.log(`${String(r.n).padStart(7)} ${String(r.strips).padStart(6)} ${String(r.changes).padStart(7)} | ${f(r.merge)} | ${f(r.save)} | ${f(r.render)} | ${f(r.mr)} | ${f(r.all)}`);
}
