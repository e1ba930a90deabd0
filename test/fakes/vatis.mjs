// A vATIS stand-in: the local WebSocket on 127.0.0.1:49082 that answers {"type":"getAtis"}
// with its stations and pushes a station's "atis" message whenever a test changes it.
//   node test/fakes/vatis.mjs [port]     (by hand: type a letter and Enter to change the ATIS)
import { startWsServer } from './ws-server.mjs';
import { fileURLToPath } from 'node:url';

export const VATIS_PORT = 49082;

export async function startVatis(port = VATIS_PORT) {
  const stations = new Map();
  const got = [];
  const server = await startWsServer(port, client => {
    client.on('message', text => {
      got.push(text);
      let m;
      try { m = JSON.parse(text); } catch { return; }
      if (m?.type === 'getAtis') for (const v of stations.values()) client.send(JSON.stringify({ type: 'atis', value: v }));
    });
  });
  const push = v => { for (const c of server.clients) c.send(JSON.stringify({ type: 'atis', value: v })); };
  return {
    port: server.port,
    got,
    // Sets a station ({id, station, atisLetter, atisType, metar, altimeter, networkConnectionStatus}) and tells every client.
    set(value) {
      stations.set(value.id, value);
      push(value);
    },
    // Sends raw text to every client (for frames that are not what vATIS sends).
    raw(text) { for (const c of server.clients) c.send(text); },
    clients: () => server.clients.size,
    close: () => server.close(),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.argv[2] ?? VATIS_PORT);
  const v = await startVatis(port);
  const station = { id: 'cywg-combined', station: 'CYWG', atisType: 'Combined', atisLetter: 'A', networkConnectionStatus: 'Connected',
    metar: 'CYWG 121200Z 31010G20KT 280V340 15SM BKN030 M05/M10 A2998', altimeter: 'A2998' };
  v.set(station);
  console.log(`vATIS stand-in on ws://127.0.0.1:${v.port}/ with CYWG ATIS A. Type a letter and Enter to change it.`);
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', d => {
    const letter = d.trim().toUpperCase().slice(0, 1);
    if (/[A-Z]/.test(letter)) { v.set({ ...station, atisLetter: letter }); console.log('ATIS ' + letter); }
  });
}
