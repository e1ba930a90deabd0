import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCipheriv, createHmac, hkdfSync } from 'node:crypto';
import { canSeal, makeSealer, SEAL_MAX } from '../../../src/live/seal.js';

const SECRET = 'q3Vx8Zr0Lm_T5aYc-N2bKd7Wf1Gh4Js6Pe9Ui0Oo3Rt';
const SALT = 'tavrin-unit-salt!';
const NAME = 'F:dep:ACA123:CYWG|d.sid';
const sealer = makeSealer(SECRET, SALT);

// The envelope built with Node's own crypto, step by step, to check the wire format.
function reference(secret, salt, name, value) {
  const key = (info) => Buffer.from(hkdfSync('sha256', Buffer.from(secret), Buffer.from(salt), Buffer.from(info), 32));
  const json = JSON.stringify(value);
  const iv = createHmac('sha256', key('iv')).update(`${name}\n${json}`, 'utf8').digest().subarray(0, 12);
  const cipher = createCipheriv('aes-256-gcm', key('aes'), iv);
  cipher.setAAD(Buffer.from(name, 'utf8'));
  const body = Buffer.concat([cipher.update(json, 'utf8'), cipher.final()]);
  return { x: Buffer.concat([iv, body, cipher.getAuthTag()]).toString('base64') };
}

const VALUES = [
  ['text', 'YWG4'],
  ['unicode text', 'Café ✈ 滑走路 \u{1F6EB}'],
  ['true', true],
  ['false', false],
  ['zero', 0],
  ['negative fraction', -12.5],
  ['empty text', ''],
  ['null', null],
  ['array', [1, 'two', null, [false]]],
  ['object', { cs: 'ACA123', alt: 70, fp: { dep: 'CYWG', arr: 'CYYZ' }, tags: [] }],
];

test('every kind of value seals and opens to itself', async () => {
  for (const [label, value] of VALUES) {
    const envelope = await sealer.seal(NAME, value);
    assert.deepEqual(Object.keys(envelope), ['x'], label);
    assert.deepEqual(await sealer.unseal(NAME, envelope), value, label);
  }
});

test('the envelope is base64 of IV, ciphertext and tag, as an independent build of it gives', async () => {
  const names = [NAME, 'o|gnd', 'M:k2x9|text', 'F:arr:WJA5_X:|bay'];
  for (const [label, value] of VALUES) {
    for (const name of names) {
      const envelope = await sealer.seal(name, value);
      assert.deepEqual(envelope, reference(SECRET, SALT, name, value), `${label} under ${name}`);
      const bytes = Buffer.from(envelope.x, 'base64');
      assert.equal(bytes.length, 12 + Buffer.byteLength(JSON.stringify(value)) + 16, label);
      assert.match(envelope.x, /^[A-Za-z0-9+/]*={0,2}$/);
      assert.equal(envelope.x.length % 4, 0);
    }
  }
});

test('sealing is deterministic and bound to the name and the exact JSON text', async () => {
  const value = { bay: 'gnd', at: 1 };
  const a = await sealer.seal(NAME, value);
  const b = await makeSealer(SECRET, SALT).seal(NAME, { bay: 'gnd', at: 1 });
  assert.equal(a.x, b.x, 'same value, same name, another page');

  const other = await sealer.seal('F:dep:ACA123:CYWG|d.star', value);
  assert.notEqual(other.x, a.x, 'another name');
  assert.notEqual((await sealer.seal(NAME, { at: 1, bay: 'gnd' })).x, a.x, 'members in another order');
  assert.notEqual((await sealer.seal(NAME, { bay: 'gnd', at: 2 })).x.slice(0, 16), a.x.slice(0, 16),
    'another value gets another IV');
});

test('an absent value gives no envelope', async () => {
  for (const value of [undefined, () => 1, Symbol('s')]) assert.equal(await sealer.seal(NAME, value), undefined);
});

test('envelopes that do not open under this board and this name give nothing', async () => {
  const good = await sealer.seal(NAME, { alt: 50, text: 'CLEARED TO CYQT' });
  assert.match(good.x, /[+/]/, 'fixture: the base64url case needs + or / in x');
  const bytes = Buffer.from(good.x, 'base64');
  const flip = (at) => { const b = Buffer.from(bytes); b[at] ^= 1; return { x: b.toString('base64') }; };
  const otherSecret = makeSealer('A' + SECRET.slice(1), SALT);
  const otherSalt = makeSealer(SECRET, 'tavrin-unit-salt?');
  const cases = [
    ['IV changed', NAME, flip(0)],
    ['ciphertext changed', NAME, flip(14)],
    ['tag changed', NAME, flip(bytes.length - 1)],
    ['truncated by one byte', NAME, { x: bytes.subarray(0, -1).toString('base64') }],
    ['tag only', NAME, { x: bytes.subarray(0, 28).toString('base64') }],
    ['too short for IV and tag', NAME, { x: bytes.subarray(0, 20).toString('base64') }],
    ['empty x', NAME, { x: '' }],
    ['opened under another name', 'F:dep:ACA123:CYWG|d.star', good],
    ['opened under a name differing only in case', NAME.toLowerCase(), good],
    ['x not base64', NAME, { x: good.x.replace(/.$/, '!') }],
    ['x with white space', NAME, { x: `${good.x.slice(0, 8)} ${good.x.slice(8)}` }],
    ['x base64url', NAME, { x: good.x.replace(/\+/g, '-').replace(/\//g, '_') }],
    ['x a number', NAME, { x: 12 }],
    ['x missing', NAME, { y: good.x }],
    ['an array', NAME, [good.x]],
    ['a text', NAME, good.x],
    ['null', NAME, null],
    ['nothing', NAME, undefined],
  ];
  for (const [label, name, envelope] of cases) assert.equal(await sealer.unseal(name, envelope), undefined, label);

  for (const [label, s] of [['another secret', otherSecret], ['another salt label', otherSalt]]) {
    assert.equal(await s.unseal(NAME, good), undefined, `${label} opening ours`);
    assert.equal(await sealer.unseal(NAME, await s.seal(NAME, 'x')), undefined, `${label} sealing for us`);
  }
});

test('a sealed plaintext that is not JSON or not UTF-8 gives nothing', async () => {
  // Authentic envelopes whose plaintext was not written by a board.
  const forge = (plain) => {
    const key = Buffer.from(hkdfSync('sha256', Buffer.from(SECRET), Buffer.from(SALT), Buffer.from('aes'), 32));
    const iv = Buffer.alloc(12, 7);
    const cipher = createCipheriv('aes-256-gcm', key, iv);
    cipher.setAAD(Buffer.from(NAME));
    const body = Buffer.concat([cipher.update(plain), cipher.final()]);
    return { x: Buffer.concat([iv, body, cipher.getAuthTag()]).toString('base64') };
  };
  assert.equal(await sealer.unseal(NAME, forge(Buffer.from('"ok"'))), 'ok', 'the forger itself is sound');
  for (const plain of [Buffer.from('{bay:gnd}'), Buffer.from(''), Buffer.from([0x22, 0xff, 0x22])])
    assert.equal(await sealer.unseal(NAME, forge(plain)), undefined, plain.toString('hex'));
});

test('x is opened up to 30000 characters and refused beyond, however valid', async () => {
  // A text value whose envelope is exactly the bound: 4 * ceil((12 + json + 16) / 3) characters.
  const jsonBytes = (SEAL_MAX / 4) * 3 - 28;
  const value = 'a'.repeat(jsonBytes - 2);
  const atBound = await sealer.seal(NAME, value);
  assert.equal(atBound.x.length, 30000);
  assert.equal(await sealer.unseal(NAME, atBound), value);

  const over = await sealer.seal(NAME, value + 'a');
  assert.ok(over.x.length > 30000);
  assert.equal(await sealer.unseal(NAME, over), undefined);
  assert.equal(await sealer.unseal(NAME, { x: `${atBound.x}A` }), undefined, '30001 characters');
});

test('the keys are derived once and are not extractable', async () => {
  const s = makeSealer(SECRET, SALT);
  const first = s.syncKeys();
  assert.equal(s.syncKeys(), first);
  const { cipher, iv } = await first;
  assert.equal(cipher.extractable, false);
  assert.deepEqual([cipher.algorithm.name, cipher.algorithm.length, [...cipher.usages].sort()],
    ['AES-GCM', 256, ['decrypt', 'encrypt']]);
  assert.equal(iv.extractable, false);
  assert.deepEqual([iv.algorithm.name, iv.algorithm.hash.name, [...iv.usages]], ['HMAC', 'SHA-256', ['sign']]);
});

test('without a secret nothing seals and nothing opens, for the life of the sealer', async () => {
  const none = makeSealer('', SALT);
  const envelope = await sealer.seal(NAME, 'x');
  for (let round = 0; round < 2; round++) {
    await assert.rejects(none.seal(NAME, 'x'));
    assert.equal(await none.unseal(NAME, envelope), undefined);
  }
  await assert.rejects(none.syncKeys());
});

test('sealing needs the Web Crypto subtle interface', () => {
  const cases = [
    [globalThis, true],
    [{ crypto: { subtle: { encrypt() {} } } }, true],
    [{ crypto: {} }, false],
    [{}, false],
  ];
  for (const [scope, expected] of cases) assert.equal(canSeal(scope), expected);
});
