// The native simulator with the plug-in, for tests across plug-in and board. The plug-in binds
// its fixed port, so such a test runs its body in a network namespace of its own; its plug-in
// is a copy in a folder of its own that serves the board document given, so test files can
// run side by side.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, copyFileSync, rmSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { root, boardFile } from '../../board/test/support/browser.mjs';

const sim = join(root, 'build/host/sim/tavrin-sim');
const plugin = join(root, 'build/host/plugin/libTavrin.so');

// True inside the namespace; outside it registers one test that runs the file again inside.
export function inOwnNamespace(file, flag, title, { timeout = 240000 } = {}) {
  if (process.env[flag]) return true;
  test(title, () => {
    const env = { ...process.env, [flag]: '1' };
    delete env.NODE_TEST_CONTEXT;
    const r = spawnSync('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" --test "$1"', process.execPath, file], {
      env, encoding: 'utf8', timeout,
    });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
  });
  return false;
}

// Starts the simulator with the scenario (a path from the repository's root or absolute): on
// a manual clock unless `clock` is false, with a copy of the plug-in serving `board` in a
// folder of its own, or with the `plugin` given (its own board beside it). Gives { proc,
// control } (the control interface's address) and `call`, `step`, `flight` on it, and `stop`.
export async function startSim(scenario, { board = boardFile, plugin: module = null, clock = true } = {}) {
  assert.ok(existsSync(sim) && existsSync(module ?? plugin) && existsSync(board), 'build the host and the board first');
  let dir = null;
  if (!module) {
    dir = mkdtempSync(join(tmpdir(), 'tavrin-e2e-'));
    copyFileSync(plugin, join(dir, 'libTavrin.so'));
    copyFileSync(board, join(dir, 'Tavrin.html'));
  }
  const proc = spawn(sim, ['--scenario', resolve(root, scenario), '--plugin', module ?? join(dir, 'libTavrin.so'),
    ...(clock ? ['--manual-clock'] : []),
    '--control-port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  if (dir) proc.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  const control = await new Promise((done, fail) => {
    let out = '';
    proc.stdout.on('data', d => {
      out += d;
      const m = /Control interface: (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) done(m[1]);
    });
    proc.on('exit', c => fail(new Error('simulator ended: ' + c)));
  });
  proc.stdout.resume();
  const call = async (method, path, body) => {
    const res = await fetch(control + path, { method, body: body ? JSON.stringify(body) : undefined });
    return res.json();
  };
  return {
    proc, control, call,
    step: n => call('POST', '/step', { n }),
    flight: cs => call('GET', '/flights/' + cs),
    stop: () => proc.kill('SIGTERM'),
  };
}

// Steps the simulator's clock while the board polls, until `check` gives a value.
export async function until(s, what, check, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await check();
    if (v) return v;
    await s.step(1);
    await new Promise(r => setTimeout(r, 250));
  }
  throw new Error('timed out waiting for ' + what);
}

// The board with its link reachable (board/test/support/link-probe-entry.mjs), built into
// `dir` with the deployment settings changed by `settings`.
export async function buildLinkProbe(dir, settings = {}) {
  const [{ buildBoard }, { settingsPath }] = await Promise.all([import('../../board/build.mjs'),
    import('../../tools/settings.mjs')]);
  const file = join(dir, 'settings.json');
  writeFileSync(file, JSON.stringify({ ...JSON.parse(readFileSync(settingsPath(), 'utf8')), ...settings }));
  const out = join(dir, 'link-probe.html');
  await buildBoard({ settingsFile: file, out, entry: join(root, 'board/test/support/link-probe-entry.mjs') });
  return out;
}
