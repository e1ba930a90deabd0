// Chromium benchmark of the live board: sealing 200 values at once (one exchange's worth),
// and how long a value put on board A takes to reach board B with 20 boards in one room
// through the relay (each board its own context and storage).
//   node board/bench/live.bench.mjs        (make bench runs it)
import { cpus } from 'node:os';
import { launch } from '../test/support/browser.mjs';
import { startRelay, liveBoard, openLive, cleanUp } from '../test/support/live.mjs';

const SEAL_RUNS = 40;
const BOARDS = 20;
const SAMPLES = 60;

const stats = xs => {
  const s = [...xs].sort((a, b) => a - b);
  return { med: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)], max: s[s.length - 1] };
};

// The relay's idle `wait`: its default, and the least the board takes. Every board here comes
// from one address, so the relay's per-address rate is raised above 20 boards' polling.
const WAITS = [1000, 500];
const relayOf = wait => startRelay({ extra: { RELAY_WAIT_MS: wait, RELAY_RATE: 1000, RELAY_BURST: 2000 } });

const browser = await launch();
let sealing, firstSeal;
const propagation = [];
try {
  {
    const relay = await relayOf(WAITS[0]);
    const url = await liveBoard(relay.url);
    // Sealing: 200 values of the sizes one exchange carries (make records, fields, orders).
    const { context, page } = await openLive(browser, url);
    ({ sealing, firstSeal } = await page.evaluate(async runs => {
      const { seal } = window.__probe.live.env;
      const value = i => (i % 4 === 0
        ? { kind: 'dep', bay: 'cl', d: { cs: 'ACA' + i, type: 'B738', sid: 'KARIS3', route: 'DCT YQR J500 YYZ' }, fl: { cl: true } }
        : i % 4 === 1 ? ['F:dep:ACA1:CYWG', 'F:dep:WJA2:CYWG', 'F:arr:JZA3:CYYZ'] : i % 4 === 2 ? 'KARIS3' : true);
      const t0 = performance.now();
      await seal('c|arr', '31'); // derives the keys, once per page
      const first = performance.now() - t0;
      const times = [];
      for (let r = 0; r < runs; r++) {
        const start = performance.now();
        await Promise.all(Array.from({ length: 200 }, (_, i) => seal(`F:dep:T${i}:CYWG|d.f${r % 9}`, value(i + r))));
        times.push(performance.now() - start);
      }
      return { sealing: times, firstSeal: first };
    }, SEAL_RUNS));
    await context.close();
    await relay.stop();
  }

  for (const wait of WAITS) {
    const relay = await relayOf(wait);
    const url = await liveBoard(relay.url);
    // Propagation: 20 boards on; A puts a value, B notes when it arrives.
    const boards = [];
    for (let i = 0; i < BOARDS; i++) {
      const b = await openLive(browser, url);
      await b.page.evaluate(() => {
        const p = window.__probe;
        window.__arrived = new Map();
        p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
        p.hooks.syncApply = () => {
          for (const [, v] of p.live.takeInbox()) if (!window.__arrived.has(v)) window.__arrived.set(v, Date.now());
        };
        p.live.syncConnect(p.live.sync.url, p.live.sync.key, '');
      });
      boards.push(b);
    }
    for (const b of boards) {
      await b.page.waitForFunction(n => window.__probe.live.sync.state === 'on' && window.__probe.live.sync.peers.length === n,
        BOARDS, { polling: 50, timeout: 30000 });
    }
    const [a, b] = boards;
    const times = [];
    for (let i = 0; i < SAMPLES; i++) {
      await new Promise(r => setTimeout(r, 200 + Math.random() * 1100)); // any moment of B's pause
      const mark = `P${wait}-${i}`;
      const sent = await a.page.evaluate(m => {
        window.__probe.live.put('t|0', m);
        return Date.now();
      }, mark);
      const at = await b.page.waitForFunction(m => window.__arrived.get(m), mark, { polling: 5, timeout: 20000 });
      times.push((await at.jsonValue()) - sent);
    }
    const lost = (await Promise.all(boards.map(x => x.page.evaluate(() =>
      window.__probe.said.filter(m => m.text.startsWith('Sync lost')).length)))).reduce((x, y) => x + y);
    propagation.push({ wait, times, lost });
    for (const x of boards) await x.context.close();
    await relay.stop();
  }
} finally {
  await browser.close();
  cleanUp();
}

const f = x => x.toFixed(1).padStart(7);
const s = stats(sealing);
console.log(`live board benchmark, Chromium headless, ${cpus()[0]?.model ?? 'cpu'} x${cpus().length}`);
console.log(`sealing 200 values (ms, ${SEAL_RUNS} runs):   med ${f(s.med)}  p95 ${f(s.p95)}  max ${f(s.max)}` +
  `   (first seal of the page, deriving the keys: ${firstSeal.toFixed(1)} ms)`);
for (const { wait, times, lost } of propagation) {
  const p = stats(times);
  console.log(`propagation A -> B, ${BOARDS} boards, relay wait ${wait} ms (ms, ${SAMPLES} values):  med ${f(p.med)}  ` +
    `p95 ${f(p.p95)}  max ${f(p.max)}  losses ${lost}`);
}
