// The signed updater of Tavrin.exe under Wine when the network fails it: a download cut off
// before its announced length, a server that stops answering (the updater's own receive
// time-out ends the wait), and a server that is gone. Nothing is started. Runs in a network
// namespace of its own, beside the other updater tests.
import { test, before, after } from 'node:test';
import { fileURLToPath } from 'node:url';
import { inOwnNamespace } from '../e2e/sim.mjs';
import { updateRig, refusals, statementFor, send, sha } from './update-support.mjs';

const self = fileURLToPath(import.meta.url);
const unreachable = 'could not reach the server (no internet?)';

if (inOwnNamespace(self, 'TAVRIN_UPDATE_NETWORK_NS', 'the updater on a failing network under Wine, in its own network namespace', { timeout: 400000 })) {
  let rig;
  const open = new Set();
  before(async () => { rig = await updateRig(); });
  after(async () => {
    for (const res of open) res.destroy();
    await rig?.close();
  });

  test('a cut-off or stalled download and a silent or absent server each end with their reason', async t => {
    const { setup, pem } = rig;
    const good = statementFor('2.5.4', sha(setup), pem);
    // Announces the whole setup, sends its first kilobyte, then closes or falls silent.
    const part = closeAfter => (req, res) => {
      open.add(res);
      res.writeHead(200, { 'Content-Length': String(setup.length), 'Content-Type': 'application/octet-stream' });
      res.write(setup.subarray(0, 1024));
      if (closeAfter !== null) setTimeout(() => res.destroy(), closeAfter);
    };
    const silent = (req, res) => { open.add(res); };
    rig.uninstaller(true);
    await rig.open({ OSTREL_UPDATE_SERVER: rig.server });
    await refusals(t, rig, [
      ['the download closed before its length', 'the download was cut off', { info: send(good), file: part(200) }],
      ['the statement closed before its length', 'the download was cut off', { info: part(200) }],
      ['the download stalls', 'the download was cut off', { info: send(good), file: part(null) }],
      ['no answer to the request', unreachable, { info: silent }],
      ['the server is down', unreachable, { info: send(good) }, () => rig.down()],
    ]);
  });
}
