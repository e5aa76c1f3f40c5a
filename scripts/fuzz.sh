#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build/fuzz) and runs each for a bounded time on
# a copy of its seed corpus. Any crash, leak or sanitizer report fails the run.
# ZURUREDU_FUZZ_SECONDS: seconds per target (default 60).
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
# libclang-rt-14-dev holds libFuzzer and the sanitizer runtimes of clang 14.
zururedu_require cmake make clang libclang-rt-14-dev
mkdir -p "$ZURUREDU_ROOT/build"
seconds=${ZURUREDU_FUZZ_SECONDS:-60}

# Coverage for the library's code, sanitizers everywhere; the fuzz targets
# add libFuzzer's main themselves.
dir="$ZURUREDU_ROOT/build/fuzz"
CC=clang CXX=clang++ cmake -S "$ZURUREDU_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZURUREDU_TESTS=OFF -DZURUREDU_FUZZ=ON -DZURUREDU_SANITIZE=fuzzer-no-link,address,undefined \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log" >&2; exit 1; }
cmake --build "$dir" -j "$(nproc)" --target zururedu_fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
bin="$ZURUREDU_ROOT/build/fuzz/bin"
work="$ZURUREDU_ROOT/build/fuzz/corpus"
failed=0
# Every target runs, each from its seeds: a target without them fails the run.
for program in "$bin"/*_fuzz; do
    target=$(basename "$program" _fuzz)
    corpus="$ZURUREDU_ROOT/tests/fuzz/corpus/$target/"
    if ! compgen -G "$corpus*" >/dev/null; then
        echo "FAILED: $target has no seeds in $corpus" >&2
        failed=1
        continue
    fi
    rm -rf "$work/$target" && mkdir -p "$work/$target"
    cp "$corpus"* "$work/$target/"
    echo "== $target: ${seconds}s on $(ls "$work/$target" | wc -l) seeds"
    # -error_exitcode: a finding; -timeout: one input that hangs is a finding too.
    if ! "$program" -max_total_time="$seconds" -timeout=10 -error_exitcode=77 \
            -artifact_prefix="$work/$target-" -print_final_stats=1 "$work/$target" \
            >"$work/$target.log" 2>&1; then
        tail -n 60 "$work/$target.log" >&2
        echo "FAILED: $target (log: $work/$target.log)" >&2
        failed=1
    else
        grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$work/$target.log" || true
        echo "corpus after the run: $(ls "$work/$target" | wc -l) inputs"
    fi
done
exit $failed
