// The signed updater of Tavrin.exe under Wine against the relay on loopback: a wrong password
// is refused, and a newer signed release is downloaded, checked and started. Runs in a network
// namespace of its own, as the window tests do.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startRelay } from '../../relay/launch.mjs';
import { makeStatement } from '../../tools/sign-release.mjs';
import { until } from './support.mjs';
import { updateRig } from './update-support.mjs';
import { inOwnNamespace } from '../e2e/sim.mjs';

const self = fileURLToPath(import.meta.url);

if (inOwnNamespace(self, 'TAVRIN_UPDATE_NS', 'the signed updater under Wine, in its own network namespace', { timeout: 300000 })) {
  let rig, work, relay;
  before(async () => {
    rig = await updateRig();
    work = mkdtempSync(join(tmpdir(), 'tavrin-update-'));
    const release = join(work, 'release');
    mkdirSync(release);
    writeFileSync(join(release, 'Tavrin-Setup.exe'), rig.setup);
    writeFileSync(join(release, 'update-info.txt'), makeStatement(rig.setup, '2.5.4', rig.pem));
    writeFileSync(join(work, 'settings.json'), JSON.stringify({ ...rig.settings, RELAY_UPDATE_DIR: release }));
    relay = await startRelay({ settings: join(work, 'settings.json'), data: join(work, 'data') });
  });
  after(async () => {
    await rig?.close();
    relay?.kill();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('against the relay: a wrong password is refused; a newer signed release is saved, checked and started', async () => {
    rig.uninstaller(true);
    await rig.open({ OSTREL_UPDATE_SERVER: relay.url + '/ignored' });
    assert.equal(await rig.ask('not-the-room-key'), 'update-failed:the server refused the live-board password');
    assert.equal(rig.ran(), '');
    // A second request while one runs is ignored: one answer only.
    const from = rig.view.log.length;
    assert.equal(await rig.ask(), 'update-started');
    await rig.page.evaluate(() => window.chrome.webview.postMessage('update-install:again')).catch(() => {});
    assert.equal(await rig.proc.exited, 0, 'the window closes for the setup');
    const starts = rig.view.log.slice(from).filter(l => l[0] === 'post' && l[1].startsWith('update-'));
    assert.equal(starts.length, 1);
    const saved = join(rig.wine.dataFolder, 'update/Tavrin-Setup.exe');
    assert.deepEqual(readFileSync(saved), rig.setup);
    await until('the setup to run', () => rig.ran());
    const [line] = rig.ran().trim().split('\n');
    const [command, folder] = line.split('|');
    assert.match(command, /Tavrin-Setup\.exe"? \/S \/run "\/D=C:\\Tavrin"$/);
    assert.match(folder, /\\AppData\\Local\\Tavrin\\update\\?$/i);
  });
}
