#!/usr/bin/env bash
# Sets up what is missing, builds, starts one stand-in instance for the run and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"

# A short path: the server's unix socket lives in the instance folder.
inst=$(mktemp -d /tmp/tvs.XXXXXX)
chmod 755 "$inst"
cleanup() { "$top/standin/tavo-standin" stop "$inst" >/dev/null 2>&1 || true; rm -rf "$inst"; }
trap cleanup EXIT
"$top/standin/tavo-standin" init "$inst"
"$top/standin/tavo-standin" start "$inst"
"$top/standin/tavo-standin" template "$inst"
export TAVO_STANDIN_DIR="$inst"

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(( $(nproc) > 16 ? 16 : $(nproc) ))" "$@"
