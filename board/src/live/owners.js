// Drawing who controls each bay: the owner tags, the locks and layout, the view-only marks and
// the handover button. ownerTag is the decision; showOwners puts it on the page.
import { state } from '../core/state.js';
import { setIf } from '../core/util.js';
import { hooks, addDrawer } from '../core/hooks.js';
import { render, idle } from '../core/pipeline.js';
import { BAYS } from '../bays/bays.js';
import { showLayout } from '../bays/board.js';
import { isObserver, needsLink, onlinePositions, syncNow } from './positions.js';
import { dup, dupCheck, isRelief, forgetDups, DUP_WAIT_MS } from './dup.js';
import { viewOnly } from './view.js';
import { BAY_ONLY, holds, bayCover, bayMine } from './cover.js';
import { dupButton, dupPress } from './dupbutton.js';
import { showRwyLock } from './runways.js';

export const BANNER_LINK = 'VIEW ONLY · LIVE BOARD NEEDS EUROSCOPE: TYPE .tavrin IN EUROSCOPE';
export const BANNER_RELIEF = 'VIEW ONLY · RQST HO TO TAKE OVER';
const FOLLOW_MS = 1000;

// {text, tone: "all"|"mine"|"other"|"none", dashed, held, tip, tap}
export function ownerTag(bay, online = onlinePositions(), watch = viewOnly(online)) {
  const cover = bayCover(bay, online);
  if (!cover) {
    return { text: 'ALL', tone: 'all', dashed: false, held: false, tap: false,
      tip: watch ? 'Any controller can use this bay. Your board: view only' : 'Anyone can use this bay' };
  }
  const { owner, by, held, brk, natural } = cover;
  const mine = bayMine(bay, online);
  const icao = state.cfg.icao;
  let tip;
  if (!by && BAY_ONLY[bay]) tip = `Only ${BAY_ONLY[bay].join(' or ')} at ${icao} may use this bay, and neither is online`;
  else if (!by) tip = `${owner} bay. ${owner} is offline and nobody above it is online`;
  else if (brk) tip = `${owner} bay. ${brk.away?.cs ?? brk.from} is on break, so ${by.cs} has it`;
  else if (held) tip = `${owner} bay. ${natural ? natural.cs : owner} is online, but ${by.cs} has kept it (handover declined)`;
  else if (by.type === owner) tip = `${owner} bay: ${by.cs}`;
  else tip = `${owner} bay. ${owner} is offline, so ${by.cs} covers it (top-down)`;
  if (mine && held) tip += '. Tap to hand it over.';
  else if (mine) tip += ' (you)';
  else tip += '. You cannot move or change its strips.';
  return {
    text: (by ? by.type : owner) + (held ? ' ⏸' : ''),
    tone: !by ? 'none' : mine ? 'mine' : 'other',
    dashed: !by, held, tip, tap: mine && held,
  };
}

const el = id => document.getElementById(id);
let wired = false;

function wire() {
  if (wired) return;
  wired = true;
  document.addEventListener('click', e => {
    const tag = e.target.closest?.('.bay .owner.tap');
    if (tag) hooks.offerHandover();
    const b = e.target.closest?.('#dupho');
    if (b) dupPress(b.dataset.label, undefined, render);
  });
}

function showTag(bay, tag) {
  const span = el('bay-' + bay)?.querySelector('.owner');
  if (!span) return;
  if (span.textContent !== tag.text) {
    // The pause sign is drawn in CSS, so that it shows whatever fonts the computer has.
    const [lead, pause] = tag.text.split(' ⏸');
    span.replaceChildren(document.createTextNode(lead));
    if (pause !== undefined) {
      const sign = document.createElement('span');
      sign.className = 'pause';
      sign.textContent = ' ⏸';
      span.append(sign);
    }
  }
  setIf(span, 'className', ['owner', tag.tone, tag.dashed ? 'dashed' : '', tag.held ? 'held' : '', tag.tap ? 'tap' : '']
    .filter(Boolean).join(' '));
  setIf(span, 'title', tag.tip);
}

function showMarks(watchFor) {
  document.body.classList.toggle('observer', watchFor === 'observer');
  let banner = el('viewbanner');
  const text = watchFor === 'link' ? BANNER_LINK : watchFor === 'relief' ? BANNER_RELIEF : '';
  if (!banner && !text) return;
  if (!banner) {
    banner = document.createElement('div');
    banner.id = 'viewbanner';
    document.body.appendChild(banner);
  }
  banner.textContent = text;
  banner.hidden = !text;
  document.body.classList.toggle('banner', !!text);
}

export function showDup(online = onlinePositions()) {
  const b = dupButton(online);
  let btn = el('dupho');
  if (!b) {
    if (btn) btn.hidden = true;
    return;
  }
  if (!btn) {
    btn = document.createElement('button');
    btn.id = 'dupho';
  }
  // Its place is the status panel's slot for it, when the panel is drawn.
  const home = el('tile-ho') ?? el('tiles');
  if (home && btn.parentNode !== home) home.appendChild(btn);
  btn.hidden = false;
  btn.dataset.label = b.label;
  btn.className = ['dupho', b.tone, b.flash ? 'flash' : ''].filter(Boolean).join(' ');
  btn.title = b.tip;
  btn.replaceChildren(document.createTextNode(b.label));
  if (b.below) {
    const small = document.createElement('small');
    small.textContent = b.below;
    btn.append(small);
  }
}

// What the owners were last drawn from: this board, who is online, the live board's state.
let drawnFrom = '';
const ownersFrom = online => {
  const live = syncNow();
  return JSON.stringify([state.cfg.icao, state.cfg.position, online.map(p => p.cs), holds, dup, live,
    hooks.pageNow() - live.readyAt >= DUP_WAIT_MS]);
};

// Redraws every bay's owner tag and lock, the layout and the view-only marks.
export function showOwners() {
  if (typeof document === 'undefined') return;
  wire();
  const online = onlinePositions();
  drawnFrom = ownersFrom(online);
  dupCheck(online);
  const watch = viewOnly(online);
  for (const bay of BAYS) showTag(bay, ownerTag(bay, online, watch));
  showLayout(online, watch);
  hooks.refreshPdc();
  showRwyLock(online);
  showMarks(isObserver() ? 'observer' : needsLink() ? 'link' : isRelief(online) ? 'relief' : '');
  showDup(online);
  hooks.handoverCheck(online);
  hooks.showBreak(online);
}

// Controllers logging on or off redraw the owners without waiting for a change.
export function followOnline() {
  if (typeof document === 'undefined' || !idle()) return;
  if (ownersFrom(onlinePositions()) !== drawnFrom) showOwners();
}

// At start-up: drawn with every redraw, redrawn when who is online changes, SETUP changed the
// layout or the live board asks; the live board's resets forget the two-controllers records.
export function wireOwners() {
  addDrawer(showOwners, 58);
  hooks.layoutChanged = () => showOwners();
  hooks.showOwners = showOwners;
  hooks.liveForget = forgetDups;
  setInterval(followOnline, FOLLOW_MS);
}
