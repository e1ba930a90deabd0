import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';
import { fakeWebview } from '../support/webview.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// PDC DEPARTURES at CYWG with the given departures ([callsign, squawk, extra fields]); `linked`:
// EuroScope is up, the strips are linked and the plug-in takes "pdc" (bodies kept in __cmds).
async function pdcBoard(list, { linked = false, webview = false, storage = {} } = {}) {
  const opened = await openBoard(browser, { url: probeUrl, permissions: ['clipboard-read', 'clipboard-write'] });
  if (webview) await opened.context.addInitScript(fakeWebview);
  await opened.context.addInitScript(kv => { for (const [k, v] of Object.entries(kv)) localStorage.setItem(k, v); }, storage);
  await opened.page.reload();
  await ready(opened.page);
  await opened.page.evaluate(([strips, link]) => {
    const p = window.__probe;
    p.state.strips.length = 0;
    for (const [cs, ssr, d = {}] of strips) {
      p.state.strips.push(p.blankStrip('dep', { cs, ssr, dept: 'CYWG', dest: 'CYYZ', rwy: '36', sid: 'KARIS3', type: 'M/A320/L',
        alt: '350', route: 'KARIS3 KARIS J504 DUNOP', ...d }, { bay: 'pdc' }));
    }
    window.__cmds = [];
    if (link) {
      p.es.up = true;
      p.hooks.esLinked = () => true;
      p.hooks.pageFetch = async (url, init) => {
        window.__cmds.push(init.body);
        return new Response('{"id":1}', { status: url === '/cmd' ? 200 : 404 });
      };
    }
    p.render();
    document.getElementById('status')?.remove();
  }, [list, linked]);
  return opened;
}
const issue = page => page.click('#bay-pdc [data-btn="issue"]');
const said = page => page.waitForFunction(() => document.querySelector('#status.show')?.textContent).then(h => h.jsonValue());
const clearSaid = page => page.evaluate(() => document.getElementById('status')?.remove());
const pdcOf = (page, cs) => page.evaluate(c => {
  const s = window.__probe.state.strips.find(x => x.d.cs === c);
  return [s.d.pdc, s.fl.cl, s.d.ssr];
}, cs);

test('in the desktop window ISSUE loads the alias and has it sent: sent, failed, or no answer in 4 s', async () => {
  const { context, page, errors } = await pdcBoard([['ACA262', '4623'], ['WJA2', '4611'], ['JZA3', '4612']], { linked: true, webview: true });
  for (const [answer, cs, text] of [
    ['pdc-sent', 'ACA262', 'PDC 623A sent to ACA262.'],
    ['pdc-failed:EuroScope window not found', 'WJA2',
      'PDC 611W for WJA2 is ready but was not sent (EuroScope window not found). In EuroScope type .pdc and press Enter.'],
    [null, 'JZA3', 'PDC 612J for JZA3 is ready but was not sent (no answer from the app). In EuroScope type .pdc and press Enter.'],
  ]) {
    await clearSaid(page);
    await page.evaluate(a => { window.__answer = a; }, answer);
    await issue(page);
    assert.equal(await said(page), text);
    assert.equal(await page.getAttribute('#status', 'class'), answer === 'pdc-sent' ? 'show' : 'show err');
    const [code, cl] = await pdcOf(page, cs);
    assert.deepEqual([code, cl], [text.split(' ')[1], true], cs);
  }
  assert.deepEqual(await page.evaluate(() => window.__posted), ['pdc-send', 'pdc-send', 'pdc-send']);
  const body = (await page.evaluate(() => window.__cmds))[0];
  assert.match(body, /^ACA262\npdc\n\.msg \$aircraft WINNIPEG PRE-DEPARTURE CLEARANCE \| \$dep \$aircraft \| TIME ISSUED \d\d:\d\d:\d\d \|/);
  assert.match(body, /USE SID KARIS3 \| RUNWAY 36 \| DESTINATION \$arr \| CONTACT ATC UPON RECEIVE WITH PDC NUMBER 623A AND/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with sending off, or in a browser, a loaded PDC says to type .pdc', async () => {
  for (const webview of [true, false]) {
    const { context, page } = await pdcBoard([['ACA262', '4623']], { linked: true, webview, storage: { 'czwg-pdc-auto': 'off' } });
    await issue(page);
    assert.equal(await said(page), 'PDC 623A for ACA262 is ready: in EuroScope type .pdc and press Enter to send it.');
    if (webview) assert.deepEqual(await page.evaluate(() => window.__posted), []);
    await context.close();
  }
});

test('without the link ISSUE copies the filled message; a squawk that is not octal is replaced first; CANCEL takes the bottom code', async () => {
  const { context, page, errors } = await pdcBoard([['ACA262', '4689'], ['WJA2', '4611', { pdc: '611W' }], ['JZA3', '4612']]);
  await page.evaluate(() => { Math.random = () => 0; });
  await issue(page);
  const [code, cl, ssr] = await pdcOf(page, 'ACA262');
  assert.match(ssr, /^47[0-7]{2}$/, 'a squawk from the range first');
  assert.equal(code, ssr.slice(1) + 'A');
  assert.equal(cl, true);
  assert.equal(await said(page),
    `PDC ${code} for ACA262. The message is copied: paste it in EuroScope's command line (Ctrl+V) and press Enter.`);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, new RegExp(`^\\.msg ACA262 WINNIPEG PRE-DEPARTURE CLEARANCE \\| CYWG ACA262 \\| TIME ISSUED \\d\\d:\\d\\d:\\d\\d \\| `
    + `CREW MESSAGE ACA262 \\| TRANSPONDER ${ssr} \\| AIRCRAFT M/A320/L \\| CRUISE ALTITUDE 350 \\| FILED ROUTE KARIS3 KARIS J504 DUNOP \\| `
    + `USE SID KARIS3 \\| RUNWAY 36 \\| DESTINATION CYYZ \\| CONTACT ATC UPON RECEIVE WITH PDC NUMBER ${code} AND ATIS`));

  // CANCEL: the row shows the bottom-most code, WJA2's below ACA262's; it acts on that one.
  assert.equal(await page.textContent('#bay-pdc .pdcrow .pdccode'), '611W');
  assert.equal(await page.getAttribute('#bay-pdc [data-btn="cancelpdc"]', 'title'), 'Cancel the PDC for WJA2');
  await clearSaid(page);
  await page.click('#bay-pdc [data-btn="cancelpdc"]');
  assert.equal(await said(page), 'PDC 611W for WJA2 cancelled on the board. Tell the pilot.');
  assert.deepEqual((await pdcOf(page, 'WJA2')).slice(0, 2), ['', false]);
  assert.equal(await page.textContent('#bay-pdc .pdcrow .pdccode'), code);
  await page.click('#bay-pdc [data-btn="cancelpdc"]');
  assert.equal(await page.isHidden('#bay-pdc .pdcrow'), true, 'no code left');
  await clearSaid(page);
  await page.evaluate(() => { window.__probe.state.strips.length = 0; window.__probe.render(); });
  await issue(page);
  assert.equal(await said(page), 'PDC: no strip waiting in PDC DEPARTURES. Drag one in from GEN-CL.');
  assert.deepEqual(errors, []);
  await context.close();
});

test('TXT refuses what it cannot send and keeps it, shows a saved text with markup as text, saves both settings', async () => {
  const { context, page, errors } = await pdcBoard([], { storage: { 'czwg-pdc-text': '.msg $aircraft <b>bold</b> $1' } });
  await page.click('#bay-pdc [data-btn="txt"]');
  assert.equal(await page.inputValue('#pdc-text'), '.msg $aircraft <b>bold</b> $1');
  assert.equal(await page.$('#dlg b'), null, 'no markup made');
  for (const [text, why] of [['hello $1', 'PDC message: it has to start with .msg $aircraft so it goes to the pilot.'],
    ['.msg $aircraft ça $1', 'PDC message: plain letters, numbers and symbols only.']]) {
    await page.fill('#pdc-text', text);
    await page.click('#dlg .dlg-ok');
    assert.equal(await said(page), why);
    assert.equal(await page.inputValue('#pdc-text'), text, 'kept');
  }
  await page.click('#pdc-default');
  assert.match(await page.inputValue('#pdc-text'), /^\.msg \$aircraft WINNIPEG PRE-DEPARTURE/);
  await page.fill('#pdc-text', '.MSG $AIRCRAFT   cleared\n$1 ');
  await page.uncheck('#pdc-auto');
  await page.click('#dlg .dlg-ok');
  assert.equal(await said(page), 'PDC message saved on this computer.');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('czwg-pdc-text'), localStorage.getItem('czwg-pdc-auto')]),
    ['.MSG $AIRCRAFT cleared $1', 'off']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('an alias longer than EuroScope takes is refused before anything is sent or changed', async () => {
  const long = '.msg $aircraft ' + 'CLEARED '.repeat(120) + '$1';
  const { context, page } = await pdcBoard([['ACA262', '4623']], { linked: true, storage: { 'czwg-pdc-text': long } });
  await issue(page);
  assert.match(await said(page), /^PDC: the message for ACA262 is 979 characters and EuroScope takes 900\. Shorten it in TXT\.$/);
  assert.deepEqual(await pdcOf(page, 'ACA262'), ['', false, '4623']);
  assert.deepEqual(await page.evaluate(() => window.__cmds), []);
  await context.close();
});

test('LG and SM size the bay and show which is on', async () => {
  const { context, page } = await pdcBoard([]);
  const small = () => page.evaluate(() => document.getElementById('bay-pdc').classList.contains('small'));
  assert.equal(await small(), true);
  assert.match(await page.getAttribute('#bay-pdc [data-btn="sm"]', 'class'), /\bon\b/);
  await page.click('#bay-pdc [data-btn="lg"]');
  assert.equal(await small(), false);
  assert.match(await page.getAttribute('#bay-pdc [data-btn="lg"]', 'class'), /\bon\b/);
  assert.doesNotMatch(await page.getAttribute('#bay-pdc [data-btn="sm"]', 'class'), /\bon\b/);
  assert.equal(await page.evaluate(() => localStorage.getItem('czwg-pdc-size')), 'lg');
  await context.close();
});
