#!/usr/bin/env bash
# The relay benchmark: N boards x 2 exchanges a second, rooms of 10, a fifth of the exchanges
# carrying a change, over 64 keep-alive connections (as a reverse proxy holds them), on
# loopback. The relay runs on one core (taskset), the load on others. Prints one line per
# run: exchanges due and answered a second, p50/p99/max latency from the moment each was
# due, the relay's CPU (100% = one core), time-outs past the board's 8 s.
#   [WIDE_CORES=2-4] [CONNS=64] bash relay/bench/run.sh [node]   (after make host; run by make bench; `node` also measures relay/server.mjs
#                                     where it still exists)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
relay=build/host/relay/tavrin-relay
load=build/host/relay/bench/relay_loadgen
[ -x "$relay" ] && [ -x "$load" ] || { echo "bench: run make host first"; exit 1; }
# The relay on one core, the load on four others, where the machine has them.
cpus=$(nproc)
core=${RELAY_CORE:-$((cpus > 2 ? 2 : 0))}
if [ "$cpus" -ge 12 ]; then default_load=8-11; elif [ "$cpus" -ge 4 ]; then default_load=3-$((cpus - 1)); else default_load=0-$((cpus - 1)); fi
load_cores=${LOAD_CORES:-$default_load}
seconds=${SECONDS_EACH:-10}
# Connections the load shares (a proxy's pool); more stand for a proxy that opens them as needed.
conns=${CONNS:-64}
key=k3y9room0pass7xz
port=18990
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
point=$(node -e 'const b=Buffer.alloc(65,7);b[0]=4;console.log(b.toString("base64"))')
cat >"$tmp/settings.json" <<JSON
{"LIVE_URL":"http://127.0.0.1:$port","LIVE_KEY":"$key","SYNC_SECRET":"$(printf 'x%.0s' {1..43})",
 "SYNC_SALT":"bench-salt-000017","UPDATE_PUBLIC_KEY":"$point","UPDATE_SERVER":"http://127.0.0.1:$port",
 "VATSIM_DATA_URL":"http://127.0.0.1:1","METAR_URL":"http://127.0.0.1:1",
 "RELAY_RATE":1000000,"RELAY_BURST":1000000}
JSON

run() { # name, cores, command...
  local name=$1 cores=$2; shift 2
  for n in 500 2000 5000; do
    port=$((port + 1)) # a port of its own each time: nothing left of the last run in the way
    rm -rf "$tmp/data"
    taskset -c "$cores" "$@" --settings "$tmp/settings.json" --data "$tmp/data" --port $port >"$tmp/out" 2>&1 &
    local pid=$!
    for _ in $(seq 50); do grep -q listening "$tmp/out" && break; sleep 0.1; done
    grep -q listening "$tmp/out" || { echo "bench: $name did not start: $(cat "$tmp/out")"; kill "$pid" 2>/dev/null; continue; }
    printf '%-6s ' "$name"
    taskset -c "$load_cores" "$load" --port $port --key $key --boards "$n" --seconds "$seconds" --pid "$pid" --conns "$conns"
    kill "$pid"; wait "$pid" 2>/dev/null
  done
}

echo "machine: $cpus cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg), $conns connections"
run c++ "$core" "$relay"
# WIDE_CORES (say 2-4) measures the relay again with those cores.
[ -z "${WIDE_CORES:-}" ] || run "c++/$WIDE_CORES" "$WIDE_CORES" "$relay"
if [ "${1:-}" = node ] && [ -f relay/server.mjs ]; then run node "$core" node relay/server.mjs; fi
