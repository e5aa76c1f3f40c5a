#!/usr/bin/env bash
# Builds and runs every test: the native Linux tree and the Debian package,
# then the 32-bit Windows tree under Wine, in a 32-bit and in a 64-bit Wine
# prefix. Installs what is missing first.
# ZURUREDU_PLATFORMS=linux runs the Linux half only (no Wine, no i386).
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
zururedu_require_for_platforms
mkdir -p "$ZURUREDU_ROOT/build"

echo "== Linux x86-64"
# ZURUREDU_TESTS is set each time: the demo and the quick start configure the
# same trees without tests.
zururedu_build linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURUREDU_TESTS=ON
(cd "$ZURUREDU_ROOT/build/linux" && ctest --output-on-failure)

echo "== Debian package"
ZURUREDU_PLATFORMS=linux bash "$ZURUREDU_ROOT/scripts/package.sh"
bash "$ZURUREDU_ROOT/tests/package/deb_test.sh" "$ZURUREDU_ROOT"/build/packages/zururedu_*.deb \
    "$ZURUREDU_ROOT" "$ZURUREDU_ROOT/build/deb-test"

[ "$ZURUREDU_WINDOWS" = yes ] || exit 0

echo "== Windows (i686, under Wine)"
zururedu_build windows -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURUREDU_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$ZURUREDU_ROOT/cmake/mingw-w64-i686.cmake"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The suite runs twice: on a 32-bit Windows, and on a 64-bit one, where the
# 32-bit programs run under WoW64 and the registry has a second view. Each has
# a private prefix and one persistent server for its run.
ZURUREDU_WINE_PREFIXES="win32:wineprefix win64:wineprefix64"
zururedu_stop_wine_servers() {
    for entry in $ZURUREDU_WINE_PREFIXES; do
        WINEPREFIX="$ZURUREDU_ROOT/build/windows/${entry#*:}" wineserver -k >/dev/null 2>&1 || true
    done
}
trap zururedu_stop_wine_servers EXIT
for entry in $ZURUREDU_WINE_PREFIXES; do
    export WINEARCH=${entry%%:*} WINEPREFIX="$ZURUREDU_ROOT/build/windows/${entry#*:}"
    echo "== Windows suite in a $WINEARCH prefix"
    mkdir -p "$WINEPREFIX"
    wineserver -k >/dev/null 2>&1 || true  # a server left from an earlier run would refuse -p
    wineserver -p
    # Start Wine's own services now, with their output away from ctest's pipes
    # (a service holding a test's pipe open would keep ctest waiting).
    if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
        wineboot -i </dev/null >/dev/null 2>&1
    fi
    wine cmd /c exit </dev/null >/dev/null 2>&1
    (cd "$ZURUREDU_ROOT/build/windows" && ctest --output-on-failure)
    wineserver -k >/dev/null 2>&1 || true
done
