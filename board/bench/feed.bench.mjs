// Chromium benchmark of reading a saved network feed (FEED FILE) of 1,500 pilots into a board
// of 150 strips: the text parsed, taken in (`ingestFeed` through the change pipeline: the
// strips made or matched, saved, redrawn up to the new layout). Two boards: one whose 150 strips
// are that feed's own (a second load: every flight matched, nothing new), and one of 150
// strips made by hand that the feed's flights join. Median and 95th percentile of many runs.
//   node board/bench/feed.bench.mjs        (make bench runs it)
import { cpus } from 'node:os';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../test/support/browser.mjs';
import { makeFeed } from '../../tools/vatsim-feed.mjs';

const RUNS = 40;

await buildProbe();
const { feed } = makeFeed({ pilots: 1500, seed: 5 });
const text = JSON.stringify(feed);
const browser = await launch();
const rows = [];
try {
  for (const again of [true, false]) {
    const { context, page } = await openBoard(browser, { url: probeUrl });
    await ready(page);
    const r = await page.evaluate(async ({ text, again, runs }) => {
      const p = window.__probe;
      const settle = () => document.body.getBoundingClientRect();
      p.commit(() => { p.state.strips.length = 0; }, false);
      // The board's 150 strips: the feed's own topped up by hand, or all by hand.
      const fill = () => {
        p.state.strips.length = 0;
        if (again) p.hooks.ingestFeed(JSON.parse(text));
        const bays = ['cl', 'pst', 'gnd', 'seq', 'twr', 'rwb', 'arr', 'pdc'];
        for (let i = p.state.strips.length; i < 150; i++) {
          p.state.strips.push(p.blankStrip(i % 3 ? 'dep' : 'arr', { cs: 'HND' + i, dest: 'CYYZ', type: 'M/B738/L' },
            { bay: bays[i % bays.length] }));
        }
        p.render();
        settle();
      };
      const made = [];
      const times = [];
      fill();
      const kept = JSON.stringify(p.state.strips);
      for (let k = 0; k < runs; k++) {
        if (!again) {
          p.state.strips = JSON.parse(kept);
          p.render();
          settle();
        }
        await new Promise(r => setTimeout(r, 0));
        const t0 = performance.now();
        const res = p.hooks.ingestFeed(JSON.parse(text));
        settle();
        times.push(performance.now() - t0);
        made.push(res.fresh);
      }
      times.sort((a, b) => a - b);
      return { before: JSON.parse(kept).length, after: p.state.strips.length, fresh: made[0],
        med: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)] };
    }, { text, again, runs: RUNS });
    rows.push({ again, ...r });
    await context.close();
  }
} finally {
  await browser.close();
}
console.log(`feed file benchmark, Chromium headless, ${cpus()[0]?.model ?? 'cpu'} x${cpus().length}`);
console.log(`feed: ${feed.pilots.length} pilots, ${(text.length / 1e6).toFixed(2)} MB; median and p95 (ms) of parse + take in + save + redraw`);
console.log('board                      strips before  new  after |  median    p95');
for (const r of rows) {
  const name = r.again ? 'the feed\'s own (reloaded)' : '150 made by hand';
  console.log(`${name.padEnd(26)} ${String(r.before).padStart(13)} ${String(r.fresh).padStart(4)} ${String(r.after).padStart(6)} | ${r.med.toFixed(2).padStart(7)} ${r.p95.toFixed(2).padStart(6)}`);
}
