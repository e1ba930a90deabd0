// Support for end-to-end tests against the native simulator with the plug-in: the run in a
// network namespace of its own (the plug-in binds its fixed port), the simulator and its
// control interface, and stepping its clock while the board polls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, symlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { root, boardFile } from '../../board/test/support/browser.mjs';

export const sim = join(root, 'build/host/sim/tavrin-sim');
export const plugin = join(root, 'build/host/plugin/libTavrin.so');
export const BOARD_URL = 'http://127.0.0.1:17852/';

// True inside the namespace; outside, registers the one test that runs `file` inside it.
export function inNamespace(file, title, env = 'TAVRIN_E2E_NS') {
  if (process.env[env]) return true;
  test(title, () => {
    const e = { ...process.env, [env]: '1' };
    delete e.NODE_TEST_CONTEXT;
    const r = spawnSync('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" --test "$1"', process.execPath, file], {
      env: e, encoding: 'utf8', timeout: 240000,
    });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
  });
  return false;
}

// Starts the simulator with the plug-in serving the built board; gives { proc, call, step, until, stop }.
export async function startSim(scenario, limitMs = 60000) {
  assert.ok(existsSync(sim) && existsSync(plugin) && existsSync(boardFile), 'build the host and the board first');
  const link = join(root, 'build/host/plugin/Tavrin.html');
  rmSync(link, { force: true });
  symlinkSync(boardFile, link);
  const proc = spawn(sim, ['--scenario', scenario, '--plugin', plugin, '--manual-clock', '--control-port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const control = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', d => {
      out += d;
      const m = /Control interface: (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
    proc.on('exit', c => reject(new Error('simulator ended: ' + c)));
  });
  proc.stdout.resume();
  const deadline = Date.now() + limitMs;
  const call = async (method, path, body) => {
    const res = await fetch(control + path, { method, body: body ? JSON.stringify(body) : undefined });
    return res.json();
  };
  const step = n => call('POST', '/step', { n });
  // Steps the simulator's clock while the board polls, until `check` gives a value.
  async function until(what, check) {
    while (Date.now() < deadline) {
      const v = await check();
      if (v) return v;
      await step(1);
      await new Promise(r => setTimeout(r, 250));
    }
    throw new Error('timed out waiting for ' + what);
  }
  return { proc, call, step, until, stop: () => proc.kill('SIGTERM') };
}

// Drags the strip of `cs` (found by `from`, a strip element handle) into the list of `bay`.
export async function dragTo(page, handle, bay) {
  const a = await (await handle.$('.cs')).boundingBox();
  const list = await (await page.$(`#bay-${bay} .list`)).boundingBox();
  await page.mouse.move(a.x + 20, a.y + 10);
  await page.mouse.down();
  await page.mouse.move(list.x + 60, list.y + list.height - 8, { steps: 8 });
  await page.mouse.up();
}
