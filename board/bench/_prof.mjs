import { launch, openBoard, ready, buildProbe, probeUrl } from '../test/support/browser.mjs';
const n = Number(process.argv[2] ?? 400);
await buildProbe();
const browser = await launch();
const { context, page } = await openBoard(browser, { url: probeUrl });
await ready(page);
await page.evaluate(({ n }) => {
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
}, { n });
const cdp = await context.newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
await cdp.send('Profiler.start');
const t = await page.evaluate(async ({ n }) => {
  const p = window.__probe; const xs = [];
  for (let i = 0; i < 100; i++) {
    const s = p.state.strips[(i * 7) % n];
    const t0 = performance.now();
    p.commit(() => { s.fl.mark = !s.fl.mark; });
    document.body.getBoundingClientRect();
    xs.push(performance.now() - t0);
    await new Promise(r => setTimeout(r, 0));
  }
  xs.sort((a, b) => a - b);
  const a = performance.now(); for (let i = 0; i < 20; i++) JSON.stringify(p.state); const js = (performance.now() - a) / 20;
  return { med: xs[50], p95: xs[95], json: js };
}, { n });
const { profile } = await cdp.send('Profiler.stop');
const self = new Map(); const byId = new Map(profile.nodes.map(x => [x.id, x]));
const dt = profile.timeDeltas; const counts = new Map();
profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) ?? 0) + (dt[i] ?? 0)));
for (const [id, us] of counts) { const nd = byId.get(id); const k = `${nd.callFrame.functionName || '(anon)'} ${nd.callFrame.url.split('/').pop()}:${nd.callFrame.lineNumber}`; self.set(k, (self.get(k) ?? 0) + us); }
console.log(t);
console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 30).map(([k, v]) => `${(v / 1000).toFixed(1).padStart(8)} ms  ${k}`).join('\n'));
await browser.close();
