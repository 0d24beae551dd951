#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests.
#   scripts/test.sh [--sanitize]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# --sanitize: the whole suite in an ASan + UBSan build instead (scripts/sanitize.sh).
if [ "${1:-}" = --sanitize ]; then
  shift
  bash "$root/scripts/install-deps.sh"
  exec bash "$root/scripts/sanitize.sh" "$@"
fi
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${TOMAREL_BUILD_DIR:-$root/build}"
cd "$build"
# The server tests run against a PostgreSQL of their own, stopped at the end.
bash "$root/scripts/pg-test-server.sh" ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
# A short fuzzing round over the readers of outside input.
bash "$root/scripts/fuzz.sh" 10
