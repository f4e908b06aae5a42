#!/bin/sh
# Builds the programs and the benchmarks, then prints the benchmark report.
# BUILD_DIR chooses the build tree (default: build-bench); arguments go to qav_bench
# (for example --benchmark_filter=Render). QAV_BENCH_DUMP=DIR also writes the bytes of
# every transition and latency key, ours and the ncurses drawer's, into DIR. QAV_BENCH_BEFORE=DIR
# measures the QAVLUBES and QAVWORDS in DIR (another build's) beside these, key for key.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
generator=
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator="-G Ninja"
fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" $generator -DQAV_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target qav_bench >/dev/null
exec "$build/bench/qav_bench" "$@"
