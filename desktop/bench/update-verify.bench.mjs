// The updater's checks of a 10 MiB setup under Wine: writes a setup of random bytes and its
// statement signed with the dev key, then runs build/win64/desktop/update_verify_bench.exe on
// them in a fresh Wine prefix. Needs `make win64` (and the dev key `make settings` writes).
import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeStatement } from '../../tools/sign-release.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const exe = join(root, 'build/win64/desktop/update_verify_bench.exe');
const key = join(root, 'build/dev-update-key.pem');
if (!existsSync(exe) || !existsSync(key)) {
  console.log(`update verify: skipped (needs ${exe} and ${key}; make win64)`);
  process.exit(0);
}
const work = mkdtempSync(join(tmpdir(), 'tavrin-bench-update-'));
try {
  const setup = randomBytes(10 * 1024 * 1024);
  setup.write('MZ', 0); // a Windows program as the signing tool insists
  writeFileSync(join(work, 'setup.bin'), setup);
  writeFileSync(join(work, 'statement.txt'), makeStatement(setup, '2.5.4', readFileSync(key, 'utf8')));
  const env = { ...process.env, WINEPREFIX: join(work, 'prefix'), WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=' };
  const r = spawnSync('timeout', ['300', 'wine', exe, join(work, 'setup.bin'), join(work, 'statement.txt'), '30'],
    { env, encoding: 'utf8' });
  spawnSync('wineserver', ['-k'], { env });
  if (r.status !== 0) throw new Error(`update_verify_bench failed (${r.status}): ${r.stdout}${r.stderr}`);
  console.log('update verify under Wine: ' + r.stdout.trim());
} finally {
  rmSync(work, { recursive: true, force: true });
}
