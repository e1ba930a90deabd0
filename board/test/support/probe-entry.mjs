// The board with a probe for browser tests and benchmarks: records what the change pipeline
// hands to EuroScope and exposes a few entry points. Never part of the shipped document.
import { hooks } from '../../src/core/hooks.js';
import { state } from '../../src/core/state.js';
import { commit, render, switchBoard, idle } from '../../src/core/pipeline.js';
import { blankStrip } from '../../src/core/state.js';
import { sources } from '../../src/live/positions.js';
import { holds } from '../../src/live/cover.js';
import { takeDup } from '../../src/live/dup.js';
import { putLog } from '../../src/live/put.js';
import '../../src/main.js';

const probe = { commits: 0, sent: [] };
hooks.esSend = before => {
  probe.commits += 1;
  const moved = [];
  for (const s of state.strips) {
    const b = before.get(s.id);
    if (b && b.bay !== s.bay) moved.push([s.d.cs, b.bay, s.bay]);
  }
  probe.sent.push(moved);
};
probe.state = state;
probe.commit = commit;
probe.render = render;
probe.idle = idle;
probe.sources = sources;
probe.hooks = hooks;
probe.holds = holds;
probe.takeDup = takeDup;
probe.putLog = putLog;
probe.switchBoard = switchBoard;
probe.blankStrip = blankStrip;
window.__probe = probe;
