import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { KEY, fresh, start } from './fixture.mjs';
import { makeStatement } from '../../tools/sign-release.mjs';

const setup = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(300000, 9)]);
const { privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });

function release(dir, statement = makeStatement(setup, '2.5.4', privateKey)) {
  const out = join(dir, 'release');
  mkdirSync(out, { recursive: true });
  writeFileSync(join(out, 'update-info.txt'), statement);
  writeFileSync(join(out, 'Tavrin-Setup.exe'), setup);
  return out;
}

const ask = (url, path, key = KEY, headers = {}) =>
  fetch(url + path, { method: 'POST', headers: key === null ? headers : { 'X-Room-Key': key, ...headers } });

test('a published release: the statement and the setup for the room key, refusals without it', async () => {
  const dir = fresh();
  const statement = makeStatement(setup, '2.5.4', privateKey);
  const relay = await start(fresh({ RELAY_UPDATE_DIR: release(dir, statement) }));
  const info = await ask(relay.url, '/update/info');
  assert.equal(info.status, 200);
  assert.equal(await info.text(), statement);
  const file = await ask(relay.url, '/update/file');
  assert.equal(file.status, 200);
  assert.deepEqual(Buffer.from(await file.arrayBuffer()), setup);
  for (const [key, status] of [[null, 401], ['wrong-key-000000', 401], [KEY.toUpperCase(), 401]]) {
    for (const path of ['/update/info', '/update/file']) {
      const r = await ask(relay.url, path, key);
      assert.equal(r.status, status, `${path} ${key}`);
      assert.equal(r.headers.get('content-type')?.includes('octet-stream'), false);
    }
  }
  const foreign = await ask(relay.url, '/update/info', KEY, { Origin: 'http://evil.example' });
  assert.equal(foreign.status, 403);
  const board = await ask(relay.url, '/update/info', KEY, { Origin: 'null' });
  assert.equal(board.status, 200);
  assert.equal(board.headers.get('access-control-allow-origin'), 'null');
});

test('no release, or a statement of the wrong shape, is 204 and no setup is served', async () => {
  const none = await start(fresh());
  assert.equal((await ask(none.url, '/update/info')).status, 204);
  assert.equal((await ask(none.url, '/update/file')).status, 404);
  const good = makeStatement(setup, '2.5.4', privateKey);
  for (const broken of [good.replace('\n', '\r\n'), good.split('\n').slice(0, 3).join('\n') + '\n', good.toUpperCase()]) {
    const relay = await start(fresh({ RELAY_UPDATE_DIR: release(fresh(), broken) }));
    const r = await ask(relay.url, '/update/info');
    assert.equal(r.status, 204, JSON.stringify(broken));
    assert.equal(await r.text(), '');
  }
  const missing = await start(fresh({ RELAY_UPDATE_DIR: join(fresh(), 'nowhere') }));
  assert.equal((await ask(missing.url, '/update/info')).status, 204);
});
