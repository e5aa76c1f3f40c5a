# Sourced by the Windows benchmarks: builds the Windows (i686) benchmark tree
# (build/windows-bench) and serves its private 32-bit Wine prefix with a
# persistent server that ends with the script.
# zururedu_wine_bench SCRATCH: sets $tree; SCRATCH starts empty and is
# removed at the end. Then `setting KEY NAME VALUE` writes the prefix's registry.
zururedu_wine_bench() {
    tree="$ZURUREDU_ROOT/build/windows-bench"
    zururedu_build windows-bench -DCMAKE_BUILD_TYPE=Release -DZURUREDU_BENCH=ON -DZURUREDU_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$ZURUREDU_ROOT/cmake/mingw-w64-i686.cmake"
    # A 32-bit prefix, as measured so far (with wine64 installed a new prefix would be 64-bit).
    export WINEARCH=win32 WINEPREFIX="$tree/wineprefix"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    bench_scratch=$1
    rm -rf "$bench_scratch"
    mkdir -p "$bench_scratch"
    wineserver -k >/dev/null 2>&1 || true  # a server left from an earlier run would refuse -p
    wineserver -p
    trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$bench_scratch"' EXIT
    if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
        wineboot -i </dev/null >/dev/null 2>&1
    fi
}

setting() { wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null; }
