#!/usr/bin/env bash
# A throw-away PostgreSQL for the tests: initdb into a temporary folder,
# listening on a unix socket in that folder only (no TCP), run by an
# unprivileged user when called as root, stopped and removed on exit.
#
#   scripts/pg-test-server.sh COMMAND [ARGS...]
# Runs COMMAND with TOMAREL_TEST_PGHOST set to the socket folder (port 5432,
# superuser "tomarel", trusted; a role "tomarel_pw" with the password
# "tomarel-test" that must give it). Tests that need the server skip when the
# variable is absent. Without PostgreSQL installed, COMMAND runs without it.
# The server's messages are in Russian where that locale is installed
# (TOMAREL_TEST_PGMESSAGES says which): nothing may rest on its words.
set -euo pipefail

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pg-test-server: PostgreSQL not installed, server tests skip" >&2
  exec "$@"
fi

dir="$(mktemp -d /tmp/tomarel-pg.XXXXXX)"
chmod 755 "$dir"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  chown nobody "$dir"
  as_owner=(runuser -u nobody --)
fi

stop() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U tomarel --auth=trust -E UTF8 --locale=C.UTF-8 \
  >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
# The password role is checked; everyone else on the socket is trusted.
cat >"$dir/data/pg_hba.conf" <<'EOF'
local all tomarel_pw scram-sha-256
local all all trust
EOF
messages=C.UTF-8
if locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then messages=ru_RU.UTF-8; fi
"${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=200 -c lc_messages=$messages" start \
  || { cat "$dir/server.log" >&2; exit 1; }
"$bindir/psql" -h "$dir" -U tomarel -d postgres -q -v ON_ERROR_STOP=1 \
  -c "CREATE ROLE tomarel_pw LOGIN CREATEDB PASSWORD 'tomarel-test'" >/dev/null

export TOMAREL_TEST_PGHOST="$dir"
export TOMAREL_TEST_PGMESSAGES="$messages"
"$@"
