// The board state, its two saved boards, drop marks and the station settings. No DOM.
import { hooks } from './hooks.js';
import { status } from './status.js';
import { OPS_KEY, TRAIN_KEY, readKey, writeKey } from './storage.js';
import {
  defaults, clean, parseBoard, fieldsFor, emptyFields, cleanStrip, stationFrom, markHolds, tidyMarks, opsDefaults,
  voiceTag, savedStripText,
} from './record.js';
import { uid } from './util.js';
import { boardText, trustLastCheck } from './boardtext.js';

export const state = defaults();
// The board in use: "ops" or "training", and its storage key.
export const board = { mode: 'ops', key: OPS_KEY };
export let boardMode = 'ops';
export let KEY = OPS_KEY;

export function setMode(mode) {
  board.mode = mode === 'training' ? 'training' : 'ops';
  board.key = board.mode === 'training' ? TRAIN_KEY : OPS_KEY;
  boardMode = board.mode;
  KEY = board.key;
}
// Last-seen times of callsigns with drop marks: this page only.
export const seen = {};

// Replaces the state's content in place, so every module keeps the same object.
export function setState(next) {
  for (const k of Object.keys(state)) delete state[k];
  Object.assign(state, next);
}

export function find(id) {
  return state.strips.find(s => s.id === id);
}

export function rwyList() {
  return String(state.cfg.rwys ?? '').split(/[,\s]+/).map(r => r.trim().toUpperCase()).filter(Boolean);
}

export function fieldsFrom(kind, fp) {
  return fieldsFor(kind, fp, state.cfg);
}

export function stationDefaults(icao, posKey) {
  return stationFrom(hooks.airports, icao, posKey, hooks.ctrSquawk);
}

export function blankStrip(kind, d, extra = {}) {
  const fields = { ...emptyFields(), ...(d ?? {}) };
  return cleanStrip({
    id: uid(),
    kind,
    bay: kind === 'arr' ? 'arr' : 'cl',
    voice: voiceTag(fields.rmk),
    ...extra,
    d: fields,
    o: { ...fields },
  });
}

export function goneNow(vkey, now = Date.now()) {
  return markHolds(state.gone[vkey], hooks.linkToken(), now);
}

export function forgetGone(callsigns, now = Date.now()) {
  tidyMarks(state.gone, seen, callsigns instanceof Set ? callsigns : new Set(callsigns), hooks.linkToken(), now);
}

export function forgetSeen() {
  for (const k of Object.keys(seen)) delete seen[k];
}

// The JSON of what matters for deciding whether a background update changed anything.
export function core() {
  return JSON.stringify({ cfg: state.cfg, strips: state.strips, closed: state.closed, gone: state.gone });
}

// Saves the whole board, each strip without the values loading gives back. Strips are changed, then
// saved, then drawn: the redraw that follows in the same task takes the strips as this save checked
// them (core/boardtext.js).
export function save() {
  let text;
  try {
    text = boardText(state, savedStripText);
  } catch {
    text = null;
  }
  trustLastCheck();
  if (text === null || !writeKey(board.key, text)) {
    status('This browser would not save the board.', true);
    return false;
  }
  return true;
}

// The saved board under a key, or null.
export function loadSaved(key) {
  return parseBoard(readKey(key));
}

export function modeOf(connectionType) {
  const t = Number(connectionType);
  if (t === 1 || t === 2) return 'ops';
  if (t === 3 || t === 5 || t === 6) return 'training';
  return '';
}

export function applyStation(icao, position) {
  const old = state.cfg.icao;
  Object.assign(state.cfg, stationDefaults(icao, position));
  if (state.cfg.icao === old) return;
  hooks.liveLeave?.(old);
  state.gone = {};
  forgetSeen();
  state.strips = state.strips.filter(s => !s.vkey);
  state.cfg.tmu = ['', '', ''];
  state.cfg.atis = '';
  state.cfg.freq = '';
  hooks.feedDue?.();
  state.cfg.ops = { ...opsDefaults(), sp: state.cfg.ops?.sp || '4' };
}

// Switches between the operations and the training board. Returns true when it switched.
export function switchBoard(mode, redraw) {
  if (!mode || mode === board.mode) return false;
  hooks.liveLeave?.(state.cfg.icao, true);
  save();
  const icao = state.cfg.icao;
  const cfg = JSON.parse(JSON.stringify(state.cfg));
  setMode(mode);
  const saved = loadSaved(board.key);
  const next = saved ?? { ...clean({ strips: [] }), cfg };
  next.cfg.icao = icao;
  setState(next);
  hooks.esReset?.();
  hooks.closeProgram?.();
  save();
  redraw?.();
  hooks.gateAgain?.();
  return true;
}
