# Sourced: configures and builds one tree.
# zururedu_build NAME [cmake options...] [-- TARGET...]: everything, or only
# the targets after "--" (and what they need).
zururedu_build() {
    local name=$1
    shift
    local dir="$ZURUREDU_ROOT/build/$name" options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    cmake -S "$ZURUREDU_ROOT" -B "$dir" "${options[@]}" >"$dir.configure.log" 2>&1 || {
        cat "$dir.configure.log" >&2
        return 1
    }
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
