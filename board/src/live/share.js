// The board's content on the live board: each shared action's changed values queued, what
// arrived applied while the controller is idle, seeding, joining and leaving a room.
// Nothing applied here goes to EuroScope: changes are made on the state and saved.
import { state, save, fieldsFrom } from '../core/state.js';
import { hooks, drawAll } from '../core/hooks.js';
import { status } from '../core/status.js';
import { idle } from '../core/pipeline.js';
import { drop, restore, moveTo } from '../bays/flow.js';
import { sync, record, liveOn, boardRoom, put, syncSeeding } from './sync.js';
import { roomName } from './protocol.js';
import { skey, clip, rwyName, opsShared, cleanOps, applyOrder, keepOnJoin, joinedText, headOf } from './content.js';
import { snapOf, blankSnap, diffSnaps, esChanges, ES_AGE } from './diff.js';
import { groupWork, applyStrip } from './apply.js';
import { takeHold } from './cover.js';
import { takeDup } from './dup.js';
import { rwyAuthority } from './runways.js';
import { sig } from '../link/merge.js';
import { takePlan } from '../editor/form.js';

// Strip ids already brought in line with the live board, for the room generation `gen`.
const seen = { gen: -1, ids: new Set() };
function reconciled() {
  if (seen.gen !== sync.gen) { seen.gen = sync.gen; seen.ids = new Set(); }
  return seen.ids;
}

const here = () => liveOn() && sync.room === boardRoom();

export function syncSnap() {
  return liveOn() ? snapOf(state) : null;
}

export function syncPublish(before) {
  if (!before || !liveOn() || before.icao !== state.cfg.icao) return;
  const ops = diffSnaps(before, snapOf(state), {
    seeding: sync.seeding, old: record.old, fresh: s => reconciled().add(s.id),
  });
  for (const [k, v] of ops) put(k, v);
}

export function syncFromES(before) {
  if (!liveOn() || !before) return;
  const watch = before instanceof Map ? Object.fromEntries(before) : before;
  for (const [k, v] of esChanges(watch, state)) put(k, v, ES_AGE);
}

const cfgValue = key => (key === 'ops' ? opsShared(state.cfg.ops) : state.cfg[key]);

export function shareCfg(keys = ['arr', 'dep', 'ops']) {
  if (!here()) return;
  for (const k of keys) {
    if (JSON.stringify(cfgValue(k)) !== JSON.stringify(sync.store.get('c|' + k))) put('c|' + k, cfgValue(k));
  }
}

export function rwyShared(key) {
  return here() && sync.ready && sync.store.has('c|' + key) && !rwyAuthority();
}

export function applyCfg(prop, value) {
  if (prop === 'arr' || prop === 'dep') {
    const r = rwyName(value);
    if (r) state.cfg[prop] = r;
  } else if (prop === 'ops') {
    const ops = cleanOps(value, state.cfg.ops?.fa ?? '');
    if (ops) state.cfg.ops = ops;
  }
}

export function syncShareAll() {
  syncSeeding(() => {
    const old = record.old;
    syncPublish(blankSnap(state.cfg.icao));
    for (const s of state.closed) {
      const k = skey(s);
      if (k && !old.includes(s.id)) put(k + '|gone', true);
    }
    if (rwyAuthority()) shareCfg();
  });
}

export function syncClearLocal() {
  const sent = sync.clearLocal;
  sync.clearLocal = null;
  if (!sent) return;
  const { keep, drop: gone } = keepOnJoin(state.strips, sync.store.keys(), sent, sync.outbox.keys());
  if (!gone.length) return;
  state.strips = keep;
  save();
  drawAll();
  status(joinedText(roomName(sync.room), gone.length));
}

export function syncLeave() {
  if (!liveOn()) return;
  const shared = new Set([...sync.store.keys()].map(headOf));
  state.strips = state.strips.filter(s => !shared.has(skey(s)));
}

function storedOf(name) {
  const out = {};
  for (const [k, v] of sync.store) if (k.startsWith(name + '|')) out[k.slice(name.length + 1)] = v;
  return out;
}

const fx = {
  stored: k => sync.store.get(k),
  storedOf,
  linked: s => !!hooks.esLook()?.linked && !!s.es,
  moveTo: (s, bay) => moveTo(s, bay),
  drop: s => drop(s),
  restore: s => restore(s),
  make: s => { if (s.vkey) delete state.gone[s.vkey]; state.strips.push(s); },
  // Another board accepted a plan change: the same waiting change is accepted here, another is not.
  accept: (s, signature) => {
    if (!s.chg || sig(s.chg) !== signature) return;
    takePlan(s, fieldsFrom(s.kind, s.chg));
    s.accepted = signature;
  },
  reconciled: s => reconciled().add(s.id),
};

export function syncApply() {
  if (!sync.ready || !idle() || !here()) return;
  if (sync.clearLocal) syncClearLocal();
  const done = reconciled();
  const fresh = state.strips.filter(s => skey(s) && !done.has(s.id));
  if (!sync.inbox.size && !fresh.length) return;
  const was = JSON.stringify(state);
  const work = new Map(sync.inbox);
  sync.inbox.clear();
  for (const s of fresh) {
    done.add(s.id);
    const k = skey(s);
    for (const [n, v] of sync.store) if (n.startsWith(k + '|') && !sync.outbox.has(n) && !work.has(n)) work.set(n, v);
    if (sync.store.has('o|' + s.bay) && !work.has('o|' + s.bay)) work.set('o|' + s.bay, sync.store.get('o|' + s.bay));
  }
  const g = groupWork(work);
  for (const [i, v] of g.tmu) if (['0', '1', '2'].includes(i)) state.cfg.tmu[Number(i)] = clip(v).slice(0, 40);
  for (const [p, v] of g.cfg) applyCfg(p, v);
  let owners = false;
  for (const [bay, v] of g.holds) owners = takeHold(bay, v) || owners;
  for (const [type, v] of g.two) owners = takeDup(type, v) || owners;
  for (const [name, props] of g.strips) {
    const s = applyStrip(state, name, props, fx);
    if (s && ('bay' in props || 'make' in props) && !g.orders.has(s.bay) && sync.store.has('o|' + s.bay)) {
      g.orders.set(s.bay, sync.store.get('o|' + s.bay));
    }
  }
  for (const [bay, list] of g.orders) state.strips = applyOrder(state.strips, bay, list);
  if (JSON.stringify(state) !== was) {
    save();
    drawAll();
  } else if (owners) hooks.showOwners();
}

export function wireShare() {
  hooks.liveSnapshot = syncSnap;
  hooks.livePublish = syncPublish;
  hooks.syncFromES = syncFromES;
  hooks.shareCfg = shareCfg;
  hooks.rwyHeld = rwyShared;
  hooks.syncApply = syncApply;
  hooks.syncShareAll = syncShareAll;
  hooks.syncLeave = syncLeave;
}
