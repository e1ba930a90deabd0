import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

const callsigns = page => page.$$eval('.strip:not(.ghost) .cs b', els => els.map(e => e.textContent));
const saved = (page, key = 'czwg-efs-v1') => page.evaluate(k => localStorage.getItem(k), key);

test('a first start from a file shows the seven sample strips in their bays, afresh at every start until saved', async () => {
  const { context, page, errors } = await openBoard(browser);
  await ready(page);
  const bays = await page.$$eval('.bay', els => Object.fromEntries(els.map(e =>
    [e.dataset.bay, [...e.querySelectorAll('.strip .cs b')].map(b => b.textContent)])));
  assert.deepEqual(bays.cl, ['PAG902', 'WJA454', 'ACA262']);
  assert.deepEqual(bays.gnd, ['WEN3310']);
  assert.deepEqual(bays.twr, ['CGXYZ']);
  assert.deepEqual(bays.arr, ['ACA255', 'WJA121']);
  assert.equal(await page.textContent('#bay-cl .count'), '3');
  assert.equal(await page.textContent('#status'),
    'Sample traffic. Choose your airport in SETUP, then open the board from EuroScope (.tavrin).');
  assert.equal(await saved(page), null, 'the sample is shown, not saved');
  assert.equal(await page.textContent('#stn'), 'CYWG TWR');
  assert.equal(await page.textContent('#brand'), 'Tavrin 1.5.3');
  await page.reload();
  assert.equal((await callsigns(page)).length, 7);
  assert.match(await page.textContent('#status'), /^Sample traffic\. /);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a start from the plug-in page is empty, and a saved board loses its sample strips', async () => {
  const { context, page } = await openBoard(browser);
  await ready(page);
  await page.evaluate(() => localStorage.setItem('czwg-efs-v1', JSON.stringify({ strips: [
    { id: 'smp1', bay: 'cl', kind: 'dep', sample: true, d: { cs: 'PAG902' } },
    { id: 'mine1', bay: 'gnd', kind: 'dep', d: { cs: 'HAND1' } },
  ] })));
  await context.addInitScript(() => { window.ES_BRIDGE = { token: 'tok1' }; });
  await page.reload();
  assert.deepEqual(await callsigns(page), ['HAND1']);
  assert.deepEqual(JSON.parse(await saved(page)).strips.map(s => s.d.cs), ['HAND1']);
  // From a file there is no plug-in to answer: the link says it is down.
  assert.match(await page.textContent('#status'), /^(Connecting to EuroScope…|EuroScope link lost: .+)$/);
  assert.equal(await page.textContent('#esread'), 'NO LINK');
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  assert.deepEqual(await callsigns(page), []);
  await context.close();
});

test('a damaged saved board starts as a new one; damaged strips are repaired', async () => {
  const cases = [
    ['{not json', ['PAG902', 'WJA454', 'ACA262', 'WEN3310', 'CGXYZ', 'ACA255', 'WJA121']],
    [JSON.stringify({ cfg: { icao: 'CYXE' } }), ['PAG902', 'WJA454', 'ACA262', 'WEN3310', 'CGXYZ', 'ACA255', 'WJA121']],
    [JSON.stringify({ strips: [{ bay: 'moon', kind: 'ufo', d: { cs: 'ODD1' } }, null] }), ['ODD1']],
  ];
  for (const [text, want] of cases) {
    const { context, page } = await openBoard(browser);
    await page.evaluate(t => { localStorage.clear(); localStorage.setItem('czwg-efs-v1', t); }, text);
    await page.reload();
    assert.deepEqual((await callsigns(page)).sort(), [...want].sort(), text);
    if (want[0] === 'ODD1') assert.equal(await page.$eval('#bay-cl .strip', e => e.classList.contains('dep')), true);
    await context.close();
  }
});

test('storage that refuses writes is reported and the board keeps working', async () => {
  const { context, page } = await openBoard(browser);
  await context.addInitScript(() => {
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  });
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await ready(page);
  assert.match(await page.textContent('#status'), /^Sample traffic\. /, 'starting writes nothing');
  await page.click('#bay-cl .strip:first-child [data-act="next"]');
  assert.equal(await page.textContent('#status'), 'This browser would not save the board.');
  assert.equal(await page.$eval('#status', e => e.classList.contains('err')), true);
  assert.deepEqual(await page.$$eval('#bay-pst .cs b', els => els.map(e => e.textContent)), ['PAG902']);
  assert.equal(await page.evaluate(() => localStorage.getItem('czwg-efs-v1')), null);
  await context.close();
});

test('ops and training boards each come back exactly as left', async () => {
  const { context, page, errors } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.click('#bay-cl .strip:first-child [data-act="next"]');
  const opsLeft = await page.evaluate(() => JSON.stringify(window.__probe.state));
  const opsDom = await page.$$eval('.bay', els => els.map(e => e.dataset.bay + ':' + e.querySelector('.list').textContent));
  await page.evaluate(() => window.__probe.switchBoard('training'));
  assert.deepEqual(await callsigns(page), []);
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => p.state.strips.push(p.blankStrip('arr', { cs: 'SIM1', rwy: '18' }, { bay: 'rwb' })));
  });
  const trainLeft = await page.evaluate(() => JSON.stringify(window.__probe.state));
  await page.evaluate(() => window.__probe.switchBoard('ops'));
  assert.equal(await page.evaluate(() => JSON.stringify(window.__probe.state)), opsLeft);
  assert.deepEqual(await page.$$eval('.bay', els => els.map(e => e.dataset.bay + ':' + e.querySelector('.list').textContent)), opsDom);
  await page.evaluate(() => window.__probe.switchBoard('training'));
  assert.equal(await page.evaluate(() => JSON.stringify(window.__probe.state)), trainLeft);
  assert.deepEqual(await page.$$eval('#bay-rwb .cs b', els => els.map(e => e.textContent)), ['SIM1']);
  assert.equal(JSON.parse(await saved(page, 'czwg-efs-train-v1')).strips[0].d.cs, 'SIM1');
  assert.deepEqual(errors, []);
  await context.close();
});

test('dropped flights: the list, RESTORE and LET THEM BACK', async () => {
  const { context, page } = await openBoard(browser, { url: probeUrl });
  await ready(page);
  await page.evaluate(() => {
    const p = window.__probe;
    p.commit(() => {
      for (const s of p.state.strips) s.vkey = s.d.cs + '|' + s.kind;
    });
  });
  await page.click('#bay-twr .strip [data-act="rc"]');
  await page.click('#bay-twr .strip [data-act="next"]');
  await page.click('#bay-air .strip [data-act="next"]');
  await page.click('#bay-info [data-btn="dropped"]');
  assert.match(await page.textContent('#dropped .dlist'), /CGXYZ\s+CYWG - CYBR\s+RESTORE/);
  assert.match(await page.textContent('#dropped .letback'), /^1 dropped flight will not get a new strip/);
  await page.click('#dropped [data-restore="0"]');
  assert.match(await page.textContent('#dropped'), /None yet\./);
  assert.equal(await page.$('#dropped .letback'), null);
  assert.deepEqual(await page.$$eval('#bay-air .cs b', els => els.map(e => e.textContent)), ['CGXYZ']);
  await page.click('#dlg .dlg-cancel');
  await page.click('#bay-air .strip [data-act="next"]');
  await page.click('#bay-arr .strip:first-child [data-act="next"]');
  await page.click('#bay-info [data-btn="dropped"]');
  assert.equal(await page.$$eval('#dropped .dlist li', l => l.length), 1);
  assert.match(await page.textContent('#dropped .letback'), /^1 dropped flight will not/);
  await page.click('#dropped [data-letback]');
  assert.equal(await page.evaluate(() => Object.keys(window.__probe.state.gone).length), 0);
  assert.equal(await page.textContent('#status'),
    'Dropped flights can get strips again: those still in EuroScope or on VATSIM come back in a moment.');
  await context.close();
});

test('a saved callsign, route or memo text with markup is shown as text and never runs', async () => {
  const evil = '<img src=x onerror="window.__ran=1">';
  const { context, page, errors } = await openBoard(browser);
  await page.evaluate(e => {
    localStorage.clear();
    localStorage.setItem('czwg-efs-v1', JSON.stringify({ strips: [
      { id: 'x1', bay: 'gnd', kind: 'dep', d: { cs: e, dest: e, type: e, ssr: e, rwy: e, sid: e, route: e, hdg: e } },
      { id: 'x2', bay: 'info', kind: 'memo', text: e },
      { id: '"><b>', bay: '<i>', kind: 'arr', d: { cs: 'ODD' } },
    ] }));
  }, evil);
  await page.reload();
  await ready(page);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.$('#board img'), null);
  assert.equal(await page.textContent('#bay-gnd .cs b'), evil);
  assert.equal(await page.textContent('#bay-info .mtext'), evil.toUpperCase());
  assert.deepEqual(await page.$$eval('#bay-cl .cs b', els => els.map(e => e.textContent)), ['ODD']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the served board carries its own icon, so the browser asks the server for nothing but the board', async () => {
  const { createServer } = await import('node:http');
  const { readFileSync } = await import('node:fs');
  const { boardFile } = await import('../support/browser.mjs');
  const asked = [];
  const server = createServer((req, res) => {
    asked.push(req.url);
    if (req.url !== '/') return res.writeHead(403).end('bad token');
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(readFileSync(boardFile));
  });
  await new Promise(r => server.listen(0, '127.0.0.1', r));
  try {
    const { context, page, errors } = await openBoard(browser, { url: `http://127.0.0.1:${server.address().port}/` });
    await page.waitForLoadState('networkidle');
    assert.match(await page.getAttribute('link[rel="icon"]', 'href'), /^data:image\/x-icon;base64,AAABAA/);
    assert.deepEqual(asked, ['/']);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    server.close();
  }
});
