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
exec "$build/workbench/tavo_sql"
