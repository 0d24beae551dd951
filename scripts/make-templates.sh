#!/usr/bin/env bash
# Makes the delivered .xls templates from their flat ODF sources:
# resources/templates/*.fods -> resources/app/workstation/Templates/*.xls.
# Runs its own headless soffice on a private profile and ends it. The .xls
# files are committed; run this after changing a source.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/resources/templates"
out="$root/resources/app/workstation/Templates"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
mkdir -p "$out"
soffice --headless --norestore --nologo -env:UserInstallation="file://$profile" \
    --convert-to 'xls:MS Excel 97' --outdir "$out" "$src"/*.fods >/dev/null
ls "$out"/*.xls
