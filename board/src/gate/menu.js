// The suite menu: the programs, the training frame and banner, Settings, and opening a program.
import { status } from '../core/status.js';
import { render } from '../core/pipeline.js';
import { dialog } from '../core/dialog.js';
import { esc, setIf } from '../core/util.js';
import { APP_VERSION, brandVersion } from '../core/release.js';
import { menuCards, openRefusal, keptApp } from './rules.js';
import { gate, who } from './screen.js';

// The program open: "" (the menu), "zentor", "tmu" or "training".
export const suite = { app: '' };

export const BANNER = 'ZENTOR-SIM TRAINING ENVIRONMENT · SWEATBOX · NOT FOR LIVE OPERATIONS';

export function openApp(app, quiet = false) {
  if (!gate.passed) return false;
  const why = app ? openRefusal(app, who()) : '';
  if (why) {
    if (!quiet) status(why, true);
    render();
    return false;
  }
  suite.app = app;
  render();
  return true;
}

export function installedIn() {
  const dir = typeof window !== 'undefined' ? window.TAVRIN_DIR : undefined;
  if (typeof dir === 'string' && dir) return dir;
  return typeof window !== 'undefined' && window.chrome?.webview ? 'Unknown'
    : 'Not known here: Tavrin is open in a web browser, not in the Tavrin program';
}

export function openSettings() {
  dialog(`<h2 class="dlg-head">Settings</h2><table class="kv">
    <tr><th>INSTALLED IN</th><td id="set-dir">${esc(installedIn())}</td></tr>
    <tr><th>VERSION</th><td id="set-ver">${esc(brandVersion())} (${esc(APP_VERSION)})</td></tr></table>`);
}

function element() {
  let el = document.getElementById('suite');
  if (!el) {
    el = document.createElement('div');
    el.id = 'suite';
    document.body.appendChild(el);
    el.addEventListener('click', e => {
      if (e.target.closest('#suite-settings')) return openSettings();
      const card = e.target.closest('[data-app]');
      if (card) openApp(card.dataset.app);
    });
  }
  return el;
}

function cardHTML(c) {
  const band = c.band ? `<span class="band">${esc(c.band)}</span>` : '';
  const tag = c.tag ? `<span class="tag">${esc(c.tag)}</span>` : '';
  return `<button type="button" class="card${c.enabled ? '' : ' off'}" data-app="${c.app}" title="${esc(c.tip)}"
    aria-disabled="${!c.enabled}"><span class="icon">${esc(c.title[0])}${band}</span>
    <span class="title">${esc(c.title)}${tag}</span><span class="text">${esc(c.text)}</span>
    ${c.enabled ? '' : `<span class="why">${esc(c.why)}</span>`}</button>`;
}

// On every redraw.
export function showSuite() {
  if (typeof document === 'undefined') return;
  const now = who();
  const kept = gate.passed ? keptApp(suite.app, now) : { app: '', error: '' };
  if (kept.error) status(kept.error, true);
  suite.app = kept.app;
  document.body.classList.toggle('training', gate.passed && suite.app === 'training');
  let banner = document.getElementById('train-banner');
  if (!banner) {
    banner = document.createElement('div');
    banner.id = 'train-banner';
    banner.textContent = BANNER;
    document.body.appendChild(banner);
  }
  const el = element();
  setIf(el, 'hidden', !gate.passed || !!suite.app);
  if (el.hidden) return;
  const cards = menuCards(now);
  const group = name => cards.filter(c => c.group === name).map(cardHTML).join('');
  el.innerHTML = `<div class="suite-box"><div class="suite-head"><span class="gate-logo" aria-hidden="true">T</span>
    <span class="wordmark">Tavrin</span><span class="brand" id="suite-ver">${esc(brandVersion())}</span>
    <button type="button" id="suite-settings">Settings</button></div>
    <h2>OPERATIONS</h2><div class="cards">${group('OPERATIONS')}</div>
    <h2>TRAINING</h2><div class="cards">${group('TRAINING')}</div></div>`;
}

export const closeProgram = () => { suite.app = ''; };
