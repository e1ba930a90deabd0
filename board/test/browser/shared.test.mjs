// Strips shared through the relay: boards in one room, each its own Chromium context and
// storage, linked to EuroScope as far as the live board is concerned.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { startRelay, linkedLive, liveSuite, openLive } from '../support/live.mjs';

const suite = liveSuite();

const board = () => linkedLive(suite.browser, suite.url);

// A departure made on the page through the board's own pipeline.
const addFlight = (page, cs) => page.evaluate(cs => {
  const p = window.__probe;
  p.commit(() => {
    const s = p.blankStrip('dep', 'cl');
    s.fp = { callsign: cs, dep: 'CYWG', dest: 'CYYZ', type: 'A320' };
    s.d.cs = cs;
    p.state.strips.push(s);
  });
}, cs);
const change = (page, cs, fn, arg) => page.evaluate(([cs, fn, arg]) => {
  const p = window.__probe;
  const s = p.state.strips.find(x => x.d.cs === cs);
  p.commit(() => new Function('s', 'p', 'arg', fn)(s, p, arg));
}, [cs, fn, arg]);
const stripOf = (page, cs) => page.evaluate(cs => {
  const s = window.__probe.state.strips.find(x => x.d.cs === cs);
  return s ? { bay: s.bay, d: s.d, fl: s.fl } : null;
}, cs);
const until = (page, fn, arg) => page.waitForFunction(fn, arg, { polling: 50, timeout: 10000 });
// How many strips of each of this test's callsigns a board holds, on the board and among the
// dropped ones (the room keeps the strips of earlier tests).
const counts = (page, mine) => page.evaluate(mine => {
  const n = list => list.filter(s => mine.includes(s.d.cs)).reduce((m, s) => ({ ...m, [s.d.cs]: (m[s.d.cs] ?? 0) + 1 }), {});
  return { on: n(window.__probe.state.strips), dropped: n(window.__probe.state.closed) };
}, mine);
const hasAll = (page, list) => until(page, l => l.every(cs => window.__probe.state.strips.some(s => s.d.cs === cs)), list);

test('a strip made, moved, edited, dropped and restored on one board shows on the others, and nothing goes to EuroScope', async () => {
  const [a, b, c] = [await board(), await board(), await board()];
  await addFlight(a.page, 'ACA123');
  for (const { page } of [b, c]) await until(page, () => window.__probe.state.strips.some(s => s.d.cs === 'ACA123'));
  await change(a.page, 'ACA123', "s.bay = 'gnd'; s.d.sid = 'LORNE'; s.fl.fr = true;");
  for (const { page } of [b, c]) {
    await until(page, () => window.__probe.state.strips.find(s => s.d.cs === 'ACA123')?.bay === 'gnd');
    const s = await stripOf(page, 'ACA123');
    assert.deepEqual([s.d.sid, s.fl.fr], ['LORNE', true]);
  }
  // Dropped on B: gone from A and C.
  await change(b.page, 'ACA123', 'const i = p.state.strips.indexOf(s); p.state.strips.splice(i, 1); p.state.closed.unshift(s);');
  for (const { page } of [a, c]) await until(page, () => !window.__probe.state.strips.some(s => s.d.cs === 'ACA123'));
  // Restored on C: back everywhere.
  await c.page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => { p.state.strips.push(p.state.closed.shift()); });
  });
  for (const { page } of [a, b]) await until(page, () => window.__probe.state.strips.some(s => s.d.cs === 'ACA123'));
  for (const { page } of [b, c]) assert.deepEqual(await page.evaluate(() => window.__probe.commands), []);
  assert.deepEqual([...a.errors, ...b.errors, ...c.errors], []);
  for (const x of [a, b, c]) await x.context.close();
});

test('the later of two changes to one field within a second wins on every board', async () => {
  const [a, b] = [await board(), await board()];
  await addFlight(a.page, 'WJA9');
  await until(b.page, () => window.__probe.state.strips.some(s => s.d.cs === 'WJA9'));
  await change(a.page, 'WJA9', "s.d.rmk = 'FIRST';");
  await change(b.page, 'WJA9', "s.d.rmk = 'SECOND';");
  for (const { page } of [a, b]) await until(page, () => window.__probe.state.strips.find(s => s.d.cs === 'WJA9')?.d.rmk === 'SECOND');
  for (const x of [a, b]) await x.context.close();
});

test('hostile values from another board are cleaned and never shown as markup', async () => {
  const [a, b] = [await board(), await board()];
  await addFlight(a.page, 'JZA7');
  await until(b.page, () => window.__probe.state.strips.some(s => s.d.cs === 'JZA7'));
  await a.page.evaluate(() => {
    const put = window.__probe.live.put;
    put('F:dep:JZA7:CYWG|d.rmk', '<img src=x onerror="window.__pwned=1">' + 'x'.repeat(20000));
    put('F:dep:JZA7:CYWG|d.sid', 42);
    put('F:dep:JZA7:CYWG|fl.cl', 'yes');
    put('F:dep:JZA7:CYWG|bay', 'nowhere');
    put('c|ops', { sp: '7', wx: { CYWG: '<b>' }, hs: { a: 1 } });
    put('M:evil1|make', { kind: 'memo', bay: 'info', text: '<script>window.__pwned=2</script>', d: 5, fl: [] });
  });
  await until(b.page, () => window.__probe.state.strips.find(s => s.d.cs === 'JZA7')?.d.rmk.length === 1000);
  await until(b.page, () => window.__probe.state.strips.some(s => s.id === 'evil1'));
  const s = await stripOf(b.page, 'JZA7');
  assert.deepEqual([s.bay, s.d.sid, s.fl.cl], ['cl', '', false]);
  assert.deepEqual(await b.page.evaluate(() => window.__probe.state.cfg.ops.sp), '4');
  assert.equal(await b.page.evaluate(() => window.__pwned), undefined);
  assert.equal(await b.page.evaluate(() => document.querySelectorAll('#board img[src=x], #board script').length), 0);
  assert.deepEqual(b.errors, []);
  for (const x of [a, b]) await x.context.close();
});

test('a board back after a long time never seeds its left-over strips; its new ones it does', async () => {
  const a = await board();
  await addFlight(a.page, 'OLD1');
  await a.page.evaluate(() => {
    const p = window.__probe;
    p.live.record.old = p.state.strips.filter(s => s.d.cs === 'OLD1').map(s => s.id);
    p.live.sync.outbox.clear();
    p.live.sync.store.clear();
    p.commit(() => {
      const s = p.blankStrip('dep', 'cl');
      s.fp = { callsign: 'NEW1', dep: 'CYWG', dest: 'CYYZ' };
      s.d.cs = 'NEW1';
      p.state.strips.push(s);
    }, false);
    p.hooks.syncShareAll();
  });
  const names = await a.page.evaluate(() => [...window.__probe.live.sync.outbox.keys()]);
  assert.ok(names.includes('F:dep:NEW1:CYWG|make'), names.join());
  assert.ok(!names.some(k => k.includes('OLD1')), names.join());
  await a.context.close();
});

test('a board cut off from the relay sends what it changed when the relay is back, without undoing a newer change', async () => {
  const [a, b] = [await board(), await board()];
  await addFlight(a.page, 'DLH4');
  await until(b.page, () => window.__probe.state.strips.some(s => s.d.cs === 'DLH4'));
  const port = Number(new URL(suite.relay.url).port);
  await suite.relay.stop();
  await change(a.page, 'DLH4', "s.d.gate = 'B4'; s.d.rmk = 'OLD';");
  await a.page.waitForFunction(() => window.__probe.live.sync.state === 'lost', null, { polling: 50, timeout: 20000 });
  suite.relay = await startRelay({ data: suite.relay.data, port });
  // B's change is made after A's, while A is still away: it must stand.
  await change(b.page, 'DLH4', "s.d.rmk = 'NEW';");
  for (const { page } of [a, b]) {
    await until(page, () => {
      const s = window.__probe.state.strips.find(x => x.d.cs === 'DLH4');
      return s?.d.gate === 'B4' && s?.d.rmk === 'NEW';
    });
  }
  for (const x of [a, b]) await x.context.close();
});

test('a plan change accepted on one board is accepted on another that waits with the same change, and not on one with another', async () => {
  const [a, b, c] = [await board(), await board(), await board()];
  await addFlight(a.page, 'ACA55');
  const plan = { callsign: 'ACA55', type: 'A320', dep: 'CYWG', dest: 'CYYZ', alt: 'FL350', route: 'KARIS3 KARIS J504 DUNOP', rules: 'IFR' };
  const changed = { ...plan, alt: 'FL370', route: 'VOGIG2 VOGIG J504 DUNOP' };
  // Each board's own EuroScope brought the newer plan: B and A the same, C one with another level.
  for (const [{ page }, chg] of [[a, changed], [b, changed], [c, { ...changed, alt: 'FL390' }]]) {
    await until(page, () => window.__probe.state.strips.some(s => s.d.cs === 'ACA55'));
    await page.evaluate(([plan, chg]) => {
      const p = window.__probe;
      const s = p.state.strips.find(x => x.d.cs === 'ACA55');
      Object.assign(s.d, { alt: '350', route: plan.route });
      Object.assign(s.o, { alt: '350', route: plan.route });
      s.fp = plan;
      s.chg = chg;
      p.render();
    }, [plan, chg]);
  }
  await a.page.click('#board .strip:has(.cs b:text-is("ACA55")) .cs');
  await a.page.click('#editor [data-ed="accept"]');
  await a.page.keyboard.press('Escape');
  await until(b.page, () => window.__probe.state.strips.find(s => s.d.cs === 'ACA55')?.chg === null);
  const got = await b.page.evaluate(() => {
    const s = window.__probe.state.strips.find(x => x.d.cs === 'ACA55');
    return [s.d.alt, s.o.route, s.fp.alt, s.accepted];
  });
  assert.deepEqual(got, ['370', 'VOGIG2 VOGIG J504 DUNOP', 'FL370', 'A320|IFR|CYWG|CYYZ|370|VOGIG J504 DUNOP']);
  // C saw the same value arrive and kept its own, different change waiting (the fields A
  // changed arrive as any field does).
  await until(c.page, () => window.__probe.live.sync.store.has('F:dep:ACA55:CYWG|accepted')
    && window.__probe.state.strips.find(s => s.d.cs === 'ACA55').d.alt === '370');
  const cs = await c.page.evaluate(() => window.__probe.state.strips.find(x => x.d.cs === 'ACA55'));
  assert.deepEqual([cs.chg?.alt, cs.fp.alt, cs.o.route, cs.accepted], ['FL390', 'FL350', 'KARIS3 KARIS J504 DUNOP', '']);
  for (const { page } of [b, c]) assert.deepEqual(await page.evaluate(() => window.__probe.commands), []);
  assert.deepEqual([...a.errors, ...b.errors, ...c.errors], []);
  for (const x of [a, b, c]) await x.context.close();
});

test('the relay restarted with its store deleted is filled again by the boards: a board joining after finds every strip once', async () => {
  const [a, b] = [await board(), await board()];
  await addFlight(a.page, 'ACA61');
  await addFlight(b.page, 'WJA62');
  for (const { page } of [a, b]) await hasAll(page, ['ACA61', 'WJA62']);
  const port = Number(new URL(suite.relay.url).port);
  const { data } = suite.relay;
  await suite.relay.stop();
  rmSync(data, { recursive: true, force: true });
  suite.relay = await startRelay({ data, port });
  const c = await board();
  await hasAll(c.page, ['ACA61', 'WJA62']);
  for (const { page } of [a, b, c]) assert.deepEqual(await counts(page, ['ACA61', 'WJA62']), { on: { ACA61: 1, WJA62: 1 }, dropped: {} });
  assert.deepEqual([...a.errors, ...b.errors, ...c.errors], []);
  for (const x of [a, b, c]) await x.context.close();
});

test('CLEAR BOARD empties this board only, and the shared strips come back from the live board', async () => {
  const [a, b] = [await board(), await board()];
  await addFlight(a.page, 'ACA71');
  await hasAll(b.page, ['ACA71']);
  // On B only: a strip nobody shared, a dropped one and a drop mark.
  await b.page.evaluate(() => {
    const p = window.__probe;
    const s = p.blankStrip('dep', 'cl');
    s.fp = { callsign: 'LOC72', dep: 'CYWG', dest: 'CYYZ' };
    s.d.cs = 'LOC72';
    p.state.strips.push(s);
    p.state.closed.push({ ...s, id: 'x72', d: { ...s.d, cs: 'OLD72' } });
    p.state.gone['OLD72|dep|CYWG|CYYZ'] = { t: Date.now(), link: '' };
    p.save();
    p.render();
  });
  await b.page.waitForSelector('#loading', { state: 'detached' });
  await b.page.click('#btn-setup');
  await b.page.click('#su-clear');
  await until(b.page, () => window.__probe.state.strips.some(s => s.d.cs === 'ACA71'));
  assert.deepEqual(await counts(b.page, ['ACA71', 'LOC72', 'OLD72']), { on: { ACA71: 1 }, dropped: {} });
  assert.deepEqual(await b.page.evaluate(() => window.__probe.state.gone), {});
  // Nothing went to the others: A keeps its strip and never saw B's own.
  await b.page.waitForFunction(() => window.__probe.live.sync.outbox.size === 0);
  assert.deepEqual(await counts(a.page, ['ACA71', 'LOC72', 'OLD72']), { on: { ACA71: 1 }, dropped: {} });
  assert.equal(await a.page.evaluate(() => window.__probe.live.sync.store.get('F:dep:ACA71:CYWG|gone')), false);
  assert.deepEqual([...a.errors, ...b.errors], []);
  for (const x of [a, b]) await x.context.close();
});

test('a board away from the relay for minutes comes back with its changes, keeps the newer one of another board and doubles nothing', async () => {
  // A runs on the page's clock, so its minutes away pass at once.
  const a = await openLive(suite.browser, suite.url, { clock: true });
  const run = async (fn, ms = 60000) => {
    for (let t = 0; t < ms; t += 250) {
      if (await a.page.evaluate(fn)) return;
      await a.page.clock.runFor(250);
      await new Promise(r => setTimeout(r, 10));
    }
    throw new Error('timed out: ' + fn);
  };
  await a.page.evaluate(() => {
    const p = window.__probe;
    p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
    p.state.strips.length = 0;
    p.state.closed.length = 0;
    p.save();
    p.live.syncConnect(p.live.sync.url, p.live.sync.key, '');
  });
  await run(() => window.__probe.live.sync.state === 'on');
  const b = await board();
  await addFlight(b.page, 'DLH81');
  await run(() => window.__probe.state.strips.some(s => s.d.cs === 'DLH81'));
  // A loses the relay; its change waits while B changes one of the same fields after it.
  await a.page.evaluate(() => {
    const l = window.__probe.live;
    window.__fetch = l.env.fetch;
    l.env.fetch = () => Promise.reject(new TypeError('Failed to fetch'));
  });
  await change(a.page, 'DLH81', "s.d.gate = 'B4'; s.d.rmk = 'OLD';");
  await run(() => window.__probe.live.sync.state === 'lost');
  await change(b.page, 'DLH81', "s.d.rmk = 'NEW';");
  await b.page.waitForFunction(() => window.__probe.live.sync.outbox.size === 0);
  await a.page.clock.runFor(5 * 60000);
  assert.equal(await a.page.evaluate(() => window.__probe.live.sync.state), 'lost');
  await a.page.evaluate(() => { window.__probe.live.env.fetch = window.__fetch; });
  const settled = () => {
    const s = window.__probe.state.strips.find(x => x.d.cs === 'DLH81');
    return s?.d.gate === 'B4' && s?.d.rmk === 'NEW';
  };
  await run(settled);
  await until(b.page, settled);
  for (const { page } of [a, b]) assert.deepEqual(await counts(page, ['DLH81']), { on: { DLH81: 1 }, dropped: {} });
  assert.deepEqual([...a.errors, ...b.errors], []);
  for (const x of [a, b]) await x.context.close();
});

const JOIN = ['ACA91', 'LOC92', 'SMP93', 'OLD94', 'NEW95'];
test('joining a room others have up clears the strips only this board has; shared ones, dropped ones and its changes under way stay', async () => {
  const a = await board();
  await addFlight(a.page, 'ACA91');
  await a.page.waitForFunction(() => window.__probe.live.sync.outbox.size === 0);
  const c = await openLive(suite.browser, suite.url);
  await c.page.evaluate(() => {
    const p = window.__probe;
    p.hooks.esLook = () => ({ linked: true, apt: 'CYWG', procs: [], flights: [], squawks: [] });
    const mk = (cs, extra = {}) => {
      const s = p.blankStrip('dep', 'cl');
      s.fp = { callsign: cs, dep: 'CYWG', dest: 'CYYZ', type: 'A320' };
      s.d.cs = cs;
      return Object.assign(s, extra);
    };
    p.state.strips.length = 0;
    p.state.closed.length = 0;
    // The same flight from its own EuroScope, one of its own, a sample strip; one dropped.
    p.state.strips.push(mk('ACA91'), mk('LOC92'), mk('SMP93', { sample: true }));
    p.state.closed.push(mk('OLD94'));
    p.save();
    p.render();
    p.live.syncConnect(p.live.sync.url, p.live.sync.key, '');
    // Made while the first exchange is under way: still being sent when the room answers.
    p.commit(() => { p.state.strips.push(mk('NEW95')); });
  });
  await until(c.page, () => window.__probe.said.some(m => m.text.startsWith('Sync: joined')));
  assert.ok((await c.page.evaluate(() => window.__probe.said.map(m => m.text)))
    .includes('Sync: joined the shared board for CYWG. 2 strips only on this board were cleared.'));
  assert.deepEqual(await counts(c.page, JOIN), { on: { ACA91: 1, NEW95: 1 }, dropped: { OLD94: 1 } });
  assert.equal(await c.page.$$eval('#board .strip', els => els.filter(e => /LOC92|SMP93/.test(e.textContent)).length), 0);
  await hasAll(a.page, ['NEW95']);
  assert.deepEqual(await counts(a.page, JOIN), { on: { ACA91: 1, NEW95: 1 }, dropped: {} });
  assert.deepEqual([...a.errors, ...c.errors], []);
  for (const x of [a, c]) await x.context.close();
});

// The drawn strips of a board that differ from their markup now.
const staleOn = page => page.evaluate(() => {
  const p = window.__probe;
  const tpl = document.createElement('template');
  return p.state.strips.filter(s => {
    const node = document.querySelector(`#bay-${s.bay} .list .strip[data-id="${s.id}"]`);
    tpl.innerHTML = p.stripHTML(s);
    return !node || !node.isEqualNode(tpl.content.firstElementChild);
  }).map(s => s.d.cs || s.text);
});

// Changes on one board, and when the other has taken each in: [what, change on A, test on B].
const ARRIVING = [
  ['moved, flagged and given a SID', "s.bay = 'gnd'; s.d.sid = 'VOGIG2'; s.fl.cl = true; s.fl.ice = true;",
    () => window.__probe.state.strips.find(s => s.d.cs === 'RDR1')?.fl.ice === true],
  ['a hold-short point and a PDC code', "s.d.hs = 'A'; s.d.pdc = 'K7';",
    () => window.__probe.state.strips.find(s => s.d.cs === 'RDR1')?.d.pdc === 'K7'],
  ['dropped while another is made', "p.state.strips.splice(p.state.strips.indexOf(s), 1); p.state.closed.unshift(s);"
    + " const n = p.blankStrip('dep', 'cl'); n.fp = { callsign: 'RDR2', dep: 'CYWG', dest: 'CYYZ', type: 'A320' };"
    + " n.d.cs = 'RDR2'; p.state.strips.push(n);",
  () => window.__probe.state.strips.some(s => s.d.cs === 'RDR2') && !window.__probe.state.strips.some(s => s.d.cs === 'RDR1')],
  ['the other one moved on', "const n = p.state.strips.find(x => x.d.cs === 'RDR2'); n.bay = 'pdc'; n.d.rwy = '36';",
    () => window.__probe.state.strips.find(s => s.d.cs === 'RDR2')?.bay === 'pdc'],
];

test('what arrives from another board is drawn exactly as its markup', async () => {
  const [a, b] = [await board(), await board()];
  await addFlight(a.page, 'RDR1');
  await until(b.page, () => window.__probe.state.strips.some(s => s.d.cs === 'RDR1'));
  assert.deepEqual(await staleOn(b.page), []);
  for (const [what, fn, arrived] of ARRIVING) {
    await change(a.page, 'RDR1', `s = s ?? p.state.strips[0]; ${fn}`);
    await until(b.page, arrived);
    assert.deepEqual(await staleOn(b.page), [], what);
  }
  assert.deepEqual([...a.errors, ...b.errors], []);
  for (const x of [a, b]) await x.context.close();
});
