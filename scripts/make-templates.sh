#!/usr/bin/env bash
# Makes the delivered .xls templates from their flat ODF sources:
# resources/templates/*.fods -> resources/app/workstation/Templates/*.xls.
# Runs its own headless soffice on a private profile and ends it. The .xls
# files are committed; run this after changing a source. A workstation's
# unchanged copy of a replaced .xls is updated at start only when its hash is
# listed in src/app/start/workstation.cpp: the script prints the lines to add.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/resources/templates"
out="$root/resources/app/workstation/Templates"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
mkdir -p "$out"
declare -A before
for f in "$out"/*.xls; do
    [ -e "$f" ] && before["$(basename "$f")"]="$(sha256sum "$f" | cut -c1-64)"
done
soffice --headless --norestore --nologo -env:UserInstallation="file://$profile" \
    --convert-to 'xls:MS Excel 97' --outdir "$out" "$src"/*.fods >/dev/null
ls "$out"/*.xls
for name in "${!before[@]}"; do
    now="$(sha256sum "$out/$name" 2>/dev/null | cut -c1-64)"
    [ "$now" != "${before[$name]}" ] && echo "superseded: {\"$name\", \"${before[$name]}\"},"
done
true
