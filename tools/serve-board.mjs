#!/usr/bin/env node
// Serves one file on a loopback port for the demo.  node tools/serve-board.mjs FILE PORT
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';

const [file, port] = process.argv.slice(2);
if (!file || !/^\d+$/.test(port ?? '')) {
  console.error('usage: serve-board.mjs FILE PORT');
  process.exit(2);
}
const server = createServer(async (req, res) => {
  if (req.method !== 'GET' || !['/', '/index.html'].includes(new URL(req.url, 'http://x').pathname)) {
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return;
  }
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' }).end(body);
  } catch {
    res.writeHead(503, { 'Content-Type': 'text/plain' }).end('board missing');
  }
});
server.on('error', e => {
  console.error(`serve-board: ${e.message}`);
  process.exit(1);
});
server.listen(Number(port), '127.0.0.1');
process.on('SIGTERM', () => server.close(() => process.exit(0)));
