#!/usr/bin/env bash
# Starts Tomarel on a fresh demo workstation under Xvfb, takes a screenshot of
# a window once the price list is open and checks the PNG.
# Usage: scripts/screenshot.sh [main|card|waybills] [WIDTHxHEIGHT] [OUTPUT.png]
#   main (default): the main window; card: the first product's card;
#   waybills: the main window on its waybills tab. Default output:
#   <build>/screenshot.png; without a size the window keeps its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOMAREL_BUILD_DIR:-$root/build}"
program="$build/src/app/tomarel"
window=main
size=""
case "${1:-}" in main|card|waybills) window="$1"; shift ;; esac
if [[ "${1:-}" =~ ^[0-9]+x[0-9]+$ ]]; then size="$1"; shift; fi
out="$(realpath -m "${1:-$build/screenshot.png}")"
options=(--screenshot "$out" --screenshot-window "$window")
[ -n "$size" ] && options+=(--screenshot-size "$size")

[ -x "$program" ] || { echo "Программа не собрана: $program" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "Не найден xvfb-run (пакет xvfb)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -f "$out"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
screen="-screen 0 1280x800x24"

# The program grabs its own window after the list has opened, then exits.
if ! timeout 120 xvfb-run -a -s "$screen" "$program" --demo "${options[@]}"; then
    echo "Снимок окна программой не получен" >&2
fi

# Fallback: the whole screen through ImageMagick.
if [ ! -s "$out" ] && command -v import >/dev/null; then
    timeout 120 xvfb-run -a -s "$screen" bash -c '
        "$1" --demo & pid=$!
        sleep 5
        import -window root "$2"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true' _ "$program" "$out"
fi

[ -s "$out" ] || { echo "Снимок пуст или не создан: $out" >&2; exit 1; }
[ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    { echo "Снимок не является файлом PNG: $out" >&2; exit 1; }
# A window with a filled grid has many colours; a blank screen has one or two.
if command -v identify >/dev/null; then
    colours="$(identify -format '%k' "$out")"
    [ "$colours" -gt 16 ] || { echo "Снимок почти однотонный ($colours цветов): $out" >&2; exit 1; }
fi
echo "$out"
