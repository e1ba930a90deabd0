// The signed updater of Tavrin.exe under Wine against a scripted update server: every refusal
// names its reason and starts nothing. One window answers every case in turn. Runs in a network
// namespace of its own, as the window tests do.
import { test, before, after } from 'node:test';
import { generateKeyPairSync, sign } from 'node:crypto';
import { cpSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { signedText } from '../../tools/sign-release.mjs';
import { inOwnNamespace } from '../e2e/sim.mjs';
import { updateRig, refusals, statementFor, send, status, sha, hex, MiB30 } from './update-support.mjs';

const self = fileURLToPath(import.meta.url);
const P256_ORDER = 'ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551';
const unsigned = 'the update is not signed by the Tavrin publisher. Nothing was installed';
const garbled = "the server's answer was not understood";

if (inOwnNamespace(self, 'TAVRIN_UPDATE_REFUSALS_NS', 'the updater\'s refusals under Wine, in its own network namespace', { timeout: 300000 })) {
  let rig;
  before(async () => { rig = await updateRig(); });
  after(async () => { await rig?.close(); });

  test('every refusal names its reason and starts nothing', async t => {
    const { setup, pem } = rig;
    const other = generateKeyPairSync('ec', { namedCurve: 'P-256' }).privateKey;
    const good = statementFor('2.5.4', sha(setup), pem);
    const [r1, d1, s1] = good.split('\n');
    const flipped = Buffer.from(s1, 'hex');
    flipped[40] ^= 0x01;
    const big = Buffer.alloc(MiB30 + 1, 0x4d);
    const longer = Buffer.concat([setup, Buffer.from([0])]);
    const notProgram = Buffer.from('MZ but nothing after it that Windows could run');
    const signed = { info: send(good), file: send(setup) };
    const saved = () => join(rig.wine.dataFolder, 'update/Tavrin-Setup.exe');
    const updateFolder = () => join(rig.wine.dataFolder, 'update');
    const cases = [
      ['a folder the setup did not install', 'this copy of Tavrin was not installed with the Tavrin setup', signed,
        () => rig.uninstaller(false)],
      ['bad line 1', garbled, { info: send(good.replace('2.5.4', '2.5.4x')) }, () => rig.uninstaller(true)],
      ['CR before LF', garbled, { info: send(good.replace('\n', '\r\n')) }],
      ['upper-case digest', garbled, { info: send(`${r1}\n${d1.toUpperCase()}\n${s1}\nnote\n`) }],
      ['a 62-digit digest', garbled, { info: send(`${r1}\n${d1.slice(2)}\n${s1}\nnote\n`) }],
      ['three lines and a trailing LF', garbled, { info: send(`${r1}\n${d1}\n${s1}\n`) }],
      ['not newer', 'v2.5.3 is already the newest', { info: send(statementFor('2.5.3.0', d1, pem)) }],
      ['signature by another key', unsigned, { info: send(statementFor('2.5.4', d1, other)), file: send(setup) }],
      ['flipped signature bit', unsigned, { info: send(statementFor('2.5.4', d1, null, hex(flipped))), file: send(setup) }],
      ['r out of range', unsigned, { info: send(statementFor('2.5.4', d1, null, P256_ORDER + s1.slice(64))), file: send(setup) }],
      ['s out of range', unsigned, { info: send(statementFor('2.5.4', d1, null, s1.slice(0, 64) + 'f'.repeat(64))), file: send(setup) }],
      ['a DER signature', unsigned, { info: send(statementFor('2.5.4', d1, null, hex(sign('sha256', signedText('2.5.4', d1), pem)))) }],
      ['wrong digest', 'the download does not match the signed update. Nothing was installed', { info: send(good), file: send(longer) }],
      ['file over 30 MiB', 'the download is too large', { info: send(statementFor('2.5.4', sha(big), pem)), file: send(big) }],
      ['no update (204)', 'the server has no update (204)', { info: status(204) }],
      ['password refused (401)', 'the server refused the live-board password', { info: status(401) }],
      ['too many requests (429)', 'the server refused the live-board password', { info: status(429) }],
      ['file refused (500)', 'the server has no update (500)', { info: send(good), file: status(500) }],
      // Signed and checked, but no program Windows can start.
      ['a setup Windows cannot start', 'the setup would not start',
        { info: send(statementFor('2.5.4', sha(notProgram), pem)), file: send(notProgram) }],
      // The update folder is a file: nothing can be saved in it.
      ['no place to save', 'could not save the download', signed, () => {
        rmSync(updateFolder(), { recursive: true, force: true });
        writeFileSync(updateFolder(), 'x');
      }],
      // The saved setup is a link to the null device: what was written is not what is read back.
      ['the saved file reads back otherwise', 'the saved download changed. Nothing was installed', signed, () => {
        rmSync(updateFolder(), { force: true });
        mkdirSync(updateFolder());
        symlinkSync('/dev/null', saved());
      }],
    ];
    await rig.open({ OSTREL_UPDATE_SERVER: rig.server + '/some/path' });
    await refusals(t, rig, cases);
    rmSync(saved(), { force: true });

    // A copy of the installed folder (as Windows names one) is not the installed program; one
    // in a folder of the earlier product's name is, and goes on to the server's address.
    for (const [folder, name, reason] of [
      ['Tavrin (2)', 'a copy of the installed folder', 'this copy of Tavrin was not installed with the Tavrin setup'],
      ['OSTREL', 'a folder of the earlier name and a bad server address', 'bad server address'],
    ]) {
      cpSync(join(rig.wine.drive, 'Tavrin'), join(rig.wine.drive, folder), { recursive: true });
      await rig.stop();
      await rig.open({ OSTREL_UPDATE_SERVER: 'ftp://127.0.0.1:' + rig.port }, `C:\\${folder}\\Tavrin.exe`);
      await refusals(t, rig, [[name, reason, signed]]);
    }
    t.diagnostic(`keys seen: ${[...new Set(rig.keys)].join(', ')}`);
    if (rig.keys.some(k => k !== rig.settings.LIVE_KEY)) throw new Error('a request without the live-board password');
  });
}
