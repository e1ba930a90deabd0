#!/usr/bin/env node
// Finds the deployment settings: the file named by TAVRIN_SETTINGS, or build/dev-settings.json,
// made once with random secrets and a fresh ECDSA P-256 update key pair (private key under
// build/ only). Prints the path of the settings file in use.
//   node tools/settings.mjs [--check FILE]
import { generateKeyPairSync, randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync, chmodSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// Every key a settings file must have, with the check its value must pass.
export const SETTINGS_KEYS = {
  // An origin only: the board appends "/sync", the update check "/update/...".
  LIVE_URL: v => typeof v === 'string' && /^https?:\/\/[^\s/?#]+$/.test(v),
  LIVE_KEY: v => typeof v === 'string' && /^[a-z0-9]{16}$/.test(v),
  SYNC_SECRET: v => typeof v === 'string' && /^[A-Za-z0-9_-]{43}$/.test(v),
  SYNC_SALT: v => typeof v === 'string' && /^[\x20-\x7e]{17}$/.test(v),
  UPDATE_PUBLIC_KEY: v => typeof v === 'string' && Buffer.from(v, 'base64').length === 65 &&
    Buffer.from(v, 'base64')[0] === 4,
  UPDATE_SERVER: v => /^https?:\/\/[^\s/]+$/.test(v),
  VATSIM_DATA_URL: v => /^https?:\/\/[^\s]+$/.test(v),
  METAR_URL: v => /^https?:\/\/[^\s]+$/.test(v),
};

export function checkSettings(settings) {
  const problems = [];
  for (const [key, ok] of Object.entries(SETTINGS_KEYS)) {
    if (!(key in settings)) problems.push(`${key} is missing`);
    else if (!ok(settings[key])) problems.push(`${key} is not valid`);
  }
  return problems;
}

export function loadSettings(path) {
  let settings;
  try {
    settings = JSON.parse(readFileSync(path, 'utf8'));
  } catch (e) {
    throw new Error(`cannot read settings ${path}: ${e.message}`);
  }
  const problems = checkSettings(settings);
  if (problems.length) throw new Error(`settings ${path}: ${problems.join('; ')}`);
  return settings;
}

// A room password: 16 lowercase letters and digits.
function roomKey() {
  const alphabet = 'abcdefghijklmnopqrstuvwxyz0123456789';
  let key = '';
  while (key.length < 16) {
    const b = randomBytes(1)[0];
    if (b < 252) key += alphabet[b % 36];
  }
  return key;
}

function makeDevSettings(path) {
  const dir = dirname(path);
  mkdirSync(dir, { recursive: true });
  const { publicKey, privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  const jwk = publicKey.export({ format: 'jwk' });
  const point = Buffer.concat([Buffer.from([4]), Buffer.from(jwk.x, 'base64url'), Buffer.from(jwk.y, 'base64url')]);
  const keyFile = join(dir, 'dev-update-key.pem');
  writeFileSync(keyFile, privateKey.export({ format: 'pem', type: 'pkcs8' }), { mode: 0o600 });
  chmodSync(keyFile, 0o600);
  const relay = 'http://127.0.0.1:17870';
  const settings = {
    LIVE_URL: relay,
    LIVE_KEY: roomKey(),
    SYNC_SECRET: randomBytes(32).toString('base64url'),
    SYNC_SALT: 'tavrin-dev-' + randomBytes(3).toString('hex'),
    UPDATE_PUBLIC_KEY: point.toString('base64'),
    UPDATE_SERVER: relay,
    VATSIM_DATA_URL: 'https://data.vatsim.net',
    METAR_URL: 'https://metar.vatsim.net',
    // The demo's bare board (tools/serve-board.mjs) as well as the served board and files.
    RELAY_ORIGINS: ['http://127.0.0.1:17852', 'http://localhost:17852', 'null', 'http://127.0.0.1:17853'],
  };
  writeFileSync(path, JSON.stringify(settings, null, 2) + '\n', { mode: 0o600 });
  return settings;
}

export function settingsPath() {
  if (process.env.TAVRIN_SETTINGS) return resolve(process.env.TAVRIN_SETTINGS);
  return join(root, 'build', 'dev-settings.json');
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    if (process.argv[2] === '--check') {
      loadSettings(resolve(process.argv[3] ?? ''));
      console.log('settings are complete');
    } else {
      const path = settingsPath();
      if (!process.env.TAVRIN_SETTINGS) {
        let usable = existsSync(path);
        try {
          if (usable) loadSettings(path);
        } catch {
          usable = false;
          console.error(`settings: ${path} is out of date; making new dev settings`);
        }
        if (!usable) {
          makeDevSettings(path);
          console.error(`settings: made dev settings with new secrets in ${path}`);
        }
      }
      loadSettings(path);
      console.log(path);
    }
  } catch (e) {
    console.error(`settings: ${e.message}`);
    process.exit(1);
  }
}
