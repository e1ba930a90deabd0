#!/usr/bin/env bash
# The demo: what exists of the suite, started the way a user would start it. Ctrl+C (or
# SIGTERM) stops everything it started.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pids=()
stop() {
  trap - INT TERM EXIT
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  echo "demo: stopped."
  exit 0
}
trap stop INT TERM EXIT

node tools/serve-board.mjs build/board/Tavrin.html 17853 &
pids+=($!)

# The relay (live board server) on the address the dev settings give, its store kept in
# build/relay-data across demos.
settings=$(node tools/settings.mjs) || exit 1
# It serves the current setup signed with the dev update key, as a published update.
update_dir=()
if [ -f build/win32/setup/Tavrin-Setup.exe ] && [ -f "$(dirname "$settings")/dev-update-key.pem" ]; then
  tools/sign-release build/win32/setup/Tavrin-Setup.exe "$(cat VERSION)" "$(dirname "$settings")/dev-update-key.pem" \
    --out build/release --settings "$settings" && update_dir=(--update-dir build/release)
fi
build/host/relay/tavrin-relay --settings "$settings" --data build/relay-data "${update_dir[@]}" &
pids+=($!)
relay_url=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).LIVE_URL)' "$settings")

# The EuroScope simulator with the CYWG scenario and the plug-in built natively. The plug-in
# reads Tavrin.html from its own folder on every request, so the built board is linked there.
plugin=build/host/plugin/libTavrin.so
ln -sf "$root/build/board/Tavrin.html" build/host/plugin/Tavrin.html
if [ -t 0 ]; then
  build/host/sim/tavrin-sim --scenario sim/scenarios/cywg.json --plugin "$plugin" <&0 &
else
  build/host/sim/tavrin-sim --scenario sim/scenarios/cywg.json --plugin "$plugin" </dev/null &
fi
pids+=($!)
sleep 0.5
cat <<MSG
demo: started
  - the EuroScope simulator (CYWG scenario) with the Tavrin plug-in: the board with its
    access token at http://127.0.0.1:17852/ and live snapshots at /state?apt=CYWG
  - at the simulator's console type .tavrin (opens the board), .tavrin status,
    .tavrin readonly on / off; the simulator's control interface is http://127.0.0.1:17860/
  - the bare board document at http://127.0.0.1:17853/ (or open build/board/Tavrin.html)
  - the relay (live board server) at $relay_url/sync, its store in build/relay-data, and
    the dev-signed current setup at $relay_url/update/info and /update/file (build/release)
Ctrl+C stops the demo.
MSG
wait
