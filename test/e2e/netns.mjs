// A second simulator with its Chromium in a network namespace of its own, beside the test's,
// for tests with two plug-ins (each binds the fixed port 17852) and one relay.
//
// Layout: the test, the relay, the first simulator and its Chromium are in namespace A. A
// process in namespace B listens on B's loopback at the relay's own port and forwards to a
// unix socket that A serves, forwarding to the relay (unix sockets on the file system cross
// namespaces); B's simulator control comes back to A the same way. B's Chromium is started
// in B with nsenter, so its board is served by B's plug-in at 127.0.0.1:17852 and reaches
// the relay at the same address as A's board.
import { createServer, connect } from 'node:net';
import { spawn } from 'node:child_process';
import { chmodSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium, launch } from '../../board/test/support/browser.mjs';

const LOOP = '127.0.0.1';

// Listens on `from` ({path} or {port}, loopback) and pipes each connection to `to`.
export function forward(from, to) {
  const target = to.path ? { path: to.path } : { host: LOOP, port: to.port };
  const server = createServer(a => {
    const b = connect(target);
    a.pipe(b);
    b.pipe(a);
    for (const [x, y] of [[a, b], [b, a]]) {
      x.on('error', () => y.destroy());
      x.on('close', () => y.destroy());
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(from.path ? { path: from.path } : { host: LOOP, port: from.port ?? 0 }, () => ok(server));
  });
}

const self = fileURLToPath(import.meta.url);

// From namespace A: namespace B with a simulator running `scenario` and serving `board`, its
// board's relay at `relayPort`. Gives { call, launch, stop }: the simulator's control
// interface, a Chromium in B (playwright Browser), and the end of it all. `dir`: for sockets.
export async function otherNamespace({ dir, scenario, board, relayPort }) {
  const relaySock = join(dir, 'relay.sock');
  const ctlSock = join(dir, 'ctl.sock');
  const relayIn = await forward({ path: relaySock }, { port: relayPort });
  const args = JSON.stringify({ relaySock, ctlSock, relayPort, scenario: resolve(scenario), board });
  const proc = spawn('unshare', ['-n', 'sh', '-c', 'ip link set lo up && exec "$0" "$1" "$2"', process.execPath, self, args],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok, fail) => {
    let out = '';
    proc.stdout.on('data', d => { out += d; if (out.includes('ready\n')) ok(); });
    proc.on('exit', c => fail(new Error('namespace B ended: ' + c + out)));
  });
  proc.stdout.resume();
  const ctlIn = await forward({ port: 0 }, { path: ctlSock });
  const control = `http://${LOOP}:${ctlIn.address().port}`;
  const call = async (method, path, body) => {
    const res = await fetch(control + path, { method, body: body ? JSON.stringify(body) : undefined });
    return res.json();
  };
  const wrapper = join(dir, 'chromium-b');
  writeFileSync(wrapper, `#!/bin/sh\nexec nsenter -t ${proc.pid} -n "${findChromium()}" "$@"\n`);
  chmodSync(wrapper, 0o755);
  return {
    call,
    async launch() {
      const was = process.env.TAVRIN_CHROMIUM;
      process.env.TAVRIN_CHROMIUM = wrapper;
      try {
        return await launch();
      } finally {
        if (was === undefined) delete process.env.TAVRIN_CHROMIUM;
        else process.env.TAVRIN_CHROMIUM = was;
      }
    },
    stop: () => new Promise(done => {
      relayIn.close();
      ctlIn.close();
      if (proc.exitCode !== null) return done();
      proc.on('exit', done);
      proc.kill('SIGTERM');
    }),
  };
}

// In namespace B: the relay's port forwarded out, the simulator started, its control forwarded back.
async function inB({ relaySock, ctlSock, relayPort, scenario, board }) {
  const { startSim } = await import('./sim.mjs');
  await forward({ port: relayPort }, { path: relaySock });
  const sim = await startSim(scenario, { board, clock: false });
  await forward({ path: ctlSock }, { port: Number(new URL(sim.control).port) });
  process.on('SIGTERM', () => {
    sim.proc.on('exit', () => process.exit(0));
    sim.stop();
  });
  process.stdout.write('ready\n');
}

if (process.argv[1] === self) inB(JSON.parse(process.argv[2])).catch(e => { console.error(e); process.exit(1); });
