#!/usr/bin/env bash
# Sets up what is missing, builds what the demo runs, starts the demo instance and runs
# tavo_sql on it (or TAVO_MON or TAVO_RFS, named as the argument).
set -euo pipefail
program=${1:-tavo_sql}
case "$program" in
tavo_sql | TAVO_MON | TAVO_RFS) ;;
*) echo "usage: $0 [tavo_sql|TAVO_MON|TAVO_RFS]" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
# The three programs, the server module, tkprof (with its explain module), TAVO_MON's
# install script with its installer, and TAVO_RFS's group file templates; no tests.
bash "$top/scripts/build.sh" tavo_sql TAVO_MON TAVO_RFS tavo_ora tkprof tkprof_explain \
    tavo_install_script tavo_install rfs_predloge_datoteke
inst=${TAVO_DEMO_DIR:-/tmp/tavo-demo}
export TNS_ADMIN=${TNS_ADMIN:-$inst}
"$top/standin/tavo-standin" demo "$inst"

# Each program's first log-on proposes the DEMO alias and user DARV: tavo_sql keeps its
# settings in the demo's windows/ folder, TAVO_MON and TAVO_RFS theirs in its program/
# folder. Keys already there are left as the user set them.
export TAVO_WINDIR=${TAVO_WINDIR:-$inst/windows}
mkdir -p "$TAVO_WINDIR"
[ "$program" = tavo_sql ] || { export TAVO_PROGDIR=${TAVO_PROGDIR:-$inst/program}; mkdir -p "$TAVO_PROGDIR"; }
seed_ini() { # FILE SECTION KEY=VALUE...: adds the keys the section lacks (lines end in CR LF)
    local file=$1 section=$2
    shift 2
    touch "$file"
    SECTION=$section KEYS=$(printf '%s\n' "$@") awk '
        BEGIN { RS = "\r?\n"; sec = toupper(ENVIRON["SECTION"]); n = split(ENVIRON["KEYS"], kv, "\n") }
        function add(  i, k) {
            for (i = 1; i <= n; i++) { k = toupper(substr(kv[i], 1, index(kv[i], "=") - 1)); if (!(k in have)) printf "%s\r\n", kv[i] }
        }
        { lines[NR] = $0 }
        /^\[/ { cur = toupper(substr($0, 2, index($0, "]") - 2)); if (cur == sec) { found = 1; at = NR } }
        cur == sec && index($0, "=") { k = toupper(substr($0, 1, index($0, "=") - 1)); gsub(/^[ \t]+|[ \t]+$/, "", k); have[k] = 1 }
        END {
            for (i = 1; i <= NR; i++) { printf "%s\r\n", lines[i]; if (i == at) add() }
            if (!found) { printf "[%s]\r\n", ENVIRON["SECTION"]; add() }
        }' "$file" >"$file.new"
    mv "$file.new" "$file"
}
case "$program" in
tavo_sql)
    seed_ini "$TAVO_WINDIR/MONITOR.INI" PL/SQL CURR_USER=DARV CURR_SERVER=DEMO
    exec "$build/workbench/tavo_sql" ;;
TAVO_MON)
    seed_ini "$TAVO_PROGDIR/MONITOR.INI" MONITOR CURR_USER=DARV CURR_SERVER=DEMO
    # TAVO_MON's installation reads VLKEXE33.SQL from the current folder, where the build
    # puts it beside the program.
    cd "$build/monitor"
    exec "$build/monitor/TAVO_MON" ;;
TAVO_RFS)
    # The exchange files and the run logs go into the demo's rfs/ folder, which starts with
    # the templates of the group exchange files that a groups export fills.
    mkdir -p "$inst/rfs/log"
    for f in "$build/refresh/predloge/"*; do
        [ -e "$inst/rfs/${f##*/}" ] || cp "$f" "$inst/rfs/"
    done
    seed_ini "$TAVO_PROGDIR/MONITOR.INI" RFS CURR_USER=DARV CURR_SERVER=DEMO \
        "CURR_SAVE_DIR=$inst/rfs/" "CURR_DIR_LOG=$inst/rfs/log/"
    cd "$TAVO_PROGDIR"
    exec "$build/refresh/TAVO_RFS" ;;
esac
