#!/usr/bin/env bash
# The control script end to end on an instance of its own: init/start/status/stop,
# create (twice, bad alias, failing file), start on a folder that is no instance,
# template, create and demo refused on a tree without the server module, and demo
# printing credentials that work.
set -uo pipefail
script=${1:?usage: control_test.sh path/to/tavo-standin}
bindir=$( [ -x /usr/lib/postgresql/15/bin/psql ] && echo /usr/lib/postgresql/15/bin || pg_config --bindir )
inst=$(mktemp -d /tmp/tvc.XXXXXX)
other=$(mktemp -d /tmp/tvo.XXXXXX)
tns=$(mktemp -d /tmp/tvt.XXXXXX)
chmod 755 "$inst" "$other"
failures=0
cleanup() { "$script" stop "$inst" >/dev/null 2>&1; rm -rf "$inst" "$other" "$tns"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_ok() { local what=$1; shift; out=$("$@" 2>&1) || fail "$what: exit $? ($out)"; }
expect_refused() { # what pattern command...
    local what=$1 pattern=$2; shift 2
    if out=$("$@" 2>&1); then fail "$what: succeeded"; return; fi
    grep -q -- "$pattern" <<<"$out" || fail "$what: message '$out' lacks '$pattern'"
}
env_get() { sed -n "s/^$1=//p" "$inst/standin.env" | tail -n 1; }
sql() { # db sql
    PGHOST=$inst PGPORT=$(env_get PGPORT) PGUSER=$(env_get PGUSER) PGPASSWORD=$(env_get PGPASSWORD) \
        "$bindir/psql" -X -tA -d "$1" -c "$2" 2>&1
}

expect_ok "init" "$script" init "$inst"
expect_refused "init twice" "already an instance" "$script" init "$inst"
expect_refused "status of a stopped instance" "stopped" "$script" status "$inst"
expect_refused "start on a folder that is no instance" "not a stand-in instance" "$script" start "$other"
expect_ok "start" "$script" start "$inst"
port=$(env_get PGPORT)
expect_ok "status" "$script" status "$inst"
grep -q "socket $inst port $port" <<<"$out" || fail "status prints '$out', not the socket folder and port"
[ "$(stat -c %a "$inst/standin.env")" = 600 ] || fail "standin.env is readable by others"
[ "$(sql postgres "SHOW max_connections")" -ge 200 ] || fail "max_connections below 200"
# The statistics modules are preloaded, and the server module from the instance's own copy
# when the build made it.
preload=pg_stat_statements,pg_stat_kcache,pg_wait_sampling
[ -f "$inst/lib/tavo_ora.so" ] && preload="$preload,$inst/lib/tavo_ora"
[ "$(sql postgres "SHOW shared_preload_libraries")" = "$preload" ] || fail "preloaded: $(sql postgres "SHOW shared_preload_libraries"), not $preload"
PGPASSWORD=wrong "$bindir/psql" -X -h 127.0.0.1 -p "$port" -U "$(env_get PGUSER)" -d postgres -c "SELECT 1" >/dev/null 2>&1 &&
    fail "the superuser logs on without its password"

export TNS_ADMIN=$tns
# A tree whose server module is not built: refused before anything is made.
for c in "template $inst" "create $inst NOMODULE" "demo $other/demo"; do
    expect_refused "$c without the server module" "server module is not built" env TAVO_ORA_SQL=/nonexistent "$script" $c
done
[ -e "$other/demo" ] && fail "a refused demo made its instance"
[ "$(sql postgres "SELECT count(*) FROM pg_database WHERE datname = 'nomodule'")" = 0 ] || fail "a refused create made its database"
expect_refused "create with a bad alias" "not a plain identifier" "$script" create "$inst" "bad-alias;drop"
[ -e "$tns/tnsnames.ora" ] && fail "a refused alias wrote tnsnames.ora"
expect_ok "create" "$script" create "$inst" Orders1
grep -q "^ORDERS1 = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=$port))(CONNECT_DATA=(SERVICE_NAME=orders1)))" \
    "$tns/tnsnames.ora" || fail "tnsnames.ora lacks the alias: $(cat "$tns/tnsnames.ora")"
[ "$(sql orders1 "SELECT count(*) FROM darv.murq_users")" -gt 0 ] || fail "created database lacks the fixtures"
expect_refused "create twice" "already exists" "$script" create "$inst" ORDERS1
# The server module of the build is copied where the postgres user reaches it.
if [ -f "${TAVO_ORA_SQL:-${TAVO_BUILD_DIR:-$(dirname "$script")/../build}/standin/extension/tavo_ora.sql}" ]; then
    [ -f "$inst/lib/tavo_ora.so" ] || fail "the server module was not copied into the instance"
    [ "$(sql orders1 "SELECT count(*) FROM pg_proc WHERE proname = 'ora_translate' AND probin = '$inst/lib/tavo_ora.so'")" = 1 ] ||
        fail "the server module is not loaded from the instance folder"
fi

bad=$(mktemp /tmp/tvb.XXXXXX.sql)
printf 'CREATE TABLE darv.good (a int);\nINSERT INTO darv.nowhere VALUES (1);\n' >"$bad"
expect_refused "create with a failing file" "INSERT INTO darv.nowhere" "$script" create "$inst" BROKEN "$bad"
rm -f "$bad"
[ "$(sql postgres "SELECT count(*) FROM pg_database WHERE datname = 'broken'")" = 0 ] || fail "a half-made database was kept"
grep -q "^BROKEN" "$tns/tnsnames.ora" && fail "a failed create wrote its alias"

unset TNS_ADMIN
expect_ok "demo" "$script" demo "$inst"
demo_out=$out
expect_ok "demo again" "$script" demo "$inst"
pw=$(sed -n 's/^ *DARV \/ //p' <<<"$demo_out")
[ -n "$pw" ] || fail "demo printed no password for DARV: $demo_out"
[ "$(PGPASSWORD=$pw "$bindir/psql" -X -tA -h 127.0.0.1 -p "$port" -U darv -d demo -c "SELECT count(*) FROM darv.murq_users" 2>&1)" -gt 4 ] ||
    fail "the printed DARV credentials do not open the demo data"
grep -q "^DEMO = " "$inst/tnsnames.ora" || fail "demo alias missing from $inst/tnsnames.ora"

expect_ok "stop" "$script" stop "$inst"
expect_refused "status after stop" "stopped" "$script" status "$inst"

[ "$failures" -eq 0 ] && echo "control script: all checks passed"
exit "$failures"
