# Sourced: configures and builds one tree. zururedu_build NAME [cmake options...]
zururedu_build() {
    local name=$1
    shift
    local dir="$ZURUREDU_ROOT/build/$name"
    cmake -S "$ZURUREDU_ROOT" -B "$dir" "$@" >"$dir.configure.log" 2>&1 || {
        cat "$dir.configure.log" >&2
        return 1
    }
    cmake --build "$dir" -j "$(nproc)"
}
