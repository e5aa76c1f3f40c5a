#!/usr/bin/env bash
# Builds the Release benchmark tree and runs the benchmark programs: the
# library against spdlog, glog, snprintf with fwrite and a bare fwrite, every
# contender writing into one scratch directory on the build tree's file
# system; then the module filter alone.
# Arguments go to both programs (Google Benchmark flags, e.g.
# --benchmark_filter=line).
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
zururedu_require libbenchmark-dev libspdlog-dev libgoogle-glog-dev $ZURUREDU_NATIVE_PACKAGES
mkdir -p "$ZURUREDU_ROOT/build"

zururedu_build bench -DCMAKE_BUILD_TYPE=Release -DZURUREDU_BENCH=ON -DZURUREDU_TESTS=OFF

scratch="$ZURUREDU_ROOT/build/bench/scratch"
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT

echo "== machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Hypervisor vendor):' || true
uname -sr
df -T "$ZURUREDU_ROOT/build" | tail -n 1
echo "== benchmarks"
"$ZURUREDU_ROOT/build/bench/bin/zururedu_bench" "$@" "$scratch"
echo "== module filter"
"$ZURUREDU_ROOT/build/bench/bin/zururedu_filter_bench" "$@"
