// The board's seams: every place where one concern plugs into another, declared once here with
// the concern that fills it and what it does until then. `hooks` is sealed: filling or reading
// a name not declared here throws at once.
import { status } from './status.js';
import { SETTINGS } from './settings.js';

// The concerns that fill seams.
const CONCERNS = ['core', 'setup', 'link', 'live', 'positions', 'handover', 'safety', 'flow', 'editor', 'pdc', 'help',
  'menu', 'feed', 'weather', 'app', 'page'];
// 'page' seams default to the browser's own (fetch, clock, timers, the bridge token).

// An unfilled button seam: the press says why nothing happens.
const absent = what => () => status(`${what} is not available on this board.`, true);
const none = () => {};

// To add a seam: one line `name: [concern, default],` with a comment saying what it does.
const SEAMS = {
  // Station and strips as the regional rules read them; imported .ese procedures (ICAO -> { SID, STAR }).
  boardCfg: ['setup', () => ({})],
  boardStrips: ['setup', () => []],
  boardEse: ['setup', () => ({})],
  // Regional data and rules.
  airports: ['setup', {}],
  ctrSquawk: ['setup', null],
  suggest: ['setup', () => null],
  procTitle: ['setup', name => String(name ?? '')],
  // Top band and bay header buttons (each concern handles its own ids and passes the rest on).
  topButton: ['setup', absent('That button')],
  bayButton: ['setup', absent('That button')],
  openNewStrip: ['setup', absent('New strips')],
  savedOnPage: ['setup', () => false],

  // The page: fetch, clock and timers (tests replace them).
  pageFetch: ['page', (...a) => globalThis.fetch(...a)],
  pageNow: ['page', () => Date.now()],
  pageLater: ['page', (fn, ms) => setTimeout(fn, ms)],
  pageCancel: ['page', id => clearTimeout(id)],
  // The EuroScope bridge token of this page ("" without a bridge).
  linkToken: ['page', () => (typeof window !== 'undefined' && window.ES_BRIDGE && typeof window.ES_BRIDGE.token === 'string'
    ? window.ES_BRIDGE.token : '')],
  // The VATSIM data feed's origin, from the deployment settings.
  feedOrigin: ['page', () => SETTINGS.VATSIM_DATA_URL],

  // EuroScope link: send what a commit changed (`before` maps strip id -> noted values); forget
  // results and commands when the board is switched; start polling.
  esSend: ['link', none],
  esReset: ['link', none],
  startLink: ['link', none],
  // Whether a strip is linked to a flight in EuroScope now.
  esLinked: ['link', () => false],
  // EuroScope's last snapshot as the regional rules read it: { linked, apt, procs: [[kind, runway, name]],
  // flights: [{ squawk, squawkLive }] }, or null.
  esLook: ['link', () => null],
  // This board's login, and the other positions online (callsigns), as EuroScope or the live board see them.
  login: ['link', () => ''],
  othersOnline: ['link', () => []],

  // Live board: snapshot before a change, publish the difference after it; leave the room
  // (airport change, board switch); start afresh after CLEAR.
  liveSnapshot: ['live', () => null],
  livePublish: ['live', none],
  liveLeave: ['live', none],
  liveRestart: ['live', none],
  // The connection screen came back because EuroScope went (leave the live board, to join
  // again), and was passed again (join again when it was left so).
  liveGone: ['live', none],
  liveRejoin: ['live', none],
  // Live board content: apply what arrived (after every exchange), seed the room (empty, or the
  // server restarted), take the shared strips off before the connection moves to another
  // airport's room.
  syncApply: ['live', none],
  syncShareAll: ['live', none],
  syncLeave: ['live', none],
  // The live board's state as positions read it: {on, connected, ready, readyAt, peers}, or
  // null while there is none; queue one live board value (name, value, age, always), null
  // until the live board fills it (positions records what it would queue).
  syncState: ['live', () => null],
  livePut: ['live', null],
  // Whether a runway setting is held by the live board against EuroScope's active runways.
  rwyHeld: ['live', () => false],
  // Whether the live board is on; publish what EuroScope changed on linked strips (`before`: strip
  // id -> watched values before the snapshot); share top bar values ("arr", "dep", "ops").
  liveOn: ['live', () => false],
  syncFromES: ['live', none],
  shareCfg: ['live', none],
  // SETUP changed the layout.
  layoutChanged: ['positions', none],
  // Forget the two-controllers records (every reset of the live board connection); redraw the
  // bay owners (whenever the LIVE indicator is shown).
  liveForget: ['positions', none],
  showOwners: ['positions', none],
  // The bays this position handed to a relief on a break; hand every bay this controller keeps
  // over (a held bay's tag tapped); look for positions that came online; show the break button.
  brkBays: ['handover', () => []],
  offerHandover: ['handover', absent('Handing bays over')],
  handoverCheck: ['handover', none],
  showBreak: ['handover', none],
  // Refresh the PDC bay after the owners are drawn.
  refreshPdc: ['pdc', none],

  // Safety aids: wake timer rules of a move, whether a strip's wake timer runs, wake interval
  // owed and its text; runway traffic; the hold-short phrase and map; the 500 ms repaint.
  wakeMoved: ['safety', none],
  wakeRunning: ['safety', () => false],
  wakeBlock: ['safety', () => false],
  wakeText: ['safety', () => ''],
  wakeOvershoot: ['safety', none],
  rwyTraffic: ['safety', () => false],
  rwyTrafficText: ['safety', () => ''],
  holdShort: ['safety', () => null],
  openHoldMap: ['safety', absent('The hold-short map')],
  repaintMarks: ['safety', none],
  // Start a strip's wake timer now (a take-off, or an overshoot when `over`); the gate map
  // (`done` gets the stand, "" for none; false when the airport has no map).
  wakeStart: ['safety', none],
  openGateMap: ['safety', () => false],
  // A strip's wake category as its type and CAT give it: { cat: "J" | "H" | "M" | "L" | "", name }.
  wakeNote: ['safety', () => ({ cat: '', name: '' })],

  // Flow: a flow time needed before the strip may move on; its pad; the strip's pill.
  flowHeld: ['flow', () => false],
  flowStop: ['flow', none],
  openFlowPad: ['flow', absent('The flow request pad')],
  flowPill: ['flow', () => ''],
  // The flight editor's FLOW button for a departure: { text, tone, tip }, or null for the strip's own FLOW.
  flowButton: ['flow', () => null],
  // This FMP board has airports that need a flow time, so the live board must hold its status.
  fmpNeedsOps: ['flow', () => false],
  // The TMU shown in place of the strip board (the suite menu opened it), and hidden again.
  openTmu: ['flow', absent('The TMU')],
  closeTmu: ['flow', none],

  // Editor and quick pickers (openEditor(strip), openPick(what, strip, cell)).
  openEditor: ['editor', absent('The flight editor')],
  openPick: ['editor', absent('The quick picker')],
  closePick: ['editor', none],

  // The on-screen keyboard: SETUP turned it on or off.
  keyboardChanged: ['help', none],

  // Suite menu: close the open program, show the connection screen again; the FMP login test;
  // start-up of what runs after the board is up.
  closeProgram: ['menu', none],
  gateAgain: ['menu', none],
  isFmp: ['menu', () => false],
  startLater: ['menu', none],
  // Runs a job once the connection screen is passed (the live board's start, its rejoin).
  whenGatePassed: ['menu', job => job()],

  // VATSIM feed: make the next check due now; take a feed file in; the callsigns of the
  // controllers the last feed file lists, who is online while the board is not linked.
  feedDue: ['feed', none],
  ingestFeed: ['feed', () => { throw new Error('this board cannot take feed files'); }],
  feedControllers: ['feed', () => []],
  // Weather: refresh the altimeter; take the ATIS letter, altimeter and wind from a VATSIM feed.
  altimeter: ['weather', none],
  atisFrom: ['weather', none],

  // Desktop window: have it type .pdc and Enter in EuroScope and say how it went (PDC code and
  // callsign); resolves 'none' outside the desktop window, else its answer.
  desktopPdc: ['app', () => Promise.resolve('none')],
  // Asks the update service for a newer release now (the live board refused this one).
  updateCheck: ['app', none],
};

for (const [name, [owner]] of Object.entries(SEAMS)) {
  if (!CONCERNS.includes(owner)) throw new Error(`seam ${name}: unknown concern ${owner}`);
}

const filled = Object.seal(Object.fromEntries(Object.entries(SEAMS).map(([name, [, use]]) => [name, use])));

export const hooks = new Proxy(filled, {
  get(target, name) {
    // `then` is asked by anything that awaits a value: hooks is not a promise.
    if (typeof name === 'string' && name !== 'then' && !Object.hasOwn(target, name)) throw new Error(`no seam named ${name}`);
    return target[name];
  },
  set(target, name, value) {
    if (!Object.hasOwn(target, name)) throw new Error(`no seam named ${String(name)}`);
    target[name] = value;
    return true;
  },
});

// Every seam: name -> concern that fills it.
export const SEAM_OWNERS = Object.freeze(Object.fromEntries(Object.entries(SEAMS).map(([name, [owner]]) => [name, owner])));

// The seams of `values` (the board's own by default) that still hold their default; the page's
// seams are left out, as their defaults are the real thing.
export function unfilled(values = filled) {
  return Object.keys(SEAMS).filter(name => SEAMS[name][0] !== 'page' && values[name] === SEAMS[name][1]);
}

// Puts a seam back to its default (tests).
export function unfill(name) {
  if (!Object.hasOwn(SEAMS, name)) throw new Error(`no seam named ${name}`);
  filled[name] = SEAMS[name][1];
}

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
