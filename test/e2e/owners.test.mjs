// Bay owners follow the controllers EuroScope lists: on the board served by the plug-in in the
// native simulator, CYWG_GND logs on and then off, and the bay tags and the layout follow.
// The plug-in binds its fixed port, so the test body runs in a network namespace of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, symlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { root, launch, openBoard, ready, boardFile } from '../../board/test/support/browser.mjs';

const self = fileURLToPath(import.meta.url);
const sim = join(root, 'build/host/sim/tavrin-sim');
const plugin = join(root, 'build/host/plugin/libTavrin.so');
const LIMIT_MS = 40000;

if (!process.env.TAVRIN_OWNERS_NS) {
  test('bay owners against the simulator, in its own network namespace', () => {
    const env = { ...process.env, TAVRIN_OWNERS_NS: '1' };
    delete env.NODE_TEST_CONTEXT;
    const r = spawnSync('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" --test "$1"', process.execPath, self], {
      env, encoding: 'utf8', timeout: 120000,
    });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
  });
} else {
  let proc, control, browser;
  const deadline = Date.now() + LIMIT_MS;
  const call = async (method, path, body) => {
    const res = await fetch(control + path, { method, body: body ? JSON.stringify(body) : undefined });
    return res.json();
  };
  // Steps the simulator's clock while the board polls, until `check` gives a value.
  async function until(what, check) {
    let last;
    while (Date.now() < deadline) {
      last = await check();
      if (last) return last;
      await call('POST', '/step', { n: 1 });
      await new Promise(r => setTimeout(r, 250));
    }
    throw new Error('timed out waiting for ' + what);
  }

  before(async () => {
    assert.ok(existsSync(sim) && existsSync(plugin) && existsSync(boardFile), 'build the host and the board first');
    const link = join(root, 'build/host/plugin/Tavrin.html');
    rmSync(link, { force: true });
    symlinkSync(boardFile, link);
    proc = spawn(sim, ['--scenario', join(root, 'test/e2e/link-scenario.json'), '--plugin', plugin, '--manual-clock',
      '--control-port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    control = await new Promise((resolve, reject) => {
      let out = '';
      proc.stdout.on('data', d => {
        out += d;
        const m = /Control interface: (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
        if (m) resolve(m[1]);
      });
      proc.on('exit', c => reject(new Error('simulator ended: ' + c)));
    });
    proc.stdout.resume();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    proc?.kill('SIGTERM');
  });

  test('GND logs on and off: the bay tags and the layout follow', async () => {
    const { page, errors } = await openBoard(browser, { url: 'http://127.0.0.1:17852/' });
    await ready(page);
    // What the board shows: the owner tags of a few bays, the board's classes, the bays not shown.
    const look = () => page.evaluate(() => {
      const tags = {};
      for (const b of ['cl', 'pst', 'gnd', 'twr', 'info']) {
        const t = document.querySelector(`#bay-${b} .owner`);
        tags[b] = `${t.textContent} ${t.className.replace(/^owner ?/, '')}`.trim();
      }
      const gone = [...document.querySelectorAll('.bay.gone')].map(e => e.dataset.bay).sort();
      return { tags, board: document.getElementById('board').className, gone, gndCol: document.getElementById('bay-gnd').parentNode.id };
    });
    const alone = {
      tags: { cl: 'TWR mine', pst: 'TWR mine', gnd: 'TWR mine', twr: 'TWR mine', info: 'ALL all' },
      board: 'board', gone: [], gndCol: 'col2',
    };
    const withGnd = {
      tags: { cl: 'GND other', pst: 'GND other', gnd: 'GND other', twr: 'TWR mine', info: 'ALL all' },
      board: 'board twrseat', gone: ['cl', 'pdc', 'pst'], gndCol: 'col3',
    };
    const is = want => async () => JSON.stringify(await look()) === JSON.stringify(want);

    await until('the link', async () => (await page.textContent('#esread')) === 'CYWG_TWR');
    await until('TWR alone', is(alone));

    await call('POST', '/controllers', { add: { callsign: 'CYWG_GND', name: 'Ground', frequency: 121.9, controller: true } });
    await until('GND online', is(withGnd)).catch(async e => { throw new Error(`${e.message}: ${JSON.stringify(await look())}`); });
    assert.equal(await page.$eval('#bay-gnd .owner', e => e.title), 'GND bay: CYWG_GND. You cannot move or change its strips.');

    await call('POST', '/controllers', { remove: 'CYWG_GND' });
    await until('GND offline', is(alone)).catch(async e => { throw new Error(`${e.message}: ${JSON.stringify(await look())}`); });
    assert.equal(await page.$eval('#bay-gnd .owner', e => e.title),
      'GND bay. GND is offline, so CYWG_TWR covers it (top-down) (you)');
    assert.deepEqual(errors, []);
  });
}
