// Sealing of live board values: AES-256-GCM under keys derived from the build's sealing
// secret, the value name as additional data, and an IV computed from name and value so that
// one value under one name always seals to the same text. No DOM.
import { SETTINGS } from '../core/settings.js';

export const SEAL_MAX = 30000;
const IV_BYTES = 12;
const TAG_BYTES = 16;
const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder('utf-8', { fatal: true });

const subtle = () => globalThis.crypto.subtle;

// True when the page offers the Web Crypto subtle interface (secure contexts only in browsers).
export function canSeal(scope = globalThis) {
  return !!(scope && scope.crypto && scope.crypto.subtle && typeof scope.crypto.subtle.encrypt === 'function');
}

async function deriveKeys(secret, salt) {
  // An empty secret would be a key everyone knows: refuse it, so nothing is sealed with it.
  if (typeof secret !== 'string' || !secret) throw new Error('no sealing secret');
  if (typeof salt !== 'string') throw new Error('no sealing salt');
  const material = await subtle().importKey('raw', utf8.encode(secret), 'HKDF', false, ['deriveKey']);
  const hkdf = info => ({ name: 'HKDF', hash: 'SHA-256', salt: utf8.encode(salt), info: utf8.encode(info) });
  const [cipher, iv] = await Promise.all([
    subtle().deriveKey(hkdf('aes'), material, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']),
    subtle().deriveKey(hkdf('iv'), material, { name: 'HMAC', hash: 'SHA-256', length: 256 }, false, ['sign']),
  ]);
  return { cipher, iv };
}

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function fromBase64(text) {
  if (!BASE64.test(text)) return null;
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// A sealer over one secret and salt label; the keys are derived once, on first use.
export function makeSealer(secret, salt) {
  let keys = null;

  function syncKeys() {
    if (!keys) {
      keys = deriveKeys(secret, salt);
      keys.catch(() => {}); // a failed derivation is reported to each caller, not as unhandled
    }
    return keys;
  }

  async function seal(name, value) {
    if (value === undefined) return undefined;
    const json = JSON.stringify(value);
    if (json === undefined) return undefined; // functions and symbols have no JSON form
    const { cipher, iv: ivKey } = await syncKeys();
    const plain = utf8.encode(json);
    const mac = await subtle().sign('HMAC', ivKey, utf8.encode(`${name}\n${json}`));
    const iv = new Uint8Array(mac, 0, IV_BYTES);
    const sealed = await subtle().encrypt(
      { name: 'AES-GCM', iv, additionalData: utf8.encode(String(name)), tagLength: TAG_BYTES * 8 }, cipher, plain);
    const out = new Uint8Array(IV_BYTES + sealed.byteLength);
    out.set(iv, 0);
    out.set(new Uint8Array(sealed), IV_BYTES);
    return { x: toBase64(out) };
  }

  async function unseal(name, envelope) {
    try {
      if (!envelope || typeof envelope !== 'object' || Array.isArray(envelope)) return undefined;
      const { x } = envelope;
      if (typeof x !== 'string' || x.length > SEAL_MAX) return undefined;
      const bytes = fromBase64(x);
      if (!bytes || bytes.length < IV_BYTES + TAG_BYTES) return undefined;
      const { cipher } = await syncKeys();
      const plain = await subtle().decrypt(
        { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES), additionalData: utf8.encode(String(name)),
          tagLength: TAG_BYTES * 8 },
        cipher, bytes.subarray(IV_BYTES));
      return JSON.parse(fromUtf8.decode(plain));
    } catch {
      return undefined;
    }
  }

  return { syncKeys, seal, unseal };
}

const board = makeSealer(SETTINGS.SYNC_SECRET, SETTINGS.SYNC_SALT);

// The page's sealing keys, derived from the build settings once per page.
export const syncKeys = board.syncKeys;
// The envelope of a value under its value name; an absent value gives none.
export const seal = board.seal;
// The value inside an envelope, or undefined when it does not open under this name.
export const unseal = board.unseal;
