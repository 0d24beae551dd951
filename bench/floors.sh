#!/usr/bin/env bash
# The price list's export and import against their floors, so that a
# regression shows in one command:
#   export: CPU time of `--export-onix` against `xmllint --noout` parsing its output;
#   import: CPU time of `--import-onix` into an empty catalogue against xmllint's
#           parse of the file plus sqlite3 copying the same product, value and
#           picture rows into an empty catalogue in one transaction.
# CPU is user + system of all threads. Each run measures a command and its
# floor one after the other; the figures are medians over the runs.
#
#   bash bench/floors.sh [PRODUCTS] [RUNS]      default 20000 products, 5 runs
# Uses the build in ${TOMAREL_BUILD_DIR:-build}; build it first (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOMAREL_BUILD_DIR:-$root/build}"
program="$build/src/app/tomarel"
products="${1:-20000}"
runs="${2:-5}"
for tool in xmllint sqlite3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "floors.sh needs $tool" >&2; exit 1; }
done
[ -x "$program" ] && [ -x "$build/bench/bench_pricelist" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Catalogue a/ with the products, its owner and settings.
BENCH_KEEP_DIR="$work" BENCH_EXPORT_ONLY=1 BENCH_DIALECT=3.0 "$build/bench/bench_pricelist" "$products" >/dev/null
"$program" --workdir "$work/empty" --init >/dev/null
cp "$work/a/tomarel.ini" "$work/empty/"
xml="$work/price.xml"

# Runs a command; prints "cpu wall" in seconds.
measure() {
  /usr/bin/time -f "%U %S %e" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$work/time"
}
fresh() { rm -rf "$work/$1"; cp -a "$work/empty" "$work/$1"; }

: >"$work/figures"
for ((run = 1; run <= runs; run++)); do
  export_=$(measure "$program" --workdir "$work/a" --export-onix "$xml" --onix 3.0 --no-pictures)
  parse=$(measure xmllint --noout "$xml")
  fresh b
  import_=$(measure "$program" --workdir "$work/b" --import-onix "$xml")
  fresh f
  copy=$(measure sqlite3 "$work/f/arm.db" "ATTACH '$work/a/arm.db' AS a; BEGIN;
      INSERT INTO PPUBLICATION SELECT * FROM a.PPUBLICATION;
      INSERT INTO ATTR_VALUES SELECT * FROM a.ATTR_VALUES;
      INSERT INTO MEDIA_FILES SELECT * FROM a.MEDIA_FILES; COMMIT;")
  echo "$export_ $parse $import_ $copy" >>"$work/figures"
done

/usr/bin/python3 - "$work/figures" "$products" "$runs" <<'EOF'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
ec, ew, pc, pw, ic, iw, cc, cw = zip(*rows)
med = statistics.median
print(f"{sys.argv[2]} products, ONIX 3.0, median of {sys.argv[3]} runs (CPU = user + system, all threads)")
print(f"{'':34}{'CPU s':>8}{'wall s':>8}")
for name, c, w in (("export", ec, ew), ("xmllint --noout", pc, pw), ("import", ic, iw),
                   ("sqlite3 copy of the rows", cc, cw)):
    print(f"{name:34}{med(c):8.3f}{med(w):8.3f}")
print(f"export / xmllint              CPU {med([e / p for e, p in zip(ec, pc)]):.2f}x"
      f"   wall {med([e / p for e, p in zip(ew, pw)]):.2f}x")
print(f"import / (xmllint + copy)     CPU {med([i / (p + c) for i, p, c in zip(ic, pc, cc)]):.2f}x"
      f"   wall {med([i / (p + c) for i, p, c in zip(iw, pw, cw)]):.2f}x")
EOF
