#!/usr/bin/env bash
# Runs every test suite of the project and ends with one line "N passed, N failed".
# Suites: native unit tests (plain, ASan+UBSan, TSan), board unit tests, board browser
# tests in Chromium, Windows binaries under Wine. A suite that cannot run counts as failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
B=$root/build
log=$B/test-logs
rm -rf "$log"; mkdir -p "$log"
jobs=$(nproc)
passed=0; failed=0; broken=()

count_ctest() { # name, logfile
  local line p f t
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n 1)
  if [ -z "$line" ]; then
    if grep -q 'No tests were found' "$2"; then return; fi
    broken+=("$1"); failed=$((failed + 1)); return
  fi
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  p=$((t - f)); passed=$((passed + p)); failed=$((failed + f))
  [ "$f" -eq 0 ] || broken+=("$1")
}

count_node() { # name, logfile, exit code
  local p f
  p=$(grep -E '^ℹ pass [0-9]+' "$2" | tail -n 1 | awk '{print $3}')
  f=$(grep -E '^ℹ fail [0-9]+' "$2" | tail -n 1 | awk '{print $3}')
  if [ -z "$p" ] || [ -z "$f" ]; then broken+=("$1"); failed=$((failed + 1)); return; fi
  passed=$((passed + p)); failed=$((failed + f))
  if [ "$f" -ne 0 ] || [ "$3" -ne 0 ]; then
    broken+=("$1"); [ "$f" -ne 0 ] || failed=$((failed + 1))
  fi
}

run_ctest() { # name, build dir, extra args...
  local name=$1 dir=$2; shift 2
  echo "== $name"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log/$name.log" | grep -E 'tests passed|\*\*\*Failed|Failed|Timeout' || true
  count_ctest "$name" "$log/$name.log"
}

run_node() { # name, files...
  local name=$1; shift
  echo "== $name"
  local rc=0
  node --test --test-reporter=spec "$@" >"$log/$name.log" 2>&1 || rc=$?
  grep -E '^(ℹ (pass|fail) |✖ )' "$log/$name.log" | head -n 40
  count_node "$name" "$log/$name.log" "$rc"
}

run_ctest native "$B/host"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest native-asan "$B/asan"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest native-tsan "$B/tsan" -L threads
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest fuzz "$B/fuzz" -L fuzz

shopt -s nullglob globstar
unit=(board/test/unit/**/*.test.mjs tools/test/**/*.test.mjs relay/test/**/*.test.mjs)
[ ${#unit[@]} -eq 0 ] || run_node board-unit "${unit[@]}"
browser=(board/test/browser/**/*.test.mjs test/e2e/**/*.test.mjs)
[ ${#browser[@]} -eq 0 ] || run_node board-browser --test-concurrency=2 "${browser[@]}"

# Windows binaries under Wine, in a throw-away prefix for this run.
export TAVRIN_WINEPREFIX=$B/wine/prefix-test
rm -rf "$TAVRIN_WINEPREFIX"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :87 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:87
fi
# Boot the prefix once before the tests, so that parallel tests never boot it together; a
# boot that did not finish is done again from scratch.
for attempt in 1 2; do
  tools/wine-run.sh cmd /c exit 0 >/dev/null 2>&1 && break
  echo "wine: the prefix did not boot cleanly (attempt $attempt)"
  WINEPREFIX=$TAVRIN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  rm -rf "$TAVRIN_WINEPREFIX"
done
run_ctest wine "$B/win32" -j 2
# The desktop window with the stand-in WebView2 runtime, in a copy of the same prefix.
run_node desktop-wine test/desktop/*.test.mjs
WINEPREFIX=$TAVRIN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null

echo
[ ${#broken[@]} -eq 0 ] || echo "suites with failures: ${broken[*]} (logs in build/test-logs)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#broken[@]} -eq 0 ]
