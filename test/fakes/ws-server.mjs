// A small WebSocket server for the fakes of local programs (vATIS, vacs): text frames both
// ways, ping and close; enough for a browser page to talk to it.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

function frame(opcode, payload) {
  const n = payload.length;
  const head = n < 126 ? Buffer.from([0x80 | opcode, n])
    : n < 65536 ? Buffer.from([0x80 | opcode, 126, n >> 8, n & 255])
      : Buffer.concat([Buffer.from([0x80 | opcode, 127]), (() => { const b = Buffer.alloc(8); b.writeBigUInt64BE(BigInt(n)); return b; })()]);
  return Buffer.concat([head, payload]);
}

// Reads whole client frames from `buf`; gives [frames, rest].
function readFrames(buf) {
  const out = [];
  let at = 0;
  while (buf.length - at >= 2) {
    const op = buf[at] & 15, masked = buf[at + 1] & 128;
    let n = buf[at + 1] & 127, p = at + 2;
    if (n === 126) { if (buf.length < p + 2) break; n = buf.readUInt16BE(p); p += 2; }
    else if (n === 127) { if (buf.length < p + 8) break; n = Number(buf.readBigUInt64BE(p)); p += 8; }
    const mask = masked ? buf.subarray(p, p + 4) : null;
    if (masked) p += 4;
    if (buf.length < p + n) break;
    const data = Buffer.from(buf.subarray(p, p + n));
    if (mask) for (let i = 0; i < n; i++) data[i] ^= mask[i & 3];
    out.push({ op, data });
    at = p + n;
  }
  return [out, buf.subarray(at)];
}

// Starts a server on 127.0.0.1:port (0 for any); `onClient(client)` gets each connection:
// client.send(text), client.close(), client.on('message', text => ...), client.on('close', ...).
export function startWsServer(port, onClient, host = '127.0.0.1') {
  const clients = new Set();
  const http = createServer((req, res) => { res.writeHead(426); res.end(); });
  http.on('upgrade', (req, socket) => {
    const key = req.headers['sec-websocket-key'];
    if (!key) return socket.destroy();
    const accept = createHash('sha1').update(key + GUID).digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    const handlers = { message: [], close: [] };
    const client = {
      send: text => { if (!socket.destroyed) socket.write(frame(1, Buffer.from(String(text)))); },
      sendRaw: bytes => { if (!socket.destroyed) socket.write(bytes); },
      close: () => { if (!socket.destroyed) { socket.write(frame(8, Buffer.alloc(0))); socket.end(); } },
      on: (what, fn) => handlers[what].push(fn),
    };
    clients.add(client);
    let buf = Buffer.alloc(0);
    socket.on('data', d => {
      let frames;
      [frames, buf] = readFrames(Buffer.concat([buf, d]));
      for (const f of frames) {
        if (f.op === 1) handlers.message.forEach(h => h(f.data.toString()));
        else if (f.op === 9) socket.write(frame(10, f.data));
        else if (f.op === 8) client.close();
      }
    });
    const gone = () => {
      if (!clients.delete(client)) return;
      handlers.close.forEach(h => h());
    };
    socket.on('close', gone);
    socket.on('error', gone);
    onClient(client);
  });
  return new Promise((resolve, reject) => {
    http.once('error', reject);
    http.listen(port, host, () => resolve({
      port: http.address().port,
      clients,
      close: () => new Promise(r => {
        for (const c of clients) c.close();
        http.close(() => r());
        setTimeout(r, 500);
      }),
    }));
  });
}
