#!/usr/bin/env bash
# Builds the benchmark programs and runs every one; each prints its own figures.
#
#   bash bench/run.sh [--small] [NAME...]
#
# The build is $TOMAREL_BUILD_DIR (default ./build). One that is configured
# keeps its build type; a new one is configured as scripts/build.sh does
# (RelWithDebInfo). --small runs each benchmark on small sizes, to see that
# every one runs (its figures are then not those of the targets). NAME picks
# benchmarks (bench_orders or orders). A benchmark that fails is reported and
# the others still run; the exit code is then 1.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOMAREL_BUILD_DIR:-$root/build}"
jobs="${TOMAREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Arguments of --small, in each program's own order (see its opening comment).
declare -A small_args=(
  [bench_attributes]="1000 100000 3"
  [bench_dataset]="10000"
  [bench_item_card]="2000 20"
  [bench_main_window]="5000"
  [bench_orders]="5000 200 3"
  [bench_price_check]="20"
  [bench_pricelist]="1000"
  [bench_sheets]="500"
  [bench_zip]="50"
)

small=0
wanted=()
for arg in "$@"; do
  case "$arg" in
    --small) small=1 ;;
    *) wanted+=("bench_${arg#bench_}") ;;
  esac
done

benches=()
for src in "$root"/bench/bench_*.cpp; do
  name="$(basename "$src" .cpp)"
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then continue; fi
  benches+=("$name")
done
[ ${#benches[@]} -gt 0 ] || { echo "no benchmark named ${wanted[*]}" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" -j "$jobs" --target "${benches[@]}" >/dev/null || exit 1
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt"))"

failed=()
for name in "${benches[@]}"; do
  exe="$build/bench/$name"
  echo "== $name"
  args=()
  if [ "$small" = 1 ]; then read -r -a args <<< "${small_args[$name]:-}"; fi
  if [ ! -f "$exe" ] || [ ! -x "$exe" ]; then
    echo "$name: not built" >&2
    failed+=("$name")
  elif ! "$exe" "${args[@]}"; then
    echo "$name: failed" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
