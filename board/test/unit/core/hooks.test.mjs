import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { hooks, SEAM_OWNERS, unfilled, unfill } from '../../../src/core/hooks.js';
import { said } from '../../../src/core/status.js';

const src = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'src');
const sources = dir => readdirSync(dir, { withFileTypes: true }).flatMap(e =>
  e.isDirectory() ? sources(join(dir, e.name)) : e.name.endsWith('.js') ? [join(dir, e.name)] : []);

test('every seam the board uses is declared, and every declared seam is used', () => {
  const used = new Map();
  for (const file of sources(src)) {
    if (file.endsWith(join('core', 'hooks.js'))) continue;
    const text = readFileSync(file, 'utf8');
    assert.doesNotMatch(text, /\bhooks\s*\[/, `${file} names a seam by a computed key`);
    for (const m of text.matchAll(/(?<![\w/$.])hooks\s*\??\.\s*([A-Za-z_$][\w$]*)/g)) {
      if (!used.has(m[1])) used.set(m[1], file.slice(src.length + 1));
    }
  }
  const declared = Object.keys(SEAM_OWNERS);
  assert.deepEqual([...used.keys()].filter(n => !declared.includes(n)).map(n => `${n} (${used.get(n)})`), [],
    'used but not declared');
  assert.deepEqual(declared.filter(n => !used.has(n)), [], 'declared but never used');
});

test('a misspelt seam fails at once, reading or filling', () => {
  assert.throws(() => hooks.esSnd, /no seam named esSnd/);
  assert.throws(() => { hooks.esSnd = () => {}; }, /no seam named esSnd/);
  assert.throws(() => Object.defineProperty(hooks, 'extra', { value: 1 }), TypeError);
  assert.throws(() => { delete hooks.esSend; }, TypeError);
  assert.equal(typeof hooks.esSend, 'function');
});

test('a filled seam leaves the unfilled list and comes back when put back', () => {
  assert.ok(unfilled().includes('openEditor'));
  const mine = () => {};
  hooks.openEditor = mine;
  assert.equal(hooks.openEditor, mine);
  assert.ok(!unfilled().includes('openEditor'));
  unfill('openEditor');
  assert.ok(unfilled().includes('openEditor'));
  // The page's seams default to the browser's own and are never listed.
  assert.ok(!unfilled().includes('pageFetch') && !unfilled().includes('linkToken'));
});

test('a button whose seam is unfilled says why when pressed', () => {
  const cases = [
    ['openEditor', 'The flight editor'], ['openPick', 'The quick picker'], ['openHoldMap', 'The hold-short map'],
    ['openFlowPad', 'The flow request pad'], ['openNewStrip', 'New strips'],
    ['topButton', 'That button'], ['bayButton', 'That button'],
  ];
  for (const [name, what] of cases) {
    said.length = 0;
    hooks[name]('x');
    assert.deepEqual(said, [{ text: `${what} is not available on this board.`, err: true }], name);
  }
});
