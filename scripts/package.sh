#!/usr/bin/env bash
# Builds Tomarel and its Debian package tomarel_<version>_<arch>.deb in the
# build folder (./build or $TOMAREL_BUILD_DIR), and prints the package's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOMAREL_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" >/dev/null
rm -f "$build"/tomarel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/tomarel_*.deb)"
# The program must start without LibreOffice: it may only be recommended.
if dpkg-deb -f "$deb" Depends | grep -Eq 'libreoffice|libuno|\bure\b'; then
    echo "LibreOffice in Depends: $(dpkg-deb -f "$deb" Depends)" >&2
    exit 1
fi
echo "$deb"
