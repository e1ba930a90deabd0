// The board with a probe for browser tests and benchmarks: records what the change pipeline
// hands to EuroScope and exposes a few entry points. Never part of the shipped document.
import { hooks, unfilled } from '../../src/core/hooks.js';
import { state, save } from '../../src/core/state.js';
import { commit, commitLocal, render, switchBoard, idle } from '../../src/core/pipeline.js';
import { blankStrip } from '../../src/core/state.js';
import { parseBoard } from '../../src/core/record.js';
import { stripHTML } from '../../src/bays/strip.js';
import { holds } from '../../src/live/cover.js';
import { takeDup } from '../../src/live/dup.js';
import { putLog } from '../../src/live/put.js';
import { changeCommands } from '../../src/link/commands.js';
import { handleES, es } from '../../src/link/client.js';
import { codesInUse } from '../../src/regional/squawk.js';
import { onlinePositions } from '../../src/live/positions.js';
import { ingestES } from '../../src/link/ingest.js';
import * as vacsLink from '../../src/airport/vacs.js';
import * as tmu from '../../src/airport/tmu.js';
import * as live from '../../src/live/sync.js';
import { said } from '../../src/core/status.js';
import '../../src/main.js';

const probe = { commits: 0, sent: [], commands: [] };
// The link's own esSend, before the probe takes its place.
const linkSend = hooks.esSend;
hooks.esSend = before => {
  probe.commits += 1;
  const moved = [];
  for (const s of state.strips) {
    const b = before.get(s.id);
    if (b && b.bay !== s.bay) moved.push([s.d.cs, b.bay, s.bay]);
  }
  probe.sent.push(moved);
  // What EuroScope would get for the linked strips: [callsign, field, value].
  for (const c of changeCommands(before, state.strips).commands) probe.commands.push([c.strip.d.cs, c.field, c.value]);
};
probe.state = state;
probe.commit = commit;
probe.commitLocal = commitLocal;
probe.render = render;
probe.idle = idle;
probe.hooks = hooks;
probe.unfilled = () => unfilled({ ...hooks, esSend: linkSend });
probe.holds = holds;
probe.takeDup = takeDup;
probe.putLog = putLog;
probe.switchBoard = switchBoard;
probe.blankStrip = blankStrip;
probe.handleES = handleES;
probe.es = es;
probe.codesInUse = () => [...codesInUse()];
probe.online = () => onlinePositions().map(p => p.cs);
probe.ingestES = ingestES;
probe.save = save;
probe.vacs = vacsLink;
probe.tmu = tmu;
probe.said = said;
probe.stripHTML = stripHTML;
window.__probe = probe;
// The live board's connection, for tests that drive it from the page.
probe.live = live;
probe.said = said;
// A saved board's text as the board loads it.
probe.parseBoard = parseBoard;
