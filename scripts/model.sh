#!/usr/bin/env bash
# Checks the Promela models of the trace file sink with SPIN
# (tests/model/README.md): the sink's protocol must verify, and so must the
# recovery after a death of the process at any step; each other form of one
# of their rules that the model can switch to must fail, and the chunk
# design before it must show its two faults while their controls verify.
# pan is built and run in build/model. One line per check; the run fails
# when a check does not end as expected.
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ZURUREDU_ROOT"
source scripts/prerequisites.sh
zururedu_require spin gcc

work=build/model
rm -rf "$work"
mkdir -p "$work"
failed=0

# check NAME EXPECT MODEL WHAT [SPIN_FLAG...]: EXPECT is "verifies" (the
# whole state space searched, no error) or "fails" (an assertion violated).
check() {
    local name=$1 expect=$2 model=$3 what=$4
    shift 4
    local dir=$work/$name
    local pan_flags=(-m200000 -w25)
    # the chunk design's model cuts long runs, which leaves writers blocked
    [ "$model" != chunk_sink.pml ] || pan_flags+=(-E)
    mkdir -p "$dir"
    cp "tests/model/$model" "$dir/"
    if ! (cd "$dir" && spin "$@" -a "$model" >spin.log 2>&1 &&
            gcc -O2 -DSAFETY -DNOFAIR -DCOLLAPSE -o pan pan.c >gcc.log 2>&1); then
        echo "FAILED  $name: pan does not build"
        cat "$dir/spin.log" "$dir/gcc.log" >&2
        failed=1
        return
    fi
    (cd "$dir" && ./pan "${pan_flags[@]}" >pan.log 2>&1) || true
    local log=$dir/pan.log errors states seconds detail result=FAILED
    errors=$(sed -n 's/.*errors: \([0-9][0-9]*\).*/\1/p' "$log")
    states=$(sed -n 's/^ *\([0-9][0-9.e+]*\) states, stored.*/\1/p' "$log")
    seconds=$(sed -n 's/^pan: elapsed time \([0-9.e+-]*\) seconds.*/\1/p' "$log" | head -n 1)
    if [ "$expect" = verifies ]; then
        detail="errors: ${errors:-?}"
        if [ "$errors" = 0 ] && ! grep -qE 'max search depth too small|out of memory|Search not completed' "$log"; then
            result=ok
        fi
    else
        detail=$(grep -m 1 -o 'assertion violated.*' "$log" || echo "no assertion violated")
        if grep -q 'assertion violated' "$log"; then result=ok; fi
    fi
    printf '%-6s %s, %s (%s): %s; %s states, %s s\n' "$result" "$model" "$what" "$expect" \
        "$detail" "${states:-?}" "${seconds:-?}"
    if [ "$result" != ok ]; then
        echo "       log: $dir/pan.log; a trail replays with: (cd $dir && spin -t -p $* $model)"
        tail -n 30 "$log" >&2
        failed=1
    fi
}

check sink verifies sink.pml "the protocol, pieces crossing blocks"
check sink-flush verifies sink.pml "the protocol with a Flush after a piece" -DWITH_FLUSH
check sink-first-flush verifies sink.pml "the protocol with a Flush before a piece" -DWITH_FIRST_FLUSH
check sink-flush-lock fails sink.pml "a Flush on a full block only takes the lock" \
    -DWITH_FLUSH -DFLUSH_ONLY_TAKES_LOCK
check sink-flush-wait-lock fails sink.pml "a Flush on a full block waits for the generation, then takes the lock" \
    -DFLUSH_WAITS_THEN_TAKES_LOCK -DW0=1,2 -DW1=3,5 -DW2=4,FLUSH
check sink-flush-exact fails sink.pml "a Flush skips a block filled exactly" \
    -DWITH_FIRST_FLUSH -DFLUSH_SKIPS_EXACT_FILL
check sink-place-over-copy fails sink.pml "a crosser places its piece over an abandoned copy" \
    -DWITH_FLUSH -DCROSSER_PLACES_OVER_ABANDONED
check sink-absent-sealer fails sink.pml "Stop leaves a full block to its sealer" \
    -DWITH_FLUSH -DSTOP_TRUSTS_SEALER
check sink-death verifies sink.pml "a death at any step, then its recovery" -DWITH_DEATH
check sink-death-flush verifies sink.pml "the same with a Flush after a piece" -DWITH_DEATH -DWITH_FLUSH
check sink-death-first-flush verifies sink.pml "the same with a Flush before a piece" -DWITH_DEATH -DWITH_FIRST_FLUSH
check sink-death-walk-packed fails sink.pml "the recovery walks the open block when PACKED" \
    -DWITH_DEATH -DRECOVERY_WALKS_PACKED
check sink-death-cut-write fails sink.pml "the recovery keeps a write cut short" \
    -DWITH_DEATH -DRECOVERY_KEEPS_CUT_WRITE
check sink-death-replan fails sink.pml "a second recovery plans again" \
    -DWITH_DEATH -DRECOVERY_RERUN_REPLANS
check sink-death-cleared-late fails sink.pml "CLEARED is noted after the reopen" \
    -DWITH_DEATH -DCLEARED_AFTER_REOPEN
check sink-death-crosser-word fails sink.pml "a stopped crosser writes its piece with its word still set" \
    -DWITH_DEATH -DSTOPPED_CROSSER_KEEPS_WORD
check chunk-mark fails chunk_sink.pml "a stale copier clears a busy mark" -DFAULT_MARK
check chunk-mark-count verifies chunk_sink.pml "the same with a counting mark" -DFAULT_MARK -DBUSY_COUNT
check chunk-stop fails chunk_sink.pml "Stop's lock wait times out" -DFAULT_STOP
check chunk-stop-wait verifies chunk_sink.pml "the same with Stop waiting for the lock" -DFAULT_STOP -DLOCK_WAITS
exit $failed
