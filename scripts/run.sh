#!/usr/bin/env bash
# Installs what is needed, builds Tomarel and starts it on the demo workstation folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${TOMAREL_BUILD_DIR:-$root/build}"
exec "$build/src/app/tomarel" --demo "$@"
