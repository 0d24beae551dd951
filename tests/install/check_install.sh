#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program as a
# user would: it must find its resources under the prefix and nowhere else.
# Usage: check_install.sh CMAKE BUILD_DIR VERSION RESOURCES_DIR
set -euo pipefail
cmake="$1" build="$2" version="$3" resources="$4"

fail() { echo "FAIL: $*" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
unset TOMAREL_RESOURCES TOMAREL_HOME
export XDG_DATA_HOME="$work/data" HOME="$work/home"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# Exactly the program, its content and the desktop files; no link into the sources.
expected="$( {
    printf '%s\n' bin/tomarel lib/tomarel/tomarel_uno.so share/applications/tomarel.desktop \
        share/icons/hicolor/scalable/apps/tomarel.svg share/metainfo/ru.tomarel.tomarel.metainfo.xml \
        share/doc/tomarel/copyright
    (cd "$resources/app/workstation" && find . -type f -printf 'share/tomarel/resources/app/workstation/%P\n')
    (cd "$resources/onix-schema" && find . -type f -printf 'share/tomarel/resources/onix-schema/%P\n')
} | sort)"
actual="$(cd "$prefix" && find . -not -type d -printf '%P\n' | sort)"
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# EDItEUR's schemas go out unchanged.
for f in "$resources"/onix-schema/*; do
    cmp -s "$f" "$prefix/share/tomarel/resources/onix-schema/$(basename "$f")" || fail "$(basename "$f") differs"
done

# LibreOffice is loaded with the plugin at the first spreadsheet command only.
if ldd "$prefix/bin/tomarel" | grep -q 'uno_'; then fail "the program links UNO"; fi

version_out="$("$prefix/bin/tomarel" --version)"
[ "$version_out" = "Tomarel $version
Ресурсы: $prefix/share/tomarel/resources" ] || fail "--version printed: $version_out"

ws="$work/ws"
"$prefix/bin/tomarel" --workdir "$ws" --init --demo >/dev/null
for f in arm.db tomarel.ini; do [ -f "$ws/$f" ] || fail "no $f in the laid-out folder"; done
for d in Pictures Templates; do [ -d "$ws/$d" ] || fail "no $d in the laid-out folder"; done
diff -r "$resources/app/workstation/Help" "$ws/Help" >/dev/null || fail "Help differs from the delivered content"
grep -q '^ModificNo=18' "$ws/tomarel.ini" || fail "tomarel.ini has no ModificNo=18"
if command -v sqlite3 >/dev/null; then
    [ "$(sqlite3 "$ws/arm.db" 'SELECT count(*) FROM STATUS_TYPES')" -gt 0 ] || fail "reference tables are empty"
    [ "$(sqlite3 "$ws/arm.db" 'SELECT count(*) FROM PPUBLICATION')" -gt 0 ] || fail "no demo products"
fi

# Without its share folder the program has no resources: it must not fall
# back on the tree it was built from.
rm -rf "$prefix/share/tomarel"
[ "$("$prefix/bin/tomarel" --version | tail -n 1)" = "Ресурсы: не найдены" ] ||
    fail "resources found outside the prefix: $("$prefix/bin/tomarel" --version)"

# The licence, in SPDX words, where packaging tools read it.
grep -qx 'License: GPL-3.0-or-later' "$prefix/share/doc/tomarel/copyright" || fail "copyright names no GPL-3.0-or-later"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/ru.tomarel.tomarel.metainfo.xml" ||
    fail "AppStream data names no GPL-3.0-or-later"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/tomarel.desktop"
else
    echo "desktop-file-validate not installed: not checked"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/ru.tomarel.tomarel.metainfo.xml" >/dev/null
else
    echo "appstreamcli not installed: not checked"
fi
