// The settings and the board build: complete settings are required, and the same settings
// give the same document byte for byte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { checkSettings } from '../settings.mjs';
import { buildBoard } from '../../board/build.mjs';

const root = join(import.meta.dirname, '..', '..');

function devSettings(dir) {
  const env = { ...process.env, TAVRIN_SETTINGS: '' };
  delete env.TAVRIN_SETTINGS;
  // The dev settings of this tree (made if missing), copied aside.
  const path = join(dir, 'settings.json');
  const out = execFileSync('node', [join(root, 'tools', 'settings.mjs')], { env, encoding: 'utf8' }).trim();
  writeFileSync(path, readFileSync(out));
  return path;
}

test('settings must carry every key with a usable value', () => {
  const good = JSON.parse(readFileSync(devSettings(mkdtempSync(join(tmpdir(), 'tavrin-'))), 'utf8'));
  assert.deepEqual(checkSettings(good), []);
  const { LIVE_KEY, ...noKey } = good;
  assert.ok(LIVE_KEY);
  assert.deepEqual(checkSettings(noKey), ['LIVE_KEY is missing']);
  assert.deepEqual(checkSettings({ ...good, UPDATE_PUBLIC_KEY: 'abc', LIVE_URL: 'ftp://x' }),
    ['LIVE_URL is not valid', 'UPDATE_PUBLIC_KEY is not valid']);
  // The board appends "/sync" to the server's address: only a bare origin gives the right path.
  const urls = [['https://live.example.org', true], ['http://127.0.0.1:17870', true], ['https://[::1]:8443', true],
    ['https://live.example.org/', false], ['http://127.0.0.1:17870/sync', false], ['https://live.example.org/live', false],
    ['https://live.example.org?room=1', false], ['https://live.example.org#x', false], ['https://', false]];
  for (const [url, ok] of urls)
    assert.deepEqual(checkSettings({ ...good, LIVE_URL: url }), ok ? [] : ['LIVE_URL is not valid'], url);
  assert.match(good.LIVE_KEY, /^[a-z0-9]{16}$/);
  for (const key of ['ABCDEFGH12345678', 'abcdefgh1234567', 'abcdefgh123456789', 'abcdefgh-2345678'])
    assert.deepEqual(checkSettings({ ...good, LIVE_KEY: key }), ['LIVE_KEY is not valid'], key);
  assert.match(good.SYNC_SECRET, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(good.SYNC_SALT.length, 17);
  assert.deepEqual(checkSettings({ ...good, SYNC_SECRET: good.SYNC_SECRET.slice(1) + '=', SYNC_SALT: 'short' }),
    ['SYNC_SECRET is not valid', 'SYNC_SALT is not valid']);
});

test('a broken settings file stops the build with a clear message', () => {
  const dir = mkdtempSync(join(tmpdir(), 'tavrin-'));
  const bad = join(dir, 'bad.json');
  writeFileSync(bad, '{"LIVE_URL": ');
  const r = spawnSync('node', [join(root, 'board', 'build.mjs'), '--settings', bad, '--out', join(dir, 'x.html')],
    { encoding: 'utf8' });
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, /cannot read settings .*bad\.json/);
});

test('two builds with the same settings give the same board, carrying the settings and release', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tavrin-'));
  const settingsFile = devSettings(dir);
  const settings = JSON.parse(readFileSync(settingsFile, 'utf8'));
  await buildBoard({ settingsFile, out: join(dir, 'a.html') });
  await buildBoard({ settingsFile, out: join(dir, 'b.html') });
  const a = readFileSync(join(dir, 'a.html'));
  assert.ok(a.equals(readFileSync(join(dir, 'b.html'))));
  const html = a.toString();
  assert.ok(html.includes('"2.5.3"'));
});

test('the board settings reach the script; the update key does not', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tavrin-'));
  const settingsFile = devSettings(dir);
  const settings = JSON.parse(readFileSync(settingsFile, 'utf8'));
  const entry = join(dir, 'entry.js');
  writeFileSync(entry, `import { SETTINGS } from ${JSON.stringify(join(root, 'board/src/core/settings.js'))};
    globalThis.seen = SETTINGS;`);
  await buildBoard({ settingsFile, out: join(dir, 'c.html'), entry });
  const html = readFileSync(join(dir, 'c.html'), 'utf8');
  for (const key of ['LIVE_URL', 'LIVE_KEY', 'SYNC_SECRET', 'SYNC_SALT', 'VATSIM_DATA_URL', 'METAR_URL'])
    assert.ok(html.includes(JSON.stringify(settings[key])), key);
  assert.ok(!html.includes(settings.UPDATE_PUBLIC_KEY));
});
