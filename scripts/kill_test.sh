#!/usr/bin/env bash
# Runs the crash-safety test with many kills: the batch import, the order load
# and the export, each killed KILLS times at random moments (seeded).
#
#   scripts/kill_test.sh [KILLS] [SEED]        default: 200 kills per command
# Needs a build in build/ (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOMAREL_BUILD_DIR:-$root/build}"
export TOMAREL_KILLS="${1:-200}"
[ -n "${2:-}" ] && export TOMAREL_KILL_SEED="$2"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
exec "$build/tests/app/app_test_crash_safety"
