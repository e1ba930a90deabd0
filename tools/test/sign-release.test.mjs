import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, createPublicKey, generateKeyPairSync, verify } from 'node:crypto';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { publicPoint, signedText } from '../sign-release.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const tool = join(root, 'tools/sign-release');

function fixture() {
  const dir = mkdtempSync(join(tmpdir(), 'sign-release-'));
  const { privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  const keyFile = join(dir, 'key.pem');
  writeFileSync(keyFile, privateKey.export({ format: 'pem', type: 'pkcs8' }));
  const setup = join(dir, 'Tavrin-Setup.exe');
  writeFileSync(setup, Buffer.concat([Buffer.from('MZ'), Buffer.alloc(5000, 7)]));
  return { dir, keyFile, setup, privateKey };
}

test('the statement verifies against the public key over the digest of the setup it copies', () => {
  const f = fixture();
  const out = join(f.dir, 'release');
  execFileSync(tool, [f.setup, '2.5.4', f.keyFile, '--out', out]);
  const lines = readFileSync(join(out, 'update-info.txt'), 'latin1').split('\n');
  assert.equal(lines.length, 5); // four lines, each ending in LF
  assert.equal(lines[0], '2.5.4');
  const served = readFileSync(join(out, 'Tavrin-Setup.exe'));
  assert.deepEqual(served, readFileSync(f.setup));
  assert.equal(lines[1], createHash('sha256').update(served).digest('hex'));
  assert.match(lines[2], /^[0-9a-f]{128}$/);
  const pub = createPublicKey(f.privateKey);
  assert.ok(verify('sha256', signedText('2.5.4', lines[1]), { key: pub, dsaEncoding: 'ieee-p1363' }, Buffer.from(lines[2], 'hex')));
  assert.ok(!verify('sha256', signedText('2.5.5', lines[1]), { key: pub, dsaEncoding: 'ieee-p1363' }, Buffer.from(lines[2], 'hex')));
});

test('bad input is refused with a reason and writes nothing', () => {
  const f = fixture();
  const other = generateKeyPairSync('ec', { namedCurve: 'P-256' }).publicKey;
  const settings = join(f.dir, 'settings.json');
  writeFileSync(settings, JSON.stringify({ UPDATE_PUBLIC_KEY: publicPoint(other) }));
  const rsaKey = join(f.dir, 'rsa.pem');
  writeFileSync(rsaKey, generateKeyPairSync('rsa', { modulusLength: 1024 }).privateKey.export({ format: 'pem', type: 'pkcs8' }));
  const notExe = join(f.dir, 'a.txt');
  writeFileSync(notExe, 'hello');
  const cases = [
    [[f.setup, '2.5.', f.keyFile], /not a release number/],
    [[f.setup, '2..5', f.keyFile], /not a release number/],
    [[f.setup, 'v2.5.4', f.keyFile], /not a release number/],
    [[notExe, '2.5.4', f.keyFile], /not a Windows program/],
    [[f.setup, '2.5.4', rsaKey], /not an ECDSA P-256 private key/],
    [[f.setup, '2.5.4', f.keyFile, '--settings', settings], /does not match UPDATE_PUBLIC_KEY/],
    [[f.setup, '2.5.4'], /usage/],
  ];
  for (const [args, reason] of cases) {
    const out = join(f.dir, 'out-' + Math.random().toString(36).slice(2));
    const r = spawnSync(tool, [...args, '--out', out], { encoding: 'utf8' });
    assert.notEqual(r.status, 0, args.join(' '));
    assert.match(r.stderr, reason, args.join(' '));
    assert.throws(() => readFileSync(join(out, 'update-info.txt')));
  }
});
