#!/usr/bin/env bash
# Builds the benchmark programs and runs each; each prints its own figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${TOMAREL_BUILD_DIR:-$root/build}"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
