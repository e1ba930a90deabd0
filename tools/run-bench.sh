#!/usr/bin/env bash
# Runs the benchmarks: native ones (Google Benchmark programs named *_bench in the host
# build), the board's (board/bench/*.bench.mjs in Chromium) and the desktop window's under
# Wine (desktop/bench/*.bench.mjs, skipped without `make win64`). docs/benchmarks.md keeps
# the figures, the machine and these commands.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=build/bench; mkdir -p "$out"
ran=0
shopt -s nullglob globstar
for b in build/host/**/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_out="$out/$(basename "$b").json" --benchmark_out_format=json; ran=$((ran + 1))
done
for b in board/bench/*.bench.mjs desktop/bench/*.bench.mjs; do
  echo "== $(basename "$b")"
  node "$b" | tee "$out/$(basename "$b" .mjs).txt"; ran=$((ran + 1))
done
echo "bench: $ran benchmark programs run; results in $out"
