// The native simulator with the plug-in, for the end-to-end tests: each test file runs its body
// in a network namespace of its own (the plug-in binds its fixed port), starts the simulator
// with a scenario and steps its clock while the board polls.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, symlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { root, boardFile, launch } from '../../board/test/support/browser.mjs';

const sim = join(root, 'build/host/sim/tavrin-sim');
const plugin = join(root, 'build/host/plugin/libTavrin.so');

// True inside the namespace. Outside it, registers the one test that runs `file` again inside.
export function inNamespace(file, flag) {
  if (process.env[flag]) return true;
  test(`${file.split('/').pop()} in its own network namespace`, () => {
    const env = { ...process.env, [flag]: '1' };
    delete env.NODE_TEST_CONTEXT;
    const r = spawnSync('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" --test "$1"', process.execPath, file], {
      env, encoding: 'utf8', timeout: 120000,
    });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
  });
  return false;
}

// Starts the simulator with `scenario` and the plug-in serving the built board.
// Gives {call(method, path, body), until(what, check), stop()}; `until` gives up at `limitMs`.
export async function startSim(scenario, limitMs = 40000) {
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
  // Steps the simulator's clock while the board polls, until `check` gives a value.
  async function until(what, check) {
    while (Date.now() < deadline) {
      const v = await check();
      if (v) return v;
      await call('POST', '/step', { n: 1 });
      await new Promise(r => setTimeout(r, 250));
    }
    throw new Error('timed out waiting for ' + what);
  }
  return { call, until, stop: () => proc.kill('SIGTERM') };
}

// The simulator with `scenario` and a browser for the tests of one file, started before them
// and stopped after: fills and gives {call, until, browser}.
export function simSuite(scenario) {
  const ctx = {};
  let sim;
  before(async () => {
    sim = await startSim(scenario);
    Object.assign(ctx, { call: sim.call, until: sim.until, browser: await launch() });
  });
  after(async () => {
    await ctx.browser?.close();
    sim?.stop();
  });
  return ctx;
}
