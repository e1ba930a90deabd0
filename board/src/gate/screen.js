// The EuroScope connection screen: checks every second, lets the board in, watches the
// connection while in and comes back when it is lost. Nothing behind it works until passed.
import { hooks } from '../core/hooks.js';
import { board, modeOf } from '../core/state.js';
import { status } from '../core/status.js';
import { render } from '../core/pipeline.js';
import { esc } from '../core/util.js';
import { es } from '../link/client.js';
import { loginCheck, isFmpLogin } from './rules.js';
import { suite, openApp } from './menu.js';

export const CHECK_MS = 1000, CONFIRM_MS = 900, GRACE_MS = 3000;

// Memory only.
export const gate = { passed: false, mode: '', queue: [], problemAt: 0, rejoin: false, watching: false,
  run: 0, free: false, last: null, cs: '' };

export function facts() {
  return { bridge: !!hooks.linkToken(), up: !!es.up, login: es.up ? es.me : '', connection: es.connection, boardMode: board.mode };
}

export const check = () => loginCheck(facts());

export function login() {
  return es.up ? String(es.me ?? '') : '';
}

export const isFmp = () => isFmpLogin(login());

// Who the menu and the programs are for now.
export function who() {
  const r = gate.last ?? check();
  return { mode: gate.mode, obs: !!r.obs, fmp: isFmp() };
}

export function whenGatePassed(job) {
  if (gate.passed) job();
  else gate.queue.push(job);
}

function element() {
  let el = document.getElementById('gate');
  if (!el) {
    // A modal dialog: over every other one, and everything behind it inert.
    el = document.createElement('dialog');
    el.id = 'gate';
    el.setAttribute('aria-label', 'EuroScope connection');
    document.body.appendChild(el);
    el.addEventListener('click', e => {
      if (e.target.closest('[data-gate="free"]')) passWithoutEuroScope();
    });
    el.addEventListener('cancel', e => e.preventDefault());
  }
  return el;
}

function show(el) {
  el.hidden = false;
  // Under the start-up splash until it goes (the top layer would cover it).
  if (document.getElementById('loading')) {
    if (!el.open) el.show();
    return;
  }
  // Opened again while another dialog is open, so that it stays the top one.
  const others = [...document.querySelectorAll('dialog:modal')].some(d => d !== el);
  if (el.open && el.matches(':modal') && !others) return;
  if (el.open) el.close();
  el.showModal();
}

const cell = v => esc(v || '—');

function draw(r) {
  const el = element();
  show(el);
  const dot = r.on ? 'on' : 'off';
  // Without a bridge the board still opens on its own (sample board, feed files, strips by hand).
  const free = hooks.linkToken() ? '' : '<button type="button" class="gate-free" data-gate="free">OPEN WITHOUT EUROSCOPE</button>';
  el.innerHTML = `<div class="gate-box">
    <div class="gate-logo" aria-hidden="true">T</div>
    <h1>EuroScope connection</h1>
    <table class="gate-tbl">
      <tr><th>Status</th><td><span class="gate-dot ${dot}"></span><span id="gate-state">${cell(r.state)}</span></td></tr>
      <tr><th>Callsign</th><td id="gate-cs">${cell(r.cs)}</td></tr>
      <tr><th>FIR</th><td id="gate-fir">${cell(r.fir)}</td></tr>
      <tr><th>Position</th><td id="gate-pos">${cell(r.pos)}</td></tr>
    </table>
    <p id="gate-msg" class="${r.ok ? 'pass' : 'wait'}">${esc(r.msg)}</p>${free}</div>`;
}

// The screen's own loop; a newer start makes older timers stop.
function startOver() {
  const run = ++gate.run;
  const tick = () => {
    if (run !== gate.run || gate.passed) return;
    const r = check();
    gate.last = r;
    draw(r);
    if (!r.ok) return hooks.pageLater(tick, CHECK_MS);
    hooks.pageLater(() => {
      if (run !== gate.run || gate.passed) return;
      if (check().ok) pass();
      else tick();
    }, CONFIRM_MS);
  };
  tick();
}

function hide() {
  const el = document.getElementById('gate');
  if (!el) return;
  el.hidden = true;
  if (el.open) el.close();
}

function letIn(mode, obs, app = mode === 'training' ? 'training' : obs ? 'zentor' : '') {
  gate.passed = true;
  gate.mode = mode;
  gate.cs = gate.last?.cs ?? '';
  gate.problemAt = 0;
  hide();
  const jobs = gate.queue.splice(0);
  for (const job of jobs) {
    try {
      job();
    } catch (e) {
      status(`Start-up failed: ${e?.message || e}`, true);
    }
  }
  if (gate.rejoin) hooks.liveRejoin();
  gate.rejoin = false;
  openApp(app, true);
}

export function pass() {
  const r = check();
  gate.last = r;
  if (!r.ok) return startOver();
  if (!gate.watching) {
    gate.watching = true;
    hooks.pageLater(watch, CHECK_MS);
  }
  letIn(r.mode, r.obs);
}

function passWithoutEuroScope() {
  if (gate.passed || hooks.linkToken()) return;
  gate.free = true;
  gate.last = { obs: false };
  letIn('ops', false, 'zentor');
}

function watch() {
  hooks.pageLater(watch, CHECK_MS);
  if (!gate.passed || gate.free) return;
  const r = check();
  gate.last = r;
  if (r.ok && r.mode === gate.mode) {
    gate.problemAt = 0;
    // Another login of the same kind may no longer use the program open (an FMP's TMU).
    if (r.cs !== gate.cs) render();
    gate.cs = r.cs;
    return;
  }
  const now = hooks.pageNow();
  const wants = es.up ? modeOf(es.connection) : '';
  if (wants && wants !== gate.mode) return regate();
  if (!gate.problemAt) gate.problemAt = now;
  if (now - gate.problemAt < GRACE_MS) return;
  drop();
  // The live board says it left, and joins again when the screen is passed.
  if (hooks.liveGone()) gate.rejoin = true;
  startOver();
}

function drop() {
  gate.passed = false;
  gate.problemAt = 0;
  suite.app = '';
  render();
}

// Back to the screen, forgetting the board passed (the board switched).
export function regate() {
  if (gate.free) return;
  gate.mode = '';
  drop();
  startOver();
}

// While not passed: key presses reach no handler of the board, and outside the screen do
// nothing at all; the screen's own button still takes Enter and Space.
function swallow(e) {
  if (gate.passed) return;
  e.stopImmediatePropagation();
  if (!e.target?.closest?.('#gate')) e.preventDefault();
}

export function keepScreen() {
  if (gate.passed) return;
  show(element());
}

export function startGate() {
  for (const kind of ['keydown', 'keypress', 'keyup']) addEventListener(kind, swallow, true);
  startOver();
}
