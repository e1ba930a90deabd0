// Handing bays down when a lower position logs on, and the controller break: the dialogs, the
// break button and the hold changes they make (shared like any hold).
import { state } from '../core/state.js';
import { hooks, anyBusy, drawAll } from '../core/hooks.js';
import { status } from '../core/status.js';
import { dialog } from '../core/dialog.js';
import { esc } from '../core/util.js';
import { myPos, posKey, coversHere, linked, syncNow, onlinePositions } from './positions.js';
import { BAY_OWNER, BAY_ONLY, naturalCover, bayCover, bayMine, bayName, setHold, holdOf } from './cover.js';
import { viewOnly, observerSays } from './view.js';
import { HANDOVER_FROM, brkOf, brkMark, brkCandidates, brkSplit, brkTexts, brkButton, handoverTexts, giveBackTexts,
  joined } from './breaks.js';

const QUIET_MS = 15000;
const RETRY_MS = 1500;
const NEXT_MS = 300;

export const env = { now: () => Date.now(), later: (fn, ms) => setTimeout(fn, ms), ask: (...a) => ask(...a) };
export const ho = { known: null, src: '', since: 0, asking: false, queue: [] };
export const brkAsk = { last: '', open: false };

const owned = () => Object.keys(BAY_OWNER);
const busy = () => anyBusy();

function source() {
  const live = syncNow();
  const feed = (() => { try { return (hooks.feedControllers() ?? []).length > 0; } catch { return false; } })();
  return [state.cfg.icao, myPos().type, linked(), live.on && live.connected, feed].join('|');
}

export function posCs(key, online = onlinePositions()) {
  return online.find(p => posKey(p) === key)?.cs ?? key;
}

export function keptBays(online = onlinePositions()) {
  const me = posKey(myPos());
  return owned().filter(b => holdOf(b) === me && bayCover(b, online)?.held);
}

export function brkBays(test = () => true) {
  return owned().filter(b => { const m = brkOf(holdOf(b)); return !!m && test(m); });
}

export function checkHandover(online = onlinePositions()) {
  const src = source();
  const t = env.now();
  if (src !== ho.src) { ho.src = src; ho.since = t; }
  const prev = ho.known;
  ho.known = new Set(online.map(posKey));
  if (!prev || t - ho.since < QUIET_MS) return;
  const me = myPos();
  if (!HANDOVER_FROM.includes(me.rank) || !coversHere(me) || viewOnly(online)) return;
  const fresh = online.filter(p => !prev.has(posKey(p)) && p.rank && p.rank < me.rank);
  if (!fresh.length) return;
  const before = online.filter(p => !fresh.includes(p));
  const bays = owned().filter(b => {
    if (brkOf(holdOf(b))) return false;
    const was = naturalCover(b, before);
    const now = naturalCover(b, online);
    return was?.rank === me.rank && !!now && now.rank < me.rank;
  });
  if (!bays.length) return;
  for (const b of bays) setHold(b, posKey(me));
  ho.queue.push(bays);
  hooks.showOwners();
  nextHandover();
}

export function askHandover(bays, online = onlinePositions()) {
  const list = bays?.length ? bays : keptBays(online);
  if (list.length) ho.queue.push(list);
  nextHandover();
}

// Opens an ACCEPT / DECLINE question; `done(accepted)` runs once when it closes.
function ask(texts, onAccept, done) {
  const d = dialog(`<div class="dlg-head">${esc(texts.title)}</div><p>${esc(texts.line)}</p><p class="small">${esc(texts.small)}</p>`,
    () => { onAccept(); }, 'ACCEPT');
  const cancel = d.querySelector('.dlg-cancel');
  if (cancel) cancel.textContent = 'DECLINE';
  d.addEventListener('close', done, { once: true });
}

export function nextHandover() {
  if (ho.asking || !ho.queue.length) return;
  if (busy()) { env.later(nextHandover, RETRY_MS); return; }
  const online = onlinePositions();
  const kept = new Set(keptBays(online));
  let bays = [];
  while (ho.queue.length && !bays.length) bays = ho.queue.shift().filter(b => kept.has(b));
  if (!bays.length) return;
  const to = [];
  for (const b of bays) { const p = naturalCover(b, online); if (p && !to.includes(p.cs)) to.push(p.cs); }
  const names = bays.map(bayName);
  const texts = handoverTexts(names, to);
  ho.asking = true;
  env.ask(texts, () => {
    for (const b of bays) setHold(b, '');
    status(texts.accepted);
    drawAll();
  }, () => {
    ho.asking = false;
    hooks.showOwners();
    const still = keptBays().filter(b => bays.includes(b));
    if (still.length) status(texts.kept(still.map(bayName)));
    env.later(nextHandover, NEXT_MS);
  });
}

function holdMap() {
  return Object.fromEntries(owned().map(b => [b, holdOf(b)]));
}

export function showBrk(online = onlinePositions()) {
  const me = posKey(myPos());
  const btn = brkButton(holdMap(), me, k => posCs(k, online), bayName);
  const el = typeof document === 'undefined' ? null : document.getElementById('btn-brk');
  if (el) {
    if (el.textContent !== btn.text) el.textContent = btn.text;
    el.title = btn.title;
    el.classList.toggle('brk-on', btn.tone === 'green');
    el.classList.toggle('brk-rq', btn.tone === 'amber');
  }
  if (btn.act === 'giveBack') {
    const key = btn.bays.join(',');
    if (key !== brkAsk.last) { brkAsk.last = key; env.later(autoGiveBack, NEXT_MS); }
  } else brkAsk.last = '';
  return btn;
}

function autoGiveBack() {
  if (brkAsk.open) return;
  if (busy()) { env.later(autoGiveBack, RETRY_MS); return; }
  if (showBrk().act === 'giveBack') giveBack();
}

export function giveBack() {
  const online = onlinePositions();
  const btn = brkButton(holdMap(), posKey(myPos()), k => posCs(k, online), bayName);
  if (btn.act !== 'giveBack' || brkAsk.open) return;
  const who = posCs(btn.who, online);
  const texts = giveBackTexts(btn.bays.map(bayName), who);
  brkAsk.open = true;
  env.ask(texts, () => {
    for (const b of btn.bays) setHold(b, '');
    status(texts.accepted);
    drawAll();
  }, () => {
    brkAsk.open = false;
    const still = btn.bays.filter(b => brkOf(holdOf(b))?.rq);
    for (const b of still) { const m = brkOf(holdOf(b)); setHold(b, brkMark(m.from, m.to)); }
    if (still.length) status(texts.kept(still.map(bayName)));
    hooks.showOwners();
  });
}

export function brkClick() {
  const online = onlinePositions();
  const me = myPos();
  const key = posKey(me);
  const btn = brkButton(holdMap(), key, k => posCs(k, online), bayName);
  if (btn.act === 'giveBack') return giveBack();
  if (btn.act === 'waiting' || btn.act === 'askBack') {
    const names = btn.bays.map(bayName);
    const relief = posCs(btn.who, online);
    const list = joined(names);
    if (btn.act === 'waiting') return status(`Waiting for ${relief} to hand ${list} back.`);
    for (const b of btn.bays) { const m = brkOf(holdOf(b)); setHold(b, brkMark(m.from, m.to, true)); }
    status(`Asked ${relief} for ${list} back.`);
    return drawAll();
  }
  if (viewOnly(online)) return observerSays(online);
  if (!['TWR', 'GND', 'DEL'].includes(me.type) || me.icao !== state.cfg.icao) {
    return status(`CNT BRK is for ${state.cfg.icao} DEL, GND and TWR. You are ${me.rank ? me.cs : 'not a position'}.`, true);
  }
  const mine = owned().filter(b => bayMine(b, online));
  if (!mine.length) return status('You control no bays to hand over.', true);
  const here = {};
  for (const p of online) if (p.icao === state.cfg.icao && posKey(p) !== key && !here[p.type]) here[p.type] = { key: posKey(p), cs: p.cs };
  const cands = brkCandidates(me.type, here);
  const names = mine.map(bayName);
  const list = joined(names);
  const btns = cands.map((c, i) => `<button type="button" class="brk-to" data-i="${i}"${c.key ? '' : ' disabled'} title="${esc(c.title)}">`
    + `${esc(c.type)}<br><small>${esc(c.cs || c.why)}</small></button>`).join('');
  const d = dialog(`<div class="dlg-head">Controller break</div><p>Your bay(s): ${esc(list)}</p><p>Hand them to:</p>`
    + `<div class="brk-btns">${btns}</div><p class="small">Your CNT BRK button turns green (ON BRK). `
    + 'When you are back, tap it to ask for your bays back.</p>');
  d.querySelectorAll('.brk-to:not([disabled])').forEach(el => el.addEventListener('click', () => {
    const c = cands[Number(el.dataset.i)];
    d.close();
    startBreak(key, c, online);
  }));
}

function startBreak(key, c, online) {
  const now = owned().filter(b => bayMine(b, online));
  const { give, stay } = brkSplit(now, c.type, BAY_ONLY);
  const t = brkTexts(give.map(bayName), stay.map(bayName), c.cs, c.type);
  if (t.warn) return status(t.warn, true);
  for (const b of give) setHold(b, brkMark(key, c.key));
  status(t.say);
  drawAll();
}

export function wireHandover() {
  hooks.brkBays = () => brkBays(m => m.from === posKey(myPos()));
  hooks.offerHandover = () => askHandover();
  hooks.handoverCheck = online => checkHandover(online);
  hooks.showBreak = online => showBrk(online);
  const before = hooks.topButton;
  hooks.topButton = id => (id === 'brk' ? brkClick() : before?.(id));
}
