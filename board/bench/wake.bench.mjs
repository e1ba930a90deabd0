// Chromium benchmark of the wake and runway-traffic marks: one repaint tick (wakePaint) over
// 150 strips with 10 wake timers running, median and 95th percentile over many ticks.
//   node board/bench/wake.bench.mjs        (make bench runs it)
import { launch, openBoard, ready, buildProbe, probeUrl } from '../test/support/browser.mjs';
import { cpus } from 'node:os';

const RUNS = 400;
await buildProbe();
const browser = await launch();
let r;
try {
  const { context, page } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  r = await page.evaluate(async runs => {
    const p = window.__probe;
    const bays = ['cl', 'pst', 'gnd', 'seq', 'twr', 'rwb', 'air', 'arr'];
    const types = ['H/B77W/L', 'M/B738/L', 'DH8D', 'C172', 'A388'];
    const now = Date.now();
    p.commit(() => {
      p.state.strips.length = 0;
      for (let i = 0; i < 150; i++) {
        const kind = i % 4 === 0 ? 'arr' : 'dep';
        const s = p.blankStrip(kind, { cs: 'WAK' + i, dept: kind === 'arr' ? 'CYYZ' : 'CYWG', dest: kind === 'arr' ? 'CYWG' : 'CYYZ',
          type: types[i % types.length], rwy: ['36', '31', '18'][i % 3], hs: i % 17 === 0 ? '18/36' : '' });
        s.bay = i < 10 ? 'air' : bays[i % bays.length];
        if (i < 10) s.d.toff = `${now - i * 9000}|${s.d.rwy}||D`;
        p.state.strips.push(s);
      }
    }, false);
    const paint = p.hooks.repaintMarks;
    const times = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      paint();
      document.body.getBoundingClientRect();
      times.push(performance.now() - t0);
      if (i % 20 === 0) await new Promise(res => setTimeout(res, 0));
    }
    times.sort((a, b) => a - b);
    const held = document.querySelectorAll('#board .strip.whold').length;
    return { med: times[Math.floor(runs / 2)], p95: times[Math.floor(runs * 0.95)], held };
  }, RUNS);
  await context.close();
} finally {
  await browser.close();
}
console.log(`wake marks benchmark, Chromium headless, ${cpus()[0]?.model ?? 'cpu'} x${cpus().length}`);
console.log(`150 strips, 10 timers, ${r.held} strips red: one paint tick median ${r.med.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms`);
