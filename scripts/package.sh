#!/usr/bin/env bash
# Builds the release packages into build/packages: the Debian package from a
# Linux tree with the prefix /usr (build/package-linux), and the ZIP archive
# for Windows from a cross-built tree (build/package-windows). Installs what
# is missing first. ZURUREDU_PLATFORMS=linux builds the Debian package only.
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
zururedu_require_for_platforms
out=$ZURUREDU_ROOT/build/packages
mkdir -p "$out"

package() {  # package TREE GENERATOR PATTERN [cmake options...]
    local tree=$1 generator=$2 pattern=$3
    shift 3
    zururedu_build "$tree" -DCMAKE_BUILD_TYPE=Release -DZURUREDU_TESTS=OFF "$@" >/dev/null
    rm -rf "$ZURUREDU_ROOT/build/$tree/cpack" "$out"/$pattern
    local log=$ZURUREDU_ROOT/build/$tree.cpack.log
    (cd "$ZURUREDU_ROOT/build/$tree" && cpack -G "$generator" -B "$PWD/cpack") >"$log" 2>&1 || {
        cat "$log" >&2
        return 1
    }
    cp "$ZURUREDU_ROOT/build/$tree/cpack"/$pattern "$out/"
    ls "$out"/$pattern
}

package package-linux DEB 'zururedu_*.deb' -DCMAKE_INSTALL_PREFIX=/usr
if [ "$ZURUREDU_WINDOWS" = yes ]; then
    package package-windows ZIP 'zururedu-*-win32.zip' \
        -DCMAKE_TOOLCHAIN_FILE="$ZURUREDU_ROOT/cmake/mingw-w64-i686.cmake"
fi
