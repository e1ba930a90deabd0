// Start-up: the only module that does anything when loaded.
import { hooks } from './core/hooks.js';
import { setState, setMode, loadSaved, save } from './core/state.js';
import { OPS_KEY } from './core/storage.js';
import { render } from './core/pipeline.js';
import { addDrawer } from './core/hooks.js';
import { status } from './core/status.js';
import { loadSample, dropSamples } from './core/sample.js';
import { defaults } from './core/record.js';
import { topbandHTML, drawTop, tickClock, wireTop } from './bays/topband.js';
import { boardHTML, drawBays, alignSeq } from './bays/board.js';
import { wireOwners } from './live/owners.js';
import { wirePointer } from './bays/pointer.js';
import { openDropped } from './bays/dropped.js';
import { AIRPORTS, CTR_SQUAWK } from './regional/data/airports.js';
import { wireSetup } from './setup/wire.js';
import { savedOnPage } from './setup/setup.js';
import { wireLink } from './link/index.js';
import { wireSafety } from './safety/index.js';
import { wireGate } from './gate/index.js';
import { wireHandover } from './live/handover.js';
import { wireEditor } from './editor/index.js';
import { wireFeed } from './feed/index.js';
import { wireAirport } from './airport/index.js';
import { wireDesktop, setGoodbye } from './app/desktop.js';
import { wireLive, startLive } from './live/index.js';

const LOADING_MS = 1800, FADE_MS = 700;

// The link's seams are filled when this module loads, so that a test build may replace them.
wireLink({ savedOnPage });
// The desktop window's closing function and answers exist before the board starts.
wireDesktop({ say: status });
wireLive({ setGoodbye });

function wireBays(root) {
  root.addEventListener('click', e => {
    const b = e.target.closest('[data-btn]');
    if (!b) return;
    const bay = b.closest('.bay')?.dataset.bay;
    if (b.dataset.btn === 'dropped') openDropped();
    else hooks.bayButton?.(b.dataset.btn, bay);
  });
}

function loadingScreen() {
  const el = document.getElementById('loading');
  if (!el) return;
  const left = Math.max(0, LOADING_MS - performance.now());
  setTimeout(() => {
    el.classList.add('fade');
    setTimeout(() => el.remove(), FADE_MS);
  }, left);
}

function start() {
  hooks.airports = AIRPORTS;
  hooks.ctrSquawk = CTR_SQUAWK;
  wireSetup();
  wireEditor();
  wireSafety();
  wireGate();
  wireHandover();
  wireFeed();
  wireAirport();
  const app = document.getElementById('app');
  app.innerHTML = topbandHTML() + boardHTML();
  addDrawer(drawBays, 10);
  addDrawer(drawTop, 20);
  wireOwners();
  wireTop(document.getElementById('topband'));
  const boardEl = document.getElementById('board');
  wireBays(boardEl);
  wirePointer(boardEl);
  addEventListener('resize', alignSeq);
  tickClock();
  setInterval(tickClock, 1000);

  setMode('ops');
  const saved = loadSaved(OPS_KEY);
  const bridge = !!hooks.linkToken();
  if (saved) {
    setState(saved);
    render();
  } else if (!bridge) {
    // Shown, not saved: the next start without a saved board shows it afresh.
    setState(defaults());
    loadSample();
    status('Sample traffic. Choose your airport in SETUP, then open the board from EuroScope (.tavrin).');
    render();
  } else {
    setState(defaults());
    render();
  }
  if (bridge) {
    if (dropSamples()) {
      save();
      render();
    }
    status('Connecting to EuroScope…');
    hooks.startLink?.();
  }
  startLive();
  hooks.startLater?.();
  setInterval(() => hooks.repaintMarks?.(), 500);
  setInterval(() => hooks.altimeter?.(), 120000);
  loadingScreen();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
