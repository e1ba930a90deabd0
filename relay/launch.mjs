// Starts the relay program the way tests and tools do: on an ephemeral port unless given,
// resolving once it says where it listens.
//   startRelay({ settings, data, port, env }) -> { child, url, output(), stop(), kill() }
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

export function relayBinary() {
  const path = process.env.TAVRIN_RELAY ?? join(root, 'build', 'host', 'relay', 'tavrin-relay');
  if (!existsSync(path)) throw new Error(`the relay is not built (${path}); run make host`);
  return path;
}

export function startRelay({ settings, data, port = 0, env = {} }) {
  const child = spawn(relayBinary(), ['--settings', settings, '--data', data, '--port', String(port)],
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let out = '';
  child.stderr.on('data', d => { out += d; });
  const exited = new Promise(ok => child.once('exit', (code, signal) => ok({ code, signal })));
  return new Promise((ok, fail) => {
    child.stdout.on('data', d => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        ok({
          child, url: m[1], exited,
          output: () => out,
          stop: () => { child.kill('SIGTERM'); return exited; },
          kill: () => { child.kill('SIGKILL'); return exited; },
        });
      }
    });
    exited.then(({ code, signal }) => fail(new Error(`relay exited (${code ?? signal}): ${out}`)));
  });
}
