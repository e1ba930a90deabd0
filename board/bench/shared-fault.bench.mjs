// Three boards change strip fields at random while the relay is killed and restarted twice;
// afterwards every board must show the same strips and every field the latest change made to
// it. Run: DISPLAY=:N node board/bench/shared-fault.bench.mjs [seconds]
import { launch } from '../test/support/browser.mjs';
import { startRelay, liveBoard, linkedLive, cleanUp } from '../test/support/live.mjs';

const SECONDS = Number(process.argv[2] ?? 120);
const FLIGHTS = ['ACA1', 'WJA2', 'JZA3', 'DAL4'];
const FIELDS = ['rmk', 'gate', 'hdg', 'intxn'];

const browser = await launch();
let relay = await startRelay();
const url = await liveBoard(relay.url);
const port = Number(new URL(relay.url).port);

const board = () => linkedLive(browser, url);
const boards = [await board(), await board(), await board()];
await boards[0].page.evaluate(list => {
  const p = window.__probe;
  p.commit(() => {
    for (const cs of list) {
      const s = p.blankStrip('dep', 'cl');
      s.fp = { callsign: cs, dep: 'CYWG', dest: 'CYYZ' };
      s.d.cs = cs;
      p.state.strips.push(s);
    }
  });
}, FLIGHTS);
for (const { page } of boards) {
  await page.waitForFunction(n => window.__probe.state.strips.filter(s => s.fp).length === n, FLIGHTS.length, { polling: 50 });
}

// The latest change of every field, by the time it was made (boards share one clock here).
const latest = new Map();
let changes = 0;
const start = Date.now();
const kills = [SECONDS / 3, (2 * SECONDS) / 3].map(s => start + s * 1000);
let killed = 0;
while (Date.now() - start < SECONDS * 1000) {
  if (killed < kills.length && Date.now() >= kills[killed]) {
    await relay.stop();
    await new Promise(r => setTimeout(r, 3000));
    relay = await startRelay({ data: relay.data, port });
    killed += 1;
  }
  const i = Math.floor(Math.random() * boards.length);
  const cs = FLIGHTS[Math.floor(Math.random() * FLIGHTS.length)];
  const f = FIELDS[Math.floor(Math.random() * FIELDS.length)];
  const v = `${'ABC'[i]}${changes}`;
  const at = await boards[i].page.evaluate(([cs, f, v]) => {
    const p = window.__probe;
    const s = p.state.strips.find(x => x.d.cs === cs);
    if (!s || !p.idle()) return 0;
    p.commit(() => { s.d[f] = v; });
    return Date.now();
  }, [cs, f, v]);
  if (at) { latest.set(`${cs}.${f}`, { v, at }); changes += 1; }
  await new Promise(r => setTimeout(r, 50 + Math.random() * 150));
}

const view = page => page.evaluate(([list, fields]) => Object.fromEntries(list.map(cs => {
  const s = window.__probe.state.strips.find(x => x.d.cs === cs);
  return [cs, s ? Object.fromEntries(fields.map(f => [f, s.d[f]])) : null];
})), [FLIGHTS, FIELDS]);
const want = Object.fromEntries(FLIGHTS.map(cs => [cs, Object.fromEntries(FIELDS.map(f => [f, latest.get(`${cs}.${f}`)?.v ?? '']))]));
const deadline = Date.now() + 30000;
let views = [];
let settledMs = 0;
for (;;) {
  views = await Promise.all(boards.map(b => view(b.page)));
  if (views.every(x => JSON.stringify(x) === JSON.stringify(want))) { settledMs = 30000 - (deadline - Date.now()); break; }
  if (Date.now() > deadline) break;
  await new Promise(r => setTimeout(r, 250));
}
const same = views.every(x => JSON.stringify(x) === JSON.stringify(views[0]));
const lost = [];
for (const cs of FLIGHTS) for (const f of FIELDS) {
  for (const [i, x] of views.entries()) if (x[cs]?.[f] !== want[cs][f]) lost.push(`${'ABC'[i]} ${cs}.${f}: ${x[cs]?.[f]} (want ${want[cs][f]})`);
}
console.log(JSON.stringify({ seconds: SECONDS, changes, relayRestarts: killed, sameBoard: same, lastChangesLost: lost.length,
  settledAfterMs: settledMs, lost: lost.slice(0, 10) }));
await browser.close();
await relay.stop();
cleanUp();
process.exit(same && !lost.length ? 0 : 1);
