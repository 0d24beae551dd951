#!/usr/bin/env bash
# Builds the whole project with ASan and UBSan into build-sanitize and runs
# the whole suite there, leak checking on; the office's own start-up leaks
# are the only ones suppressed (tests/sanitize/lsan.supp). Any report fails
# the test it came from.
#
#   scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOMAREL_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="${TOMAREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMAREL_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
# Full stacks for every allocation: libxml2 has no frame pointers, and a
# suppression names a libxml2 function only a full stack shows.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 1800 "$@"
