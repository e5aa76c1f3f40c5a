#!/usr/bin/env bash
# Builds the Windows (i686) tree with the exit-time program and runs it under
# Wine in a private prefix: a process that returns from main while 8 threads
# trace into a file, against one whose threads do not trace, RUNS times each
# (10). Every trace file goes to a scratch directory, removed afterwards.
#   scripts/bench_windows_exit.sh [RUNS]
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
source "$ZURUREDU_ROOT/scripts/wine_bench.sh"
zururedu_require $ZURUREDU_NATIVE_PACKAGES $ZURUREDU_WINDOWS_PACKAGES
mkdir -p "$ZURUREDU_ROOT/build"

scratch="$ZURUREDU_ROOT/build/windows-bench/scratch"
zururedu_wine_bench "$scratch"
mkdir -p "$scratch/trace" "$scratch/eventlog"

# The settings, in the prefix's own registry: every line into a trace file of
# the scratch directory, a new file per process.
settings='HKLM\Software\Kolvane\Vesk\Quellarin\Diagnostics'
setting "$settings" "Trace with OutputDebugString" no
setting "$settings" "Trace Level" verbose
setting "$settings" "Trace Modules" all
setting "$settings" "Trace Append" no
setting "$settings" "Trace Buffer Length" 256
setting "$settings" "Trace Directory" "$(winepath -w "$scratch/trace")\\"
setting 'HKLM\SOFTWARE\Kolvane\Vesk\Event Log' EventLogDirectory "$(winepath -w "$scratch/eventlog")"

echo "== machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Hypervisor vendor):' || true
uname -sr
wine --version
echo "== exit time"
wine "$tree/bin/zururedu_exit_time.exe" "${1:-10}"
echo "trace files written: $(find "$scratch/trace" -type f | wc -l), $(du -sh "$scratch/trace" | cut -f1)"
