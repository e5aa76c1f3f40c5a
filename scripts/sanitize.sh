#!/usr/bin/env bash
# Builds the native tree twice, under AddressSanitizer with
# UndefinedBehaviorSanitizer (build/asan) and under ThreadSanitizer
# (build/tsan), and runs the whole native test suite in each. Any sanitizer
# report stops the program that made it and fails the run. The host programs
# that the tests spawn link the sanitized library, so they are checked too.
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
zururedu_require $ZURUREDU_NATIVE_PACKAGES
mkdir -p "$ZURUREDU_ROOT/build"

# check_printf=0: the sanitizers' own printf parser refuses formats the C
# library accepts (the formatter's differential test feeds it malformed ones);
# the calls are still intercepted.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:check_printf=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:check_printf=0

run_sanitized() {  # run_sanitized NAME SANITIZERS
    echo "== native tree with -fsanitize=$2 (build/$1)"
    zururedu_build "$1" -DCMAKE_BUILD_TYPE=Debug "-DZURUREDU_SANITIZE=$2"
    (cd "$ZURUREDU_ROOT/build/$1" && ctest --output-on-failure)
}

run_sanitized asan address,undefined
run_sanitized tsan thread
