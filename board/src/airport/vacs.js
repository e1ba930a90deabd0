// The vacs hotline: this PC's vacs remote control over its local WebSocket tells the TMU who
// is calling the FMP. Read only: calls are answered in vacs itself.
import { hooks } from '../core/hooks.js';
import { VACS_KEY, readJSON, writeKey } from '../core/storage.js';
import { dialog } from '../core/dialog.js';
import { status } from '../core/status.js';
import { esc, isRecord } from '../core/util.js';

export const VACS_READ = ['remote_get_session_state', 'remote_request_store_sync'];
export const VACS_EVENTS = ['signaling:call-invitation', 'signaling:add-incoming-to-call-list', 'signaling:call-end',
  'signaling:force-call-end', 'webrtc:call-connected', 'signaling:client-list', 'signaling:client-connected',
  'signaling:client-disconnected', 'store:sync'];
const RETRY_MS = 5000, PING_MS = 20000, RING_MAX_MS = 120000, ID_PREFIX = 'tv';
export const PORT_WARN = 'vacs port: a number from 1 to 65535 (vacs uses 9600 unless you changed it).';

export const vacs = { ws: null, up: false, tried: false, retry: null, ping: null, n: 0, calls: new Map(), clients: new Map(),
  // Whether the TMU is open on this page (set by the TMU screen).
  tmuOpen: false };

const isPort = p => Number.isInteger(p) && p >= 1 && p <= 65535;

export function vacsCfg() {
  const c = readJSON(VACS_KEY);
  const r = isRecord(c) ? c : {};
  return { on: typeof r.on === 'boolean' ? r.on : true, port: r.port };
}
export const vacsPort = (cfg = vacsCfg()) => (isPort(cfg.port) ? cfg.port : 9600);

export const vacsWanted = () => vacs.tmuOpen && !!hooks.isFmp() && vacsCfg().on;

export function vacsCheck() {
  if (!vacsWanted()) {
    if (vacs.ws || vacs.retry || vacs.tried) vacsClose();
  } else if (!vacs.ws && !vacs.retry) vacsOpen();
}

export function vacsSend(message) {
  const ws = vacs.ws;
  if (!ws || ws.readyState !== 1) return;
  try {
    ws.send(JSON.stringify(message));
  } catch {}
}

export function vacsInvoke(cmd) {
  if (!VACS_READ.includes(cmd)) return;
  vacs.n += 1;
  vacsSend({ type: 'invoke', id: ID_PREFIX + vacs.n, cmd, args: {} });
}

function stopTimers() {
  clearTimeout(vacs.retry);
  clearInterval(vacs.ping);
  vacs.retry = null;
  vacs.ping = null;
}

export function vacsRetry() {
  clearTimeout(vacs.retry);
  vacs.retry = hooks.pageLater(() => {
    vacs.retry = null;
    vacsCheck();
  }, RETRY_MS);
}

export function vacsOpen() {
  let ws;
  try {
    ws = new WebSocket(`ws://127.0.0.1:${vacsPort()}/ws`);
  } catch {
    vacs.tried = true;
    vacsRetry();
    return;
  }
  vacs.ws = ws;
  ws.onopen = () => {
    if (vacs.ws !== ws) return;
    vacs.up = true;
    vacs.tried = true;
    for (const event of VACS_EVENTS) vacsSend({ type: 'subscribe', event });
    for (const cmd of VACS_READ) vacsInvoke(cmd);
    vacs.ping = setInterval(() => vacsSend({ type: 'ping' }), PING_MS);
    vacsPaint();
  };
  ws.onmessage = e => {
    if (vacs.ws !== ws) return;
    let m;
    try {
      m = JSON.parse(typeof e.data === 'string' ? e.data : '');
    } catch {
      return;
    }
    vacsTake(m);
  };
  const down = () => {
    if (vacs.ws !== ws) return;
    vacs.ws = null;
    vacs.up = false;
    vacs.tried = true;
    clearInterval(vacs.ping);
    vacs.ping = null;
    vacs.calls.clear();
    vacsPaint();
    vacsRetry();
  };
  ws.onclose = down;
  ws.onerror = down;
}

export function vacsClose() {
  stopTimers();
  vacs.up = false;
  vacs.tried = false;
  const ws = vacs.ws;
  vacs.ws = null;
  if (ws) {
    ws.onopen = ws.onmessage = ws.onclose = ws.onerror = null;
    try {
      ws.close();
    } catch {}
  }
  vacs.calls.clear();
  vacsPaint();
}

function takeClient(c) {
  if (!isRecord(c) || (typeof c.id !== 'string' && typeof c.id !== 'number')) return;
  const pos = typeof c.positionId === 'string' ? c.positionId : '';
  const name = typeof c.displayName === 'string' && c.displayName ? c.displayName : pos;
  vacs.clients.set(String(c.id), { name, pos });
}
function takeClients(list) {
  if (!Array.isArray(list)) return;
  vacs.clients.clear();
  list.forEach(takeClient);
}
const text = x => (typeof x === 'string' || typeof x === 'number' ? String(x) : '');

function takeCall(c, onlyNew = false) {
  if (!isRecord(c) || !text(c.callId)) return;
  const id = text(c.callId);
  const was = vacs.calls.get(id);
  if (onlyNew && was) return;
  const src = isRecord(c.source) ? c.source : {};
  vacs.calls.set(id, {
    cid: text(src.clientId) || was?.cid || '',
    pos: text(src.positionId) || text(src.stationId) || was?.pos || '',
    prio: c.prio === true || !!was?.prio,
    at: was?.at ?? hooks.pageNow(),
  });
}

// One message from vacs; anything unknown or malformed changes nothing but the drawing.
export function vacsTake(m) {
  if (isRecord(m) && m.type === 'response' && m.ok === true && isRecord(m.data) && Array.isArray(m.data.clients)) takeClients(m.data.clients);
  if (isRecord(m) && m.type === 'event') {
    const p = m.payload;
    switch (m.name) {
      case 'signaling:call-invitation': takeCall(p); break;
      case 'signaling:add-incoming-to-call-list': takeCall(p, true); break;
      case 'signaling:call-end':
      case 'signaling:force-call-end': vacs.calls.delete(text(p)); break;
      case 'webrtc:call-connected': if (isRecord(p)) vacs.calls.delete(text(p.callId)); break;
      case 'signaling:client-list': takeClients(p); break;
      case 'signaling:client-connected': takeClient(p); break;
      case 'signaling:client-disconnected': vacs.clients.delete(text(p)); break;
      case 'store:sync':
        if (isRecord(p) && p.store === 'call' && isRecord(p.state) && Array.isArray(p.state.incomingCalls)) {
          const old = new Map(vacs.calls);
          vacs.calls.clear();
          for (const c of p.state.incomingCalls) {
            const id = isRecord(c) ? text(c.callId) : '';
            if (id && old.has(id)) vacs.calls.set(id, old.get(id));
            takeCall(c);
          }
        }
        break;
      default:
    }
  }
  vacsPaint();
}

// The label's state and tooltip.
export function vacsLabel(cfg = vacsCfg()) {
  const port = vacsPort(cfg);
  const state = !cfg.on ? 'OFF' : vacs.up ? 'CONNECTED' : vacs.tried ? 'NOT FOUND' : 'CONNECTING';
  const dot = vacs.up && cfg.on ? 'on' : state === 'NOT FOUND' ? 'bad' : '';
  const tip = vacs.up && cfg.on ? `vacs linked (127.0.0.1:${port}). Click for settings`
    : `vacs ${state.toLowerCase()}. In vacs: Advanced Settings > Remote Control on, listen address 127.0.0.1:${port}. Click for settings`;
  return { state, dot, tip };
}

// The caller's name and the line under it.
export function vacsCaller(call) {
  const client = vacs.clients.get(call.cid);
  const name = client?.name || call.pos || (call.cid ? `CID ${call.cid}` : '') || 'Unknown';
  const under = [call.pos && call.pos !== name ? call.pos : '', call.cid && name !== `CID ${call.cid}` ? `CID ${call.cid}` : '']
    .filter(Boolean).join(' · ');
  return { name, under };
}

// The hotline panel: the VACS label and one box per ringing call, in every element of class vacs-panel.
export function vacsPaint() {
  const now = hooks.pageNow();
  for (const [id, c] of vacs.calls) if (now - c.at > RING_MAX_MS) vacs.calls.delete(id);
  if (typeof document === 'undefined') return;
  const l = vacsLabel();
  const calls = [...vacs.calls.values()].map(c => {
    const who = vacsCaller(c);
    return `<div class="vacs-call${c.prio ? ' prio' : ''}" title="Answer in vacs"><div class="vacs-kind">${c.prio ? 'PRIORITY CALL' : 'INCOMING CALL'}</div>`
      + `<div class="vacs-who">${esc(who.name)}</div>${who.under ? `<div class="vacs-sub">${esc(who.under)}</div>` : ''}</div>`;
  }).join('');
  for (const el of document.querySelectorAll('.vacs-panel')) {
    el.innerHTML = `<button type="button" class="vacs-lbl" title="${esc(l.tip)}"><span class="vacs-dot ${l.dot}"></span>VACS ${l.state}</button>${calls}`;
    el.querySelector('.vacs-lbl').addEventListener('click', vacsSettings);
  }
}

export function vacsSettings() {
  const cfg = vacsCfg();
  const port = vacsPort(cfg);
  dialog(`<div class="dlg-head">vacs hotline</div><p>Shows who is calling you in vacs. Answer calls in vacs itself: Tavrin only listens.</p>`
    + `<p>In vacs: Advanced Settings > Remote Control on, listen address 127.0.0.1:${port}. Use 127.0.0.1, not 0.0.0.0: vacs's remote control has no password, so 0.0.0.0 lets other computers on your network control it.</p>`
    + `<label>Show vacs calls <select id="vacsOn"><option value="1"${cfg.on ? ' selected' : ''}>On</option><option value="0"${cfg.on ? '' : ' selected'}>Off</option></select></label>`
    + `<label>vacs port <input id="vacsPortIn" maxlength="5" value="${port}"></label>`, d => {
    const t = d.querySelector('#vacsPortIn').value.trim();
    const p = /^\d{1,5}$/.test(t) ? Number(t) : NaN;
    if (!isPort(p)) {
      status(PORT_WARN, true);
      return false;
    }
    writeKey(VACS_KEY, JSON.stringify({ on: d.querySelector('#vacsOn').value === '1', port: p }));
    vacsClose();
    vacsCheck();
    return true;
  }, 'SAVE');
}

// Redrawn every 10 s so that a call whose end was missed goes.
export function wireVacs() {
  setInterval(vacsPaint, 10000);
}
