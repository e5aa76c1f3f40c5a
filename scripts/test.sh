#!/usr/bin/env bash
# Builds and runs every test: the native Linux tree, the Debian package, and
# the 32-bit Windows tree under Wine, in 32-bit and in 64-bit Wine prefixes.
# Installs what is missing first.
# The three parts run side by side, each building its tree and then running
# its tests with `ctest -j` (tests/parallel.cmake); each part's output goes
# to build/<part>.log and is shown when the part ends.
# ZURUREDU_TEST_JOBS=N runs N tests at a time in each tree (the number of
# processors by default); ZURUREDU_TEST_JOBS=1 runs everything one thing
# after another, the parts too, with their output as it comes.
# ZURUREDU_PLATFORMS=linux runs the Linux parts only (no Wine, no i386).
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
zururedu_require_for_platforms
mkdir -p "$ZURUREDU_ROOT/build"

jobs=${ZURUREDU_TEST_JOBS:-$(nproc)}
case $jobs in
    '' | *[!0-9]* | 0)
        echo "ZURUREDU_TEST_JOBS is a number of tests at a time, 1 or more, not \"$jobs\"" >&2
        exit 2
        ;;
esac

# ZURUREDU_TESTS is set each time: the demo and the quick start configure the
# same trees without tests.
part_linux() {
    echo "== Linux x86-64"
    zururedu_build linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURUREDU_TESTS=ON
    (cd "$ZURUREDU_ROOT/build/linux" && ctest -j "$jobs" --output-on-failure)
}

part_package() {
    echo "== Debian package"
    ZURUREDU_PLATFORMS=linux bash "$ZURUREDU_ROOT/scripts/package.sh"
    bash "$ZURUREDU_ROOT/tests/package/deb_test.sh" "$ZURUREDU_ROOT"/build/packages/zururedu_*.deb \
        "$ZURUREDU_ROOT" "$ZURUREDU_ROOT/build/deb-test"
}

# The suite runs in 32-bit Windows prefixes, and in 64-bit ones, where the
# 32-bit programs run under WoW64 and the registry has a second view; ctest
# boots the prefixes and ends their servers (tests/parallel.cmake). Side by
# side with the other parts, the tests labelled "alone" are left for the
# end, when they run one per architecture.
part_windows() {
    echo "== Windows (i686, under Wine)"
    zururedu_build windows -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURUREDU_TESTS=ON \
        -DCMAKE_TOOLCHAIN_FILE="$ZURUREDU_ROOT/cmake/mingw-w64-i686.cmake"
    (cd "$ZURUREDU_ROOT/build/windows" && ctest -j "$jobs" --output-on-failure "${windows_selection[@]}")
}

parts=(linux package)
[ "$ZURUREDU_WINDOWS" = yes ] && parts+=(windows)

# Wine servers left by an interrupted run end with it.
stop_wine_servers() {
    local dir
    for dir in "$ZURUREDU_ROOT"/build/windows/wine/*/; do
        [ -d "$dir" ] && bash "$ZURUREDU_ROOT/cmake/wine-prefixes.sh" stop "$dir" || true
    done
}
[ "$ZURUREDU_WINDOWS" = yes ] && trap stop_wine_servers EXIT

windows_selection=()
if [ "$jobs" = 1 ]; then
    for part in "${parts[@]}"; do "part_$part"; done
    exit 0
fi

windows_selection=(-LE alone)
# Each part in a process group of its own, so that an interrupt ends all of it.
set -m
declare -A pid
end_parts() {
    local p
    for p in "${pid[@]}"; do kill -- "-$p" 2>/dev/null || true; done
    exit 130
}
trap end_parts INT TERM
for part in "${parts[@]}"; do
    "part_$part" >"$ZURUREDU_ROOT/build/$part.log" 2>&1 </dev/null &
    pid[$part]=$!
done
failed=()
for part in "${parts[@]}"; do
    status=0
    wait "${pid[$part]}" || status=$?
    cat "$ZURUREDU_ROOT/build/$part.log"
    [ "$status" = 0 ] || failed+=("$part")
done
if [ "$ZURUREDU_WINDOWS" = yes ]; then
    echo "== Windows: the tests that run alone"
    # A test of these that fails runs once more: their loss of finished items
    # under Wine is a known fault that comes now and then (docs/platform-windows.md);
    # one that fails twice fails the run.
    (cd "$ZURUREDU_ROOT/build/windows" && ctest -j 1 --output-on-failure --repeat until-pass:2 -L alone) ||
        failed+=(windows-alone)
fi
if [ "${#failed[@]}" != 0 ]; then
    echo "FAILED: ${failed[*]} (logs: build/<part>.log)" >&2
    exit 1
fi
echo "== passed: ${parts[*]}"
