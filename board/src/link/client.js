// The link to the plug-in: polling its snapshot, taking it in, sending commands. The only
// part of the link that touches fetch, timers and the page.
import { setIf } from '../core/util.js';
import { state, save, modeOf, applyStation } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { status } from '../core/status.js';
import { idle, render, switchBoard } from '../core/pipeline.js';
import { viewOnly } from '../live/positions.js';
import { ingestES } from './ingest.js';
import { changeCommands, commandBody } from './commands.js';
import { takeResults } from './results.js';
import { feedDue, fetchFeed, feedUrl } from './feed.js';
import { noteCodes } from '../regional/squawk.js';

export const POLL_MS = 1500;
// The snapshot's `v` this board reads.
export const BRIDGE_VERSION = 1;
export const TIMEOUT_MS = 4000;
export const RESTARTED = 'reload this page: the plugin was restarted';

export function newLink() {
  return {
    up: false, apt: '', procs: [], runways: [], controllers: [], me: '', connection: -1, readOnly: false, stamp: 0,
    flights: [], squawks: [], netCodes: [], seen: new Set(), first: true, sent: new Map(), autoPos: false, linkedAt: 0, atisAt: 0,
    warned: false, feedBusy: false,
  };
}
export const es = newLink();

const redrawIdle = () => {
  if (idle()) render();
};

export function showLink() {
  if (typeof document === 'undefined') return;
  const el = document.getElementById('esread');
  if (!el) return;
  let text = 'OFF', cls = '';
  if (hooks.linkToken()) {
    if (!es.up) [text, cls] = ['NO LINK', 'link-down'];
    else [text, cls] = [es.readOnly ? 'READ ONLY' : es.me || 'LINKED', 'link-up'];
  }
  setIf(el, 'textContent', text);
  setIf(el, 'className', 'val ' + cls);
}

// The login picks the position, once per page and only while SETUP was not saved here.
// Returns true when the station changed.
export function positionFromLogin(login) {
  if (es.autoPos || !login || hooks.savedOnPage()) return false;
  es.autoPos = true;
  const parts = String(login).toUpperCase().split('_').filter(Boolean);
  if (parts.length < 2) return false;
  const icao = parts[0];
  let pos = parts[parts.length - 1];
  if (pos === 'DEP' && parts[1] === 'E') pos = 'E_DEP';
  const apt = hooks.airports?.[icao];
  if (!apt || !Object.hasOwn(apt.positions ?? {}, pos)) return false;
  if (state.cfg.icao === icao && state.cfg.position === pos) return false;
  applyStation(icao, pos);
  save();
  render();
  return true;
}

// A snapshot this board cannot read: the link is down, said once per loss.
function otherVersion(v) {
  if (es.up || !es.warned) {
    status(`EuroScope link: the plug-in answers in bridge version ${v ?? 'none'}, this board reads version ${BRIDGE_VERSION}. `
      + 'Install the same Tavrin release for both.', true);
  }
  es.warned = true;
  es.up = false;
  showLink();
}

// One snapshot from the plug-in.
export function handleES(data) {
  if (!data || typeof data !== 'object') return;
  if (data.v !== BRIDGE_VERSION) return otherVersion(data.v);
  if (data.pending || data.apt !== state.cfg.icao) return;
  es.warned = false;
  const stamp = Number(data.stamp);
  if (Number.isFinite(stamp) && stamp < es.stamp) {
    es.seen.clear();
    es.first = true;
  }
  const wasUp = es.up;
  const list = k => (Array.isArray(data[k]) ? data[k] : []);
  Object.assign(es, {
    apt: data.apt, procs: list('procs'), runways: list('runways'), controllers: list('controllers'),
    me: typeof data.me === 'string' ? data.me : '', readOnly: data.readOnly === true,
    connection: typeof data.connection === 'number' ? data.connection : -1,
    stamp: Number.isFinite(stamp) ? stamp : es.stamp, up: true,
  });
  // Said before the results, so a failure among them is the message left on show, and also
  // when this snapshot switches boards.
  if (!wasUp) {
    es.linkedAt = hooks.pageNow();
    status('Linked to EuroScope.');
  }
  const mode = modeOf(es.connection);
  if (mode && switchBoard(mode)) return;
  es.flights = list('flights');
  es.squawks = es.flights.flatMap(f => (f && typeof f === 'object' ? [f.squawk, f.squawkLive] : []))
    .filter(x => typeof x === 'string' && x);
  const old = es.first;
  es.first = false;
  const r = takeResults(es, data.results, state.strips, old);
  if (r.changed) save();
  for (const text of r.say) status(text, true);
  if (r.say.length || r.changed || !wasUp) redrawIdle();
  if (positionFromLogin(es.me)) return;
  if (idle() && ingestES(data, hooks.pageNow(), es.linkedAt)) {
    save();
    render();
  }
  showLink();
}

const readJson = async (res, why) => {
  try {
    return await res.json();
  } catch (e) {
    if (e?.name === 'AbortError') throw e;
    throw new Error(why);
  }
};

// One request to the plug-in; `read` takes the answer in within the same time limit, so an
// answer whose body stops half way is given up too.
async function request(path, init, read) {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), TIMEOUT_MS);
  try {
    const res = await hooks.pageFetch(path, { cache: 'no-store', ...init, headers: { 'X-Bridge-Token': hooks.linkToken(), ...init.headers },
      signal: ctl.signal });
    return await read(res);
  } catch (e) {
    throw new Error(e?.name === 'AbortError' ? 'no answer in 4 s' : e?.message || String(e));
  } finally {
    clearTimeout(timer);
  }
}

// One poll; schedules the next one 1500 ms after it ended.
export async function poll() {
  try {
    const data = await request('/state?apt=' + encodeURIComponent(state.cfg.icao), {}, res => {
      if (res.status === 403) throw new Error(RESTARTED);
      if (!res.ok) throw new Error('plugin answered ' + res.status);
      return readJson(res, 'the plugin\'s answer is not JSON');
    });
    handleES(data);
    if (feedDue(es, hooks.pageNow())) readFeed();
  } catch (e) {
    // Once per loss; but a plug-in found restarted is told even after another reason, since
    // only a reload brings the link back.
    const restarted = e.message === RESTARTED && es.warned !== RESTARTED;
    if (es.up || !es.warned || restarted) status('EuroScope link lost: ' + e.message, true);
    es.warned = e.message === RESTARTED ? RESTARTED : es.warned || true;
    es.up = false;
    showLink();
  }
  hooks.pageLater(poll, POLL_MS);
}

// The minute read of the network feed while linked: its squawk codes and the ATIS letter.
// Runs beside the polls; a failing read is ignored and the last values stay.
export async function readFeed() {
  es.atisAt = hooks.pageNow();
  es.feedBusy = true;
  try {
    const feed = await fetchFeed(hooks.pageFetch, feedUrl(hooks.feedOrigin()));
    if (!Array.isArray(feed?.pilots)) return;
    es.netCodes = [...noteCodes(feed)];
    // The weather concern takes the ATIS letter, altimeter and wind (vATIS's letter first).
    hooks.atisFrom(feed);
  } catch {
    // Not reachable or not a feed: nothing changes.
  } finally {
    es.feedBusy = false;
  }
}

function failed(strip, field, why) {
  strip.esErr = field;
  save();
  redrawIdle();
  status(`${strip.fp?.callsign || strip.d.cs}: ${field} did not reach EuroScope (${why}).`, true);
}

// Sends one command; the command id, undefined when nothing was sent, or 0 on failure.
export async function sendCommand(strip, field, value) {
  if (!es.up || !strip?.es || !strip.fp || viewOnly()) return undefined;
  try {
    const answer = await request('/cmd', {
      method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: commandBody(strip.fp.callsign, field, value),
    }, res => {
      if (res.status === 400) throw new Error('value not accepted');
      if (!res.ok) throw new Error('plugin answered ' + res.status);
      return readJson(res, 'no command id in the answer');
    });
    const id = Number(answer?.id);
    if (!Number.isFinite(id)) throw new Error('no command id in the answer');
    es.sent.set(id, strip.id);
    return id;
  } catch (e) {
    failed(strip, field, e.message);
    return 0;
  }
}

let queue = Promise.resolve();
// After a commit: what the controller changed goes to EuroScope, one command at a time.
export function sendChanges(before) {
  if (!es.up) return queue;
  const { commands, errors } = changeCommands(before, state.strips);
  for (const text of errors) status(text, true);
  for (const c of commands) queue = queue.then(() => sendCommand(c.strip, c.field, c.value));
  return queue;
}

export function resetLink() {
  es.seen.clear();
  es.sent.clear();
  es.first = true;
}

export function startLink() {
  if (!hooks.linkToken()) return;
  showLink();
  poll();
}

