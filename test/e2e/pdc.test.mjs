// PDC departures against the plug-in in the native simulator: ISSUE loads the .pdc alias,
// typing .pdc sends it, CANCEL, the desktop window's answers, and the clipboard without the link.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch, openBoard, ready } from '../../board/test/support/browser.mjs';
import { fakeWebview } from '../../board/test/support/webview.mjs';
import { inOwnNamespace, startSim } from './sim.mjs';

const self = fileURLToPath(import.meta.url);
const BOARD_URL = 'http://127.0.0.1:17852/';
const LIMIT_MS = 100000;

// Drags a strip (its element) into the list of `bay`.
async function dragTo(page, handle, bay) {
  const a = await (await handle.$('.cs')).boundingBox();
  const list = await (await page.$(`#bay-${bay} .list`)).boundingBox();
  await page.mouse.move(a.x + 20, a.y + 10);
  await page.mouse.down();
  await page.mouse.move(list.x + 60, list.y + list.height - 8, { steps: 8 });
  await page.mouse.up();
}

if (inOwnNamespace(self, 'TAVRIN_PDC_NS', 'PDC departures against the simulator, in its own network namespace')) {
  let proc, browser;
  const s = {};
  const deadline = Date.now() + LIMIT_MS;
  before(async () => {
    const started = await startSim('test/e2e/link-scenario.json');
    proc = started.proc;
    s.call = async (method, path, body) => (await fetch(started.control + path, { method, body: body ? JSON.stringify(body) : undefined })).json();
    // Steps the simulator's clock while the board polls, until `check` gives a value.
    s.until = async (what, check) => {
      while (Date.now() < deadline) {
        const v = await check();
        if (v) return v;
        await s.call('POST', '/step', { n: 1 });
        await new Promise(r => setTimeout(r, 250));
      }
      throw new Error('timed out waiting for ' + what);
    };
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    proc?.kill('SIGTERM');
  });

  async function linkedBoard(init) {
    const opened = await openBoard(browser, { url: BOARD_URL, permissions: ['clipboard-read', 'clipboard-write'] });
    if (init) {
      await opened.context.addInitScript(init);
      await opened.page.reload();
    }
    await ready(opened.page);
    const { page } = opened;
    const inBay = (bay, cs) => page.$(`#bay-${bay} .strip:has(.cs b:text-is("${cs}"))`);
    await s.until('the strip board', () => page.evaluate(() => !!document.getElementById('gate')?.hidden && !!document.getElementById('suite')?.hidden));
    for (const cs of ['JZA101', 'WJA202']) {
      const el = await s.until(cs + ' in GEN-CL', () => inBay('cl', cs));
      await dragTo(page, el, 'pdc');
      await s.until(cs + ' in PDC DEPARTURES', () => inBay('pdc', cs));
    }
    return opened;
  }
  const saidNew = async (page, before = '') => s.until('a message', async () => {
    const t = await page.textContent('#status.show').catch(() => '');
    return t && t !== before ? t : '';
  });
  const stripOf = async (page, cs) => JSON.parse(await page.evaluate(() => localStorage.getItem('czwg-efs-v1'))).strips.find(x => x.d.cs === cs);
  const press = async (page, btn) => {
    await page.evaluate(() => document.getElementById('status')?.remove());
    await page.click(`#bay-pdc [data-btn="${btn}"]`);
    return saidNew(page);
  };

  test('ISSUE loads the alias with SID and runway, .pdc sends it; $10 stays; CANCEL takes the bottom code; the desktop\'s answers; the clipboard without the link', async () => {
    const { page, errors } = await linkedBoard();

    // JZA101 has no squawk: it gets one first, then its code; EuroScope holds the alias.
    const said = await press(page, 'issue');
    const j = await stripOf(page, 'JZA101');
    assert.match(j.d.ssr, /^[0-7]{4}$/);
    assert.equal(j.d.pdc, j.d.ssr.slice(1) + 'J');
    assert.equal(said, `PDC ${j.d.pdc} for JZA101 is ready: in EuroScope type .pdc and press Enter to send it.`);
    const alias = await s.until('the alias in EuroScope', async () => (await s.call('GET', '/state')).aliases['.pdc']);
    assert.match(alias, /^\.msg \$aircraft WINNIPEG PRE-DEPARTURE CLEARANCE \| \$dep \$aircraft \| TIME ISSUED \d\d:\d\d:\d\d \| /);
    assert.match(alias, new RegExp(`USE SID KARIS3 \\| RUNWAY 36 \\| DESTINATION \\$arr \\| CONTACT ATC UPON RECEIVE WITH PDC NUMBER ${j.d.pdc} AND`));
    assert.equal((await s.call('GET', '/state')).asel, 'JZA101');
    await s.until('the squawk and clearance in EuroScope', async () => {
      const f = await s.call('GET', '/flights/JZA101');
      const fl = f.flight ?? f;
      return fl.squawk === j.d.ssr && fl.clearance === true;
    });

    // Typing .pdc at EuroScope's command line sends the expanded message to the pilot.
    assert.equal((await s.call('POST', '/console', { line: '.pdc' })).taken, 'host');
    const sent = (await s.call('GET', '/state')).sent.find(m => m.to === 'JZA101');
    assert.ok(sent, 'a message to JZA101');
    assert.match(sent.text, new RegExp(`^WINNIPEG PRE-DEPARTURE CLEARANCE \\| CYWG JZA101 \\| TIME ISSUED \\d\\d:\\d\\d:\\d\\d \\| CREW MESSAGE JZA101 \\| `
      + `TRANSPONDER ${j.d.ssr} \\| AIRCRAFT DH8D \\| .*USE SID KARIS3 \\| RUNWAY 36 \\| DESTINATION CYXE \\| .*PDC NUMBER ${j.d.pdc} AND`));

    // A text with $1 and $10: only $1 is the code.
    await page.evaluate(() => localStorage.setItem('czwg-pdc-text', '.msg $aircraft PDC $1 REF $10 SID $sid RWY $deprwy'));
    await press(page, 'issue');
    const w = await stripOf(page, 'WJA202');
    const ref = `.msg $aircraft PDC ${w.d.pdc} REF $10 SID KARIS3 RWY 36`;
    await s.until('the $1 / $10 alias', async () => (await s.call('GET', '/state')).aliases['.pdc'] === ref);

    // CANCEL acts on the bottom strip with a code, WJA202; EuroScope's clearance goes off.
    assert.equal(await press(page, 'cancelpdc'), `PDC ${w.d.pdc} for WJA202 cancelled on the board. Tell the pilot.`);
    // The saved strip leaves an emptied field out.
    assert.equal((await stripOf(page, 'WJA202')).d.pdc ?? '', '');
    assert.equal((await stripOf(page, 'JZA101')).d.pdc, j.d.pdc);
    await s.until('no clearance for WJA202', async () => {
      const f = await s.call('GET', '/flights/WJA202');
      return (f.flight ?? f).clearance === false;
    });

    // In the desktop window the board asks it to type .pdc: sent, failed, or no answer in 4 s.
    const two = await linkedBoard(fakeWebview);
    const p2 = two.page;
    for (const [answer, says] of [
      ['pdc-sent', code => `PDC ${code} sent to JZA101.`],
      ['pdc-failed:EuroScope window not found', code => `PDC ${code} for JZA101 is ready but was not sent (EuroScope window not found). `
        + 'In EuroScope type .pdc and press Enter.'],
      [null, code => `PDC ${code} for JZA101 is ready but was not sent (no answer from the app). In EuroScope type .pdc and press Enter.`],
    ]) {
      await p2.evaluate(a => { window.__answer = a; }, answer);
      const t = await press(p2, 'issue');
      assert.equal(t, says((await stripOf(p2, 'JZA101')).d.pdc));
      await press(p2, 'cancelpdc');
    }
    assert.deepEqual(await p2.evaluate(() => window.__posted), ['pdc-send', 'pdc-send', 'pdc-send']);
    assert.deepEqual(two.errors, []);
    await two.context.close();

    // Without the link the filled message goes to the clipboard.
    await page.evaluate(() => localStorage.removeItem('czwg-pdc-text'));
    await s.call('POST', '/unload');
    await s.until('the link lost', async () => /NO LINK/.test(await page.textContent('#esread')));
    const off = await press(page, 'issue');
    const w2 = await stripOf(page, 'WJA202');
    assert.equal(off, `PDC ${w2.d.pdc} for WJA202. The message is copied: paste it in EuroScope's command line (Ctrl+V) and press Enter.`);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, new RegExp(`^\\.msg WJA202 WINNIPEG PRE-DEPARTURE CLEARANCE \\| CYWG WJA202 \\| .*TRANSPONDER ${w2.d.ssr} \\| `
      + `AIRCRAFT M/B738/L \\| CRUISE ALTITUDE 360 \\| .*USE SID KARIS3 \\| RUNWAY 36 \\| DESTINATION CYYZ \\| .*PDC NUMBER ${w2.d.pdc} AND`));
    assert.deepEqual(errors, []);
  });
}
