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

job_mb=1536
free_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
# Inside a container the cgroup's limit may be lower than what the machine has free.
if [ -r /sys/fs/cgroup/memory.max ] && [ -r /sys/fs/cgroup/memory.current ]; then
    limit=$(cat /sys/fs/cgroup/memory.max)
    if [ "$limit" != max ]; then
        cg_free_kb=$(( (limit - $(cat /sys/fs/cgroup/memory.current)) / 1024 ))
        [ "$cg_free_kb" -lt "$free_kb" ] && free_kb=$cg_free_kb
    fi
fi
jobs=$(( free_kb / 1024 / job_mb ))
cores=$(nproc)
[ "$jobs" -gt "$cores" ] && jobs=$cores
cap=${CMAKE_BUILD_PARALLEL_LEVEL:-}
[[ "$cap" =~ ^[1-9][0-9]*$ ]] && [ "$jobs" -gt "$cap" ] && jobs=$cap
[ "$jobs" -lt 1 ] && jobs=1
echo "Building with $jobs compile jobs ($cores cores, $(( free_kb / 1024 )) MB free)"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
