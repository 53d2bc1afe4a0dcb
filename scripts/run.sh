#!/usr/bin/env bash
# Sets up what is missing, builds, starts the demo instance and runs tavo_sql on it
# (or TAVO_MON, with the argument TAVO_MON).
set -euo pipefail
program=${1:-tavo_sql}
case "$program" in
tavo_sql | TAVO_MON) ;;
*) echo "usage: $0 [tavo_sql|TAVO_MON]" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
inst=${TAVO_DEMO_DIR:-/tmp/tavo-demo}
export TNS_ADMIN=${TNS_ADMIN:-$inst}
"$top/standin/tavo-standin" demo "$inst"
# tavo_sql keeps its settings in the demo's own folder, where the first run
# proposes the DEMO alias and user DARV.
export TAVO_WINDIR=${TAVO_WINDIR:-$inst/windows}
mkdir -p "$TAVO_WINDIR"
[ -f "$TAVO_WINDIR/MONITOR.INI" ] || printf '[PL/SQL]\r\nCURR_USER=DARV\r\nCURR_SERVER=DEMO\r\n' >"$TAVO_WINDIR/MONITOR.INI"
if [ "$program" = TAVO_MON ]; then
    # TAVO_MON's installation reads VLKEXE33.SQL from the current folder, where the build
    # puts it beside the program.
    cd "$build/monitor"
    exec "$build/monitor/TAVO_MON"
fi
exec "$build/workbench/tavo_sql"
