#!/usr/bin/env bash
# Configures the tree into build/ (or $TAVO_BUILD_DIR) and builds the targets given
# (every target when none is given).
#
# Each compile job of this tree can take about 1.5 GB, so the build runs as many jobs as
# the cores and the memory free now allow (at least one); CMAKE_BUILD_PARALLEL_LEVEL, when
# set, lowers that further.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$top/build}

source "$top/scripts/jobs.sh"
job_count 1536 "${CMAKE_BUILD_PARALLEL_LEVEL:-}"
echo "Building with $jobs compile jobs ($cores cores, $free_mb MB free)"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
