// A METAR service and a data feed stand-in: plain HTTP on loopback answering from what a test
// puts in. GET /{ICAO} gives that METAR text; GET /v3/vatsim-data.json gives the feed.
//   node test/fakes/http-files.mjs [port] [metars.json] [feed.json]
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export async function startWeatherServices(port = 0) {
  const metars = new Map();
  let feed = null;
  const asked = [];
  let down = false;
  const server = createServer((req, res) => {
    asked.push(req.url);
    const cors = { 'Access-Control-Allow-Origin': '*' };
    if (down) { res.writeHead(503, cors); return res.end('down'); }
    if (req.url === '/v3/vatsim-data.json' && feed !== null) {
      res.writeHead(200, { ...cors, 'Content-Type': 'application/json' });
      return res.end(typeof feed === 'string' ? feed : JSON.stringify(feed));
    }
    const code = decodeURIComponent(req.url.slice(1)).toUpperCase();
    if (metars.has(code)) {
      res.writeHead(200, { ...cors, 'Content-Type': 'text/plain' });
      return res.end(metars.get(code) + '\n');
    }
    res.writeHead(404, cors);
    res.end('not found');
  });
  await new Promise(r => server.listen(port, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    asked,
    setMetar: (icao, text) => metars.set(icao, text),
    setFeed: f => { feed = f; },
    setDown: d => { down = d; },
    close: () => new Promise(r => server.close(() => r())),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const s = await startWeatherServices(Number(process.argv[2] ?? 0));
  if (process.argv[3]) for (const [k, v] of Object.entries(JSON.parse(readFileSync(process.argv[3], 'utf8')))) s.setMetar(k, v);
  if (process.argv[4]) s.setFeed(readFileSync(process.argv[4], 'utf8'));
  console.log(`METAR service and data feed stand-in at ${s.url}/ (GET /CYWG, GET /v3/vatsim-data.json)`);
}
