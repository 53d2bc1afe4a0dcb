#!/usr/bin/env bash
# Sets up what is missing, builds, starts the demo instance and runs tavo_sql on it.
set -euo pipefail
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
exec "$build/workbench/tavo_sql"
