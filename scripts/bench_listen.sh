#!/usr/bin/env bash
# What a host pays a line when its lines go to the debugger channel and
# zururedu listen prints them. Builds the Windows (i686) tree with the
# listener host and runs, under Wine in a private prefix, LINES trace lines
# (10,000) with no listener, with the protocol's floor (a listener that only
# takes each text), then with zururedu listen printing to a terminal (a pty
# of script(1)), to a terminal with --time, to a pipe, to a pipe with --grep
# and to a file; ROUNDS rounds (3), medians. The output and the scratch directory are removed
# afterwards.
#   scripts/bench_listen.sh [LINES [ROUNDS]]   (10,000 lines, 3 rounds)
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
source "$ZURUREDU_ROOT/scripts/wine_bench.sh"
zururedu_require $ZURUREDU_NATIVE_PACKAGES $ZURUREDU_WINDOWS_PACKAGES
mkdir -p "$ZURUREDU_ROOT/build"

scratch="$ZURUREDU_ROOT/build/windows-bench/listen-scratch"
zururedu_wine_bench "$scratch"
mkdir -p "$scratch/eventlog"

# The settings, in the prefix's own registry: every line to the debugger channel.
settings='HKLM\Software\Kolvane\Vesk\Quellarin\Diagnostics'
setting "$settings" "Trace with OutputDebugString" yes
setting "$settings" "Trace Level" verbose
setting "$settings" "Trace Modules" all
setting 'HKLM\SOFTWARE\Kolvane\Vesk\Event Log' EventLogDirectory "$(winepath -w "$scratch/eventlog")"

lines=${1:-10000}
rounds=${2:-3}
texts=$((lines + 2))  # the banner, the untimed line, the timed lines
tool="$tree/bin/zururedu.exe"
host="$tree/bin/zururedu_listen_host.exe"
floor="$tree/bin/zururedu_listen_floor.exe"
limit=600             # seconds a listener may take to print everything
results="$scratch/results"

# What a terminal shows, without the console's escape sequences and without
# blanks (Wine's console draws a blank as a cursor move): the same for a file.
shown() { sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$@" | tr -d ' \r'; }

# The host's milliseconds a line, from its one line of output.
per_line() { tr -d '\r' | sed -E 's/.*, ([0-9.]+) ms a line$/\1/'; }

# Runs the host while the listener started by the command in "$@" (its
# output in $scratch/out, its standard error in $scratch/err or the pty)
# listens; records the host's milliseconds a line and the texts the listener
# said it dropped.
measure() {
    local kind=$1
    shift
    rm -f "$scratch/out" "$scratch/err"
    touch "$scratch/out" "$scratch/err"
    "$@" &
    local listener=$!
    until shown "$scratch/err" "$scratch/out" | grep -q "listening"; do
        kill -0 "$listener" 2>/dev/null || { echo "$kind: the listener ended before it listened" >&2; return 1; }
        sleep 0.1
    done
    local ms
    ms=$(wine "$host" "$lines" | per_line)
    wait "$listener" || { echo "$kind: the listener did not take every text within $limit s" >&2; return 1; }
    local dropped
    dropped=$(shown "$scratch/out" | { grep -ao '[0-9]*texts\?droppedhere' || true; } |
        awk '{ n += $1 } END { print n + 0 }')
    echo "$kind|$ms|$dropped" >>"$results"
}

listen() { timeout "$limit" wine "$tool" listen "$@"; }
# script(1) gives the listener a pty as its terminal and copies what it
# shows to $scratch/out.
terminal() { timeout "$limit" script -qfec "wine '$tool' listen $*" "$scratch/out" </dev/null >/dev/null; }
piped() { listen "$@" 2>"$scratch/err" | cat >"$scratch/out"; }
to_file() { listen --output "$(winepath -w "$scratch/out")" "$@" >/dev/null 2>"$scratch/err"; }
at_floor() { timeout "$limit" wine "$floor" "$texts" >"$scratch/out" 2>"$scratch/err"; }
none() { echo "no listener|$(wine "$host" "$lines" | per_line)|0" >>"$results"; }

echo "== machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Hypervisor vendor):' || true
uname -sr
wine --version
uptime
echo "== a host's $lines lines to the debugger channel, $rounds rounds"
set -o pipefail
for ((round = 1; round <= rounds; ++round)); do
    none
    measure "protocol floor" at_floor
    measure "terminal" terminal --count "$texts"
    measure "terminal --time" terminal --time --count "$texts"
    measure "pipe" piped --count "$texts"
    measure "pipe --grep" piped --grep sent --count $((texts - 1))  # every line but the banner
    measure "file --output" to_file --count "$texts"
done
echo "ms a line: median, min, max over the rounds; texts the listener dropped in all rounds"
printf '%-18s %8s %8s %8s %8s\n' kind median min max dropped
cut -d'|' -f1 "$results" | awk '!seen[$0]++' | while read -r kind; do
    values=$(awk -F'|' -v kind="$kind" '$1 == kind { print $2 }' "$results" | sort -n)
    n=$(echo "$values" | wc -l)
    median=$(echo "$values" | awk -v n="$n" '{ v[NR] = $1 } END { print n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }')
    dropped=$(awk -F'|' -v kind="$kind" '$1 == kind { n += $3 } END { print n + 0 }' "$results")
    printf '%-18s %8.3f %8.3f %8.3f %8d\n' "$kind" "$median" "$(echo "$values" | head -n 1)" \
        "$(echo "$values" | tail -n 1)" "$dropped"
done
