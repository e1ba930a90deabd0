// A vacs stand-in: the remote-control WebSocket on 127.0.0.1 (9600 by default) that takes
// subscriptions and read commands, answers them and pushes the call events a test asks for.
//   node test/fakes/vacs.mjs [port]   (by hand: "c ID", "p ID" ring a call, priority; "e ID" ends it)
import { startWsServer } from './ws-server.mjs';
import { fileURLToPath } from 'node:url';

export const VACS_PORT = 9600;

export async function startVacs(port = VACS_PORT, clients = [{ id: '1234567', displayName: 'WPG_CTR', positionId: 'CZWG_CTR' }]) {
  const got = [];
  const calls = new Map();
  const subs = new Map();
  const server = await startWsServer(port, client => {
    subs.set(client, new Set());
    client.on('close', () => subs.delete(client));
    client.on('message', t => {
      got.push(t);
      let m;
      try { m = JSON.parse(t); } catch { return; }
      if (m?.type === 'subscribe') subs.get(client)?.add(m.event);
      else if (m?.type === 'invoke' && m.cmd === 'remote_get_session_state') client.send(JSON.stringify({ type: 'response', id: m.id, ok: true, data: { clients } }));
      else if (m?.type === 'invoke' && m.cmd === 'remote_request_store_sync') {
        client.send(JSON.stringify({ type: 'response', id: m.id, ok: true, data: {} }));
        if (subs.get(client)?.has('store:sync')) client.send(JSON.stringify({ type: 'event', name: 'store:sync', payload: { store: 'call', state: { incomingCalls: [...calls.values()] } } }));
      } else if (m?.type === 'ping') client.send(JSON.stringify({ type: 'pong' }));
    });
  });
  const emit = (name, payload) => {
    for (const [c, s] of subs) if (s.has(name)) c.send(JSON.stringify({ type: 'event', name, payload }));
  };
  return {
    port: server.port,
    got,
    // Rings a call from `source` ({clientId, positionId, stationId}).
    ring(callId, source, prio = false) {
      const call = { callId, source, prio };
      calls.set(callId, call);
      emit('signaling:call-invitation', call);
    },
    end(callId) { calls.delete(callId); emit('signaling:call-end', callId); },
    answer(callId) { calls.delete(callId); emit('webrtc:call-connected', { callId }); },
    emit,
    raw(text) { for (const c of server.clients) c.send(text); },
    clients: () => server.clients.size,
    close: () => server.close(),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const v = await startVacs(Number(process.argv[2] ?? VACS_PORT));
  console.log(`vacs stand-in on ws://127.0.0.1:${v.port}/ws. "c ID" rings a call from WPG_CTR, "p ID" a priority call, "e ID" ends it.`);
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', d => {
    for (const line of d.split('\n')) {
      const [what, id] = line.trim().split(/\s+/);
      if (!id) continue;
      if (what === 'c' || what === 'p') v.ring(id, { clientId: '1234567', positionId: 'CZWG_CTR' }, what === 'p');
      else if (what === 'e') v.end(id);
    }
  });
}
