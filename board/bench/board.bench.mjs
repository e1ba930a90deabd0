// Chromium benchmark of the board: a change (commit: save + redraw) and a drag frame (one
// pointer move while a strip is dragged), with 50, 150, 400 and 1000 strips on the board.
// Each figure is the time in the page's own thread until the new layout is worked out
// (style and layout forced), median and 95th percentile over many runs; beside them the save
// alone, the redraw alone (render() after a save, up to the new layout), the whole board's
// JSON.stringify and one localStorage write of it (the plain save), and the sizes of the saved
// text and of the board's plain JSON.
//   node board/bench/board.bench.mjs        (make bench runs it)
import { launch, openBoard, ready, buildProbe, probeUrl } from '../test/support/browser.mjs';
import { cpus } from 'node:os';

const SIZES = [50, 150, 400, 1000];
const RUNS = 120;

await buildProbe();
const browser = await launch();
const rows = [];
try {
  for (const n of SIZES) {
    const { context, page } = await openBoard(browser, { url: probeUrl });
    await ready(page);
    const r = await page.evaluate(async ({ n, runs }) => {
      const p = window.__probe;
      const bays = ['cl', 'pst', 'gnd', 'seq', 'twr', 'rwb', 'air', 'arr', 'local', 'info', 'pdc'];
      p.commit(() => {
        p.state.strips.length = 0;
        for (let i = 0; i < n; i++) {
          const kind = i % 3 === 0 ? 'arr' : 'dep';
          const s = p.blankStrip(kind, { cs: 'BEN' + i, dest: 'CYYZ', dept: 'CYVR', type: 'M/B738/L', ssr: '4701', rwy: '36',
            etd: '1200', alt: '350', sid: i % 2 ? 'KARIS3' : '', route: 'DCT YQR' });
          s.bay = bays[i % bays.length];
          p.state.strips.push(s);
        }
      }, false);
      const stats = xs => {
        xs.sort((a, b) => a - b);
        return { med: xs[Math.floor(xs.length / 2)], p95: xs[Math.floor(xs.length * 0.95)] };
      };
      const settle = () => document.body.getBoundingClientRect();
      const change = [];
      for (let i = 0; i < runs; i++) {
        const s = p.state.strips[(i * 7) % n];
        const t0 = performance.now();
        p.commit(() => { s.fl.mark = !s.fl.mark; });
        settle();
        change.push(performance.now() - t0);
        await new Promise(r => setTimeout(r, 0));
      }
      // The save alone beside its parts done the plain way: the whole board's JSON and one write of it.
      const save = [], json = [], write = [];
      for (let i = 0; i < runs; i++) {
        const s = p.state.strips[(i * 11) % n];
        s.fl.mark = !s.fl.mark;
        let t0 = performance.now();
        p.save();
        save.push(performance.now() - t0);
        t0 = performance.now();
        const text = JSON.stringify(p.state);
        json.push(performance.now() - t0);
        t0 = performance.now();
        localStorage.setItem('bench-copy', text);
        write.push(performance.now() - t0);
        localStorage.removeItem('bench-copy');
      }
      // The redraw alone: a strip changed and saved, then render() up to the new layout.
      const redraw = [];
      for (let i = 0; i < runs; i++) {
        const s = p.state.strips[(i * 13) % n];
        s.fl.mark = !s.fl.mark;
        p.save();
        const t0 = performance.now();
        p.render();
        settle();
        redraw.push(performance.now() - t0);
        await new Promise(r => setTimeout(r, 0));
      }
      // A drag: press on a strip in GEN-CL, move past 8 px, then time each further move.
      const strip = document.querySelector('#bay-cl .list .strip .cs');
      const sr = strip.getBoundingClientRect();
      const fire = (type, x, y, target) => (target ?? document.elementFromPoint(x, y) ?? document.body).dispatchEvent(
        new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse', clientX: x, clientY: y,
          button: 0, buttons: 1, isPrimary: true }));
      fire('pointerdown', sr.left + 10, sr.top + 10, strip);
      fire('pointermove', sr.left + 30, sr.top + 30);
      const targets = ['#bay-gnd .list', '#bay-seq .list', '#bay-cl .list', '#bay-arr .list', '#bay-air .list'].map(q =>
        document.querySelector(q).getBoundingClientRect());
      const frame = [];
      for (let i = 0; i < runs * 3; i++) {
        const t = targets[i % targets.length];
        const x = t.left + 40 + (i % 5), y = t.top + ((i * 37) % Math.max(1, t.height));
        const t0 = performance.now();
        fire('pointermove', x, y);
        settle();
        frame.push(performance.now() - t0);
      }
      fire('pointercancel', 0, 0);
      const kb = t => (t?.length ?? 0) / 1024;
      return { change: stats(change), frame: stats(frame), save: stats(save), redraw: stats(redraw), json: stats(json),
        write: stats(write), savedKB: kb(localStorage.getItem('czwg-efs-v1')), jsonKB: kb(JSON.stringify(p.state)) };
    }, { n, runs: RUNS });
    rows.push({ n, ...r });
    await context.close();
  }
} finally {
  await browser.close();
}
const f = x => x.toFixed(2).padStart(7);
console.log(`board benchmark, Chromium headless, ${cpus()[0]?.model ?? 'cpu'} x${cpus().length}`);
console.log('strips | change med | change p95 | drag frame med | drag frame p95 | save med | redraw med | redraw p95 | JSON.stringify med | setItem med   (ms) | saved KB | JSON KB');
for (const r of rows) {
  console.log(`${String(r.n).padStart(6)} | ${f(r.change.med)}    | ${f(r.change.p95)}    | ${f(r.frame.med)}        | ${f(r.frame.p95)}        | `
    + `${f(r.save.med)}  | ${f(r.redraw.med)}    | ${f(r.redraw.p95)}    | ${f(r.json.med)}            | ${f(r.write.med)}        | `
    + `${r.savedKB.toFixed(0).padStart(8)} | ${r.jsonKB.toFixed(0).padStart(7)}`);
}
