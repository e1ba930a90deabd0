// The signing behind tools/sign-release, apart from its command line.
import { createHash, createPrivateKey, createPublicKey, sign, verify } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const MAX_SETUP_BYTES = 31457280;
export const STATEMENT_FILE = 'update-info.txt';
export const SETUP_FILE = 'Tavrin-Setup.exe';

export function validRelease(r) {
  return typeof r === 'string' && /^[0-9]+(\.[0-9]+)*$/.test(r) && r.length <= 19;
}

export function signedText(release, digest) {
  return Buffer.from(`Ostrel update\n${release}\n${digest}`, 'latin1');
}

// The public key as the 65-byte uncompressed point the settings hold (base64).
export function publicPoint(key) {
  const jwk = (key?.type === 'public' ? key : createPublicKey(key)).export({ format: 'jwk' });
  return Buffer.concat([Buffer.from([4]), Buffer.from(jwk.x, 'base64url'), Buffer.from(jwk.y, 'base64url')]).toString('base64');
}

export function makeStatement(setupBytes, release, privateKey, note = 'Tavrin-Setup.exe') {
  if (!validRelease(release)) throw new Error(`not a release number: ${release}`);
  if (setupBytes.length > MAX_SETUP_BYTES) throw new Error(`the setup is over ${MAX_SETUP_BYTES} bytes`);
  if (setupBytes.length < 2 || setupBytes[0] !== 0x4d || setupBytes[1] !== 0x5a) throw new Error('the setup is not a Windows program');
  const key = privateKey?.type === 'private' ? privateKey : createPrivateKey(privateKey);
  if (key.asymmetricKeyType !== 'ec' || key.asymmetricKeyDetails?.namedCurve !== 'prime256v1')
    throw new Error('the key is not an ECDSA P-256 private key');
  const digest = createHash('sha256').update(setupBytes).digest('hex');
  const text = signedText(release, digest);
  const signature = sign('sha256', text, { key, dsaEncoding: 'ieee-p1363' });
  if (!verify('sha256', text, { key: createPublicKey(key), dsaEncoding: 'ieee-p1363' }, signature))
    throw new Error('the signature does not verify');
  return `${release}\n${digest}\n${signature.toString('hex')}\n${note}\n`;
}

export function signRelease({ setup, release, keyFile, out, publicKey }) {
  const bytes = readFileSync(setup);
  const pem = readFileSync(keyFile, 'utf8');
  if (publicKey && publicPoint(pem) !== publicKey) throw new Error('the key does not match UPDATE_PUBLIC_KEY of the settings');
  const statement = makeStatement(bytes, release, pem);
  mkdirSync(out, { recursive: true });
  // The setup first, the statement last; a download between the two fails its digest check.
  copyFileSync(setup, join(out, SETUP_FILE + '.new'));
  renameSync(join(out, SETUP_FILE + '.new'), join(out, SETUP_FILE));
  const statementFile = join(out, STATEMENT_FILE);
  writeFileSync(statementFile + '.new', statement);
  renameSync(statementFile + '.new', statementFile);
  return { statement, statementFile };
}
