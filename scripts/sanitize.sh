#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer (clang) into a folder
# of its own, starts a stand-in instance of its own, runs every test suite under both
# sanitizers and stops the instance. Arguments go to ctest (e.g. -R test_oracle).
#
#   TAVO_SANITIZE_DIR    the build folder (default build-asan/ beside build/)
#   TAVO_SANITIZE_JOBS   compile and test jobs (default: from the cores and the free memory)
#
# The server module tavo_ora runs inside PostgreSQL, which has no sanitizer runtime: it is
# built plain in the folder's server-module/ and stands in place of the sanitized one, so
# the instance and the suites that run its SQL load a module the server can load.
# Leaks are looked for in every suite. A failing suite's first sanitizer report (or its first
# failed test) is printed at the end; the whole output is in the folder's sanitize-logs/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_SANITIZE_DIR:-$top/build-asan}
module=$build/server-module

# A sanitized compile or suite takes up to about 1.5 GB: no more jobs than memory allows.
source "$top/scripts/jobs.sh"
job_count 1536
jobs=${TAVO_SANITIZE_JOBS:-$jobs}
(( jobs > 16 )) && jobs=16
(( jobs < 1 )) && jobs=1
echo "sanitize: $jobs jobs ($cores cores, $free_mb MB free)"

bash "$top/scripts/setup.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
san="-fsanitize=address,undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVO_BUILD_BENCHMARKS=OFF "${launcher[@]}" \
    "-DCMAKE_C_FLAGS=$san" "-DCMAKE_CXX_FLAGS=$san" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --parallel "$jobs"
cmake -S "$top" -B "$module" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_BUILD_TESTS=OFF \
    -DTAVO_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$module" --parallel "$jobs" --target tavo_ora
cp "$module/standin/extension/tavo_ora.so" "$build/standin/extension/tavo_ora.so"

# A short path: the server's unix socket lives in the instance folder.
inst=$(mktemp -d /tmp/tvsan.XXXXXX)
chmod 755 "$inst"
cleanup() { "$top/standin/tavo-standin" stop "$inst" >/dev/null 2>&1 || true; rm -rf "$inst"; }
trap cleanup EXIT
# Also for the install program that fills the template, which is sanitized too.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TAVO_BUILD_DIR=$build
"$top/standin/tavo-standin" init "$inst"
"$top/standin/tavo-standin" start "$inst"
"$top/standin/tavo-standin" template "$inst"
export TAVO_STANDIN_DIR=$inst
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC

cd "$build"
logs=$build/sanitize-logs
rm -rf "$logs"
mkdir -p "$logs"
rc=0
ctest --timeout 600 -j "$jobs" "$@" >"$logs/ctest.out" || rc=1
cp Testing/Temporary/LastTest.log "$logs/ctest.log" 2>/dev/null || true

# The first report of each failing suite: a sanitizer's, else the first failed test.
first_report() { # LOG TEST
    awk -v t="$2" '
        $0 ~ "^[0-9]+/[0-9]+ Test: " t "$" { inside = 1; next }
        inside && /^[0-9]+\/[0-9]+ Test: / { exit }
        inside && !shown && /(ERROR: (Address|Leak)Sanitizer|runtime error:)/ { shown = 1 }
        inside && shown { print; if (/^SUMMARY: /) exit; next }
        inside && /\[  FAILED  \]/ && !failed { failed = $0 }
        END { if (!shown && failed) print failed }
    ' "$1"
}
{ grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Failed|Timeout|Exception|Not Run)' "$logs/ctest.out" || true; } |
    sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*/\1/' | while read -r t; do
    echo "==== $t"
    first_report "$logs/ctest.log" "$t" | head -n 60
done
grep -E 'tests passed, [0-9]+ tests failed out of' "$logs/ctest.out" || echo "no tests run"
exit $rc
