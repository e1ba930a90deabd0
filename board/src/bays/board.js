// The strip board as drawn: the bays in their columns, each bay's list and count, and the
// layout for the position held.
import { esc } from '../core/util.js';
import { state } from '../core/state.js';
import { hooks } from '../core/hooks.js';
import { readKey, writeKey, LAYOUT_KEY, PDC_SIZE_KEY } from '../core/storage.js';
import { BAYS, BAY_TIPS, bayTitle, bayShown, isRwyBay } from './bays.js';
import { COLUMNS, planLayout } from './layout.js';
import { stripParts, stripInputs } from './strip.js';
import { stripContent, takeTrust } from '../core/boardtext.js';
import { bayMine, myPos, viewOnly, onlinePositions } from '../live/positions.js';

// Drawn here (and the help sign in CSS) so that they show whatever fonts the computer has.
const FOLDER = '<svg class="ico" viewBox="0 0 20 16" aria-label="Dropped flights"><path d="M1 2h6l2 2h10v11H1z" '
  + 'fill="none" stroke="currentColor" stroke-width="2"/></svg>';

const BUTTONS = {
  cl: [['new', '+', 'New flight']],
  info: [['memo', '+', 'New info strip'], ['dropped', FOLDER, 'Dropped flights'], ['help', '<span class="ico-i">ⓘ</span>', 'Help']],
  local: [['newlocal', '+', 'New LOCAL strip']],
  pdc: [['issue', 'ISSUE', 'Issue a PDC to the marked strip (or the first one without a PDC)'],
    ['txt', 'TXT', 'PDC message wording and auto-send'], ['lg', 'LG', 'Larger bay'], ['sm', 'SM', 'Smaller bay']],
};

export function layoutMode() {
  return readKey(LAYOUT_KEY) === 'full' ? 'full' : 'position';
}

export function setLayoutMode(v) {
  writeKey(LAYOUT_KEY, v === 'full' ? 'full' : 'position');
}

function bayHTML(bay) {
  const btns = (BUTTONS[bay] ?? []).map(([id, t, tip]) =>
    `<button class="hb" data-btn="${id}" title="${esc(tip)}">${t}</button>`).join('');
  const cls = ['bay', 'b-' + bay];
  if (['local', 'seq', 'pst', 'info'].includes(bay)) cls.push('small');
  if (isRwyBay(bay)) cls.push('rwy');
  return `<section class="${cls.join(' ')}" id="bay-${bay}" data-bay="${bay}">
    <header${BAY_TIPS[bay] ? ` title="${esc(BAY_TIPS[bay])}"` : ''}><span class="title">${esc(bayTitle(bay))}</span><span class="count">0</span><span class="hbs">${btns}</span>
    <span class="owner"></span></header>
    ${bay === 'pdc' ? '<div class="pdcrow"><button class="hb" data-btn="cancelpdc">CANCEL PDC</button></div>' : ''}
    <div class="list" data-bay="${bay}"></div></section>`;
}

function extraHTML(id) {
  if (id === 'tmu') return '<div class="tmuread" id="tmuread" hidden></div>';
  return '<section class="twrcfg" id="twrcfg"><header><span class="title">TWR CONFIG</span>'
    + '<span class="wx" id="cfgwx"></span></header><div class="cfgbody" id="rwyPanel"></div></section>';
}

export function boardHTML() {
  return `<main class="board" id="board">${COLUMNS.map((col, i) =>
    `<div class="col" id="col${i + 1}">${col.map(x => (BAYS.includes(x) ? bayHTML(x) : extraHTML(x))).join('')}</div>`).join('')}</main>`;
}

const el = id => document.getElementById(id);

// The drawn strips by id: their content token (core/boardtext.js), markup and node, so that a
// redraw neither remakes nor compares the markup of a strip whose content and inputs are as drawn.
const drawn = new Map();
// Markup is parsed in a document of its own, without a window: inert, so nothing in it loads or
// runs before it is placed, and parsing into it costs a fraction of a template's.
const inert = typeof document !== 'undefined' ? document.implementation.createHTMLDocument('') : null;
const box = inert?.createElement('div');
// stripInputs() as of the last redraw, and each bay's list of nodes as last put in.
let inputs = [];
const placed = new Map();

function parse(html) {
  box.innerHTML = html;
  return box.firstChild;
}

// Brings the drawn strip `had` to the markup `parts` by replacing only what differs: the strip's
// own attributes and the cells whose markup changed. false when the cells do not line up.
function patch(had, parts) {
  const { node } = had, cells = parts.cells, was = had.parts.cells;
  if (cells.length !== was.length || node.childNodes.length !== was.length) return false;
  if (parts.open !== had.parts.open) sameAttributes(node, parse(parts.open + '</div>'));
  for (let i = 0; i < cells.length; i++) if (cells[i] !== was[i]) morph(node.childNodes[i], parse(cells[i]));
  return true;
}

function sameAttributes(node, fresh) {
  for (const a of [...node.attributes]) if (!fresh.hasAttribute(a.name)) node.removeAttribute(a.name);
  for (const a of fresh.attributes) if (node.getAttribute(a.name) !== a.value) node.setAttribute(a.name, a.value);
}

// Makes the drawn node `had` equal to `fresh`, keeping the nodes whose tag lines up: a class or a
// text changed in a cell is written in place, so the page does not style and lay out new nodes.
function morph(had, fresh) {
  if (had.nodeType !== fresh.nodeType || had.nodeName !== fresh.nodeName || had.childNodes.length !== fresh.childNodes.length) {
    had.replaceWith(fresh);
    return;
  }
  if (had.nodeType !== 1) {
    if (had.nodeValue !== fresh.nodeValue) had.nodeValue = fresh.nodeValue;
    return;
  }
  sameAttributes(had, fresh);
  const kids = [...fresh.childNodes];
  for (let i = 0; i < kids.length; i++) morph(had.childNodes[i], kids[i]);
}

// Each redraw's number: the drawn strips it reached carry it (`reached` counts them), so the
// others can be forgotten without a set of every id.
let pass = 0, reached = 0;

function nodeFor(s, sameInputs, trust) {
  const content = stripContent(s, trust);
  const had = drawn.get(s.id);
  if (had && had.pass !== pass) {
    had.pass = pass;
    reached += 1;
  }
  if (sameInputs && content && had && had.content === content) return had.node;
  const parts = stripParts(s);
  const html = parts.open + parts.cells.join('') + '</div>';
  if (had && had.html === html) {
    had.content = content;
    return had.node;
  }
  if (had && patch(had, parts)) {
    Object.assign(had, { content, html, parts, ver: had.ver + 1 });
    return had.node;
  }
  const node = parse(html);
  if (!had) reached += 1;
  drawn.set(s.id, { content, html, parts, node, ver: 0, pass });
  return node;
}

// The drawn node of a strip id and how many times it was redrawn in place, or undefined.
export function stripDrawn(id) {
  return drawn.get(id);
}

// Puts exactly `nodes` into `list`, in order, moving only what is out of place.
function fillList(list, nodes) {
  const was = placed.get(list);
  if (was && was.length === nodes.length && list.childElementCount === nodes.length && was.every((n, i) => n === nodes[i])) return;
  placed.set(list, nodes);
  const want = new Set(nodes);
  for (const child of [...list.children]) if (!want.has(child)) child.remove();
  let at = list.firstElementChild;
  for (const node of nodes) {
    if (at === node) at = at.nextElementSibling;
    else list.insertBefore(node, at);
  }
}

// A bay's section, list, count and title, found once while the section stays in the page.
const bayEls = new Map();
function bayParts(bay) {
  const had = bayEls.get(bay);
  if (had?.sec.isConnected) return had;
  const sec = el('bay-' + bay);
  if (!sec) return null;
  const parts = { sec, list: sec.querySelector('.list'), count: sec.querySelector('.count'), title: sec.querySelector('.title') };
  bayEls.set(bay, parts);
  return parts;
}

const sameList = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

export function drawBays() {
  const trust = takeTrust();
  const now = stripInputs();
  const sameInputs = sameList(now, inputs);
  inputs = now;
  const by = Object.fromEntries(BAYS.map(b => [b, []]));
  pass += 1;
  reached = 0;
  for (const s of state.strips) {
    if (by[s.bay]) by[s.bay].push(nodeFor(s, sameInputs, trust));
  }
  if (reached !== drawn.size) for (const [id, had] of drawn) if (had.pass !== pass) drawn.delete(id);
  for (const bay of BAYS) {
    const parts = bayParts(bay);
    if (!parts) continue;
    const { sec, list, count: c, title: t } = parts;
    fillList(list, by[bay]);
    const count = String(by[bay].length);
    if (c.textContent !== count) c.textContent = count;
    const title = bayTitle(bay);
    if (t.textContent !== title) t.textContent = title;
    sec.classList.toggle('hidden', !bayShown(bay));
  }
  const pdcSmall = readKey(PDC_SIZE_KEY) !== 'lg';
  el('bay-pdc')?.classList.toggle('small', pdcSmall);
}

// The layout for the position held, applied to the page.
export function showLayout(online = onlinePositions(), watch = viewOnly(online)) {
  const small = new Set(BAYS.filter(b => el('bay-' + b)?.classList.contains('small')));
  const hidden = new Set(BAYS.filter(b => !bayShown(b)));
  if (el('tmuread')?.hidden) hidden.add('tmu');
  const mine = new Set(BAYS.filter(b => bayMine(b, online)));
  const plan = planLayout({
    mode: layoutMode(), watch, mine, away: new Set(hooks.brkBays?.() ?? []), seat: myPos().type, hidden, small,
  });
  const boardEl = el('board');
  plan.cols.forEach((col, i) => {
    const c = el('col' + (i + 1));
    let at = c.firstElementChild;
    for (const x of col) {
      const node = el(BAYS.includes(x) ? 'bay-' + x : x === 'tmu' ? 'tmuread' : 'twrcfg');
      if (at === node) at = at.nextElementSibling;
      else c.insertBefore(node, at);
    }
    c.classList.toggle('gone', plan.colCls[i].has('gone'));
  });
  for (const b of BAYS) {
    const sec = el('bay-' + b);
    for (const k of ['peek', 'gone', 'even', 'solo']) sec.classList.toggle(k, plan.cls[b].has(k));
    sec.classList.toggle('locked', !mine.has(b));
  }
  for (const k of ['gscreen', 'twrseat', 'pstcfg']) boardEl.classList.toggle(k, plan.boardCls.has(k));
  boardEl.style.setProperty('--cols', String(plan.colCount));
  alignSeq();
  return plan;
}

// SEQ DEP's top lined up with GROUND's when GROUND sits in the right column.
export function alignSeq() {
  const seq = el('bay-seq'), gnd = el('bay-gnd');
  if (!seq || !gnd) return;
  seq.style.flex = '';
  seq.style.height = '';
  if (gnd.parentNode?.id !== 'col3' || seq.classList.contains('gone') || gnd.classList.contains('gone')) return;
  const col = seq.parentNode.getBoundingClientRect();
  const h = col.bottom - gnd.getBoundingClientRect().top;
  if (h > 60) {
    seq.style.flex = `0 0 ${h}px`;
    seq.style.height = `${h}px`;
  }
}
