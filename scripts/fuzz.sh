#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz and
# runs them in parallel, each for SECONDS, seeded from the project's test
# fixtures. Prints each target's executions and findings; exits 1 on any
# finding (the inputs are kept in the printed folder).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]       default: 10 s, every target
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
shift || true
build="${TOMAREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
all=(fuzz_xml_readers fuzz_price_import fuzz_price_check fuzz_order_load fuzz_zip_unpack fuzz_settings fuzz_values
     fuzz_sheet_cells)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOMAREL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if ! cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1; then
  grep -E 'error|Error' "$build/fuzz-build.log" | head -40
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tomarel-fuzz.XXXXXX")"
seed() { # target, files...
  local dir="$work/$1/corpus"
  mkdir -p "$dir"
  shift
  local f
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12)"; done
  return 0
}
mapfile -t xmls < <(find "$root/tests/data" "$root/../shared/corpus" -name '*.xml' -size -2M 2>/dev/null | head -200)
seed fuzz_xml_readers "${xmls[@]}"
seed fuzz_price_import "${xmls[@]}"
seed fuzz_price_check "$root/fuzz/seeds/price_check.xml" "${xmls[@]}"
seed fuzz_order_load "$root/fuzz/seeds/order.xml" "${xmls[@]:0:20}"
seed fuzz_sheet_cells
printf 'A-1\t12\t300,50\t250\t5\t10\t4600000000008\t8\tНаука\tРоссия\t10702070/010125/0000001\nT-1\t\x01\0\0\0\0\0\0\xf0\x7f\n' \
  >"$work/fuzz_sheet_cells/corpus/rows"
seed fuzz_values
printf '20261231\n' >"$work/fuzz_values/corpus/date"
printf '1 234,50\n' >"$work/fuzz_values/corpus/real"
seed fuzz_settings
printf '[Params]\r\nINN=7701234567\r\nModificNo=18\r\n[FTP]\r\nServer=host:21\r\n' >"$work/fuzz_settings/corpus/ini"
seed fuzz_zip_unpack
python3 - "$work/fuzz_zip_unpack/corpus" <<'PY'
import sys, zipfile, os
d = sys.argv[1]
with zipfile.ZipFile(os.path.join(d, "plain.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("price.xml", "<ONIXMessage/>" * 50)
    z.writestr("Pictures/a.jpg", b"\xff\xd8\xff" + b"\0" * 100)
with zipfile.ZipFile(os.path.join(d, "slip.zip"), "w") as z:
    z.writestr("../outside/x", "escape")
PY

# Qt keeps a few allocations for the life of the process; they are no finding.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/findings"
  (cd "$work/$t" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$t/findings/" corpus >"$work/$t/log" 2>&1 || true) &
done
wait

status=0
printf '%-20s %14s %9s\n' target executions findings
for t in "${targets[@]}"; do
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t/log" | grep -o '[0-9]*$' || echo 0)"
  found="$(find "$work/$t/findings" -type f | wc -l)"
  printf '%-20s %14s %9s\n' "$t" "${runs:-0}" "$found"
  if [ "$found" -ne 0 ] || [ -z "$runs" ] || [ "$runs" = 0 ]; then
    status=1
    echo "  see $work/$t (log and findings)"
    tail -n 30 "$work/$t/log" | sed 's/^/  | /'
  fi
done
[ "$status" -ne 0 ] || rm -rf "$work"
exit "$status"
