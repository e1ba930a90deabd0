// Seams later concerns fill in at start-up. Until they do, each does nothing.

export const hooks = {
  // EuroScope link: send what a commit changed; `before` maps strip id -> noted values.
  esSend: null,
  // Live board: take a snapshot before a change, publish the difference after it.
  liveSnapshot: null,
  livePublish: null,
  // Live board: leave the room (airport change, board switch).
  liveLeave: null,
  // Live board: its state {on, connected, ready, readyAt, peers} (null while there is none),
  // and queuing one value (name, value, age, always).
  syncState: () => null,
  livePut: null,
  // Feed file: the callsigns of the controllers it lists.
  feedControllers: () => [],
  // Bay owners: hand every kept bay over, look for positions that came online, show the
  // break button, refresh the PDC bay.
  offerHandover: null,
  handoverCheck: null,
  showBreak: null,
  refreshPdc: null,
  // EuroScope link: forget results and commands when the board is switched.
  esReset: null,
  // VATSIM feed: make the next check due now.
  feedDue: null,
  // Suite menu: close the open program, show the connection screen again.
  closeProgram: null,
  gateAgain: null,
  // The EuroScope bridge token of this page ("" without a bridge).
  linkToken: () => (typeof window !== 'undefined' && window.ES_BRIDGE && typeof window.ES_BRIDGE.token === 'string'
    ? window.ES_BRIDGE.token : ''),
  // Regional data and rules.
  airports: {},
  ctrSquawk: null,
  suggest: () => null,
  procTitle: name => String(name ?? ''),
  // Safety aids: wake timer rules of a move, wake interval owed, its text.
  wakeMoved: null,
  // Whether a strip's wake timer runs.
  wakeRunning: null,
  wakeBlock: () => false,
  wakeText: () => '',
  rwyTraffic: () => false,
  rwyTrafficText: () => '',
  wakeOvershoot: null,
  // Flow: a flow time needed before the strip may move on; its pad.
  flowHeld: () => false,
  flowStop: null,
  openFlowPad: null,
  flowPill: () => '',
  // Editor and pickers.
  openEditor: null,
  openPick: null,
  closePick: null,
  openHoldMap: null,
  openNewStrip: null,
  openHelp: null,
};

// Things that keep the board from being idle (an open editor, dialog, picker).
const busy = [];
export function addBusy(check) {
  busy.push(check);
}
export function anyBusy() {
  return busy.some(c => {
    try {
      return !!c();
    } catch {
      return false;
    }
  });
}

// Drawers run by render(), by their place in the order (lower first, then as registered):
// bay lists 10, top bar 20, altimeter 30, TMU boxes 40, EuroScope readout 50, live board
// readout 55, bay owners and layout 58, PDC bay 70, wake and runway marks 80, TMU board 90,
// the editor's FLOW box 100.
const drawers = [];
export function addDrawer(fn, place = 50) {
  drawers.push({ fn, place, n: drawers.length });
  drawers.sort((a, b) => a.place - b.place || a.n - b.n);
}
export function drawAll() {
  for (const d of drawers) d.fn();
}
