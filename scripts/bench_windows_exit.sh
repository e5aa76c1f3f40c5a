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
zururedu_require $ZURUREDU_NATIVE_PACKAGES $ZURUREDU_WINDOWS_PACKAGES
mkdir -p "$ZURUREDU_ROOT/build"

tree="$ZURUREDU_ROOT/build/windows-bench"
zururedu_build windows-bench -DCMAKE_BUILD_TYPE=Release -DZURUREDU_BENCH=ON -DZURUREDU_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ZURUREDU_ROOT/cmake/mingw-w64-i686.cmake"

# A 32-bit prefix, as measured so far (with wine64 installed a new prefix would be 64-bit).
export WINEARCH=win32 WINEPREFIX="$tree/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
scratch="$tree/scratch"
rm -rf "$scratch"
mkdir -p "$scratch/trace" "$scratch/eventlog"
wineserver -k >/dev/null 2>&1 || true  # a server left from an earlier run would refuse -p
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
fi

# The settings, in the prefix's own registry: every line into a trace file of
# the scratch directory, a new file per process.
settings='HKLM\Software\Kolvane\Vesk\Quellarin\Diagnostics'
setting() { wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null; }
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
