// The native simulator with the plug-in, for tests across plug-in and board. The plug-in binds
// its fixed port, so such a test runs its body in a network namespace of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, symlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { root, boardFile } from '../../board/test/support/browser.mjs';

const sim = join(root, 'build/host/sim/tavrin-sim');
const plugin = join(root, 'build/host/plugin/libTavrin.so');

// True inside the namespace; outside it registers one test that runs the file again inside.
export function inOwnNamespace(file, flag, title) {
  if (process.env[flag]) return true;
  test(title, () => {
    const env = { ...process.env, [flag]: '1' };
    delete env.NODE_TEST_CONTEXT;
    const r = spawnSync('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" --test "$1"', process.execPath, file], {
      env, encoding: 'utf8', timeout: 120000,
    });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
  });
  return false;
}

// Starts the simulator on a manual clock with the scenario and the built board beside the
// plug-in; { proc, control } with the control interface's address.
export async function startSim(scenario) {
  assert.ok(existsSync(sim) && existsSync(plugin) && existsSync(boardFile), 'build the host and the board first');
  const link = join(root, 'build/host/plugin/Tavrin.html');
  rmSync(link, { force: true });
  symlinkSync(boardFile, link);
  const proc = spawn(sim, ['--scenario', join(root, scenario), '--plugin', plugin, '--manual-clock',
    '--control-port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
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
  return { proc, control };
}
