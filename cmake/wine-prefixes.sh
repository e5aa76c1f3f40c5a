#!/usr/bin/env bash
# Wine prefixes of one architecture for the Windows tests, each with a
# persistent server of its own, so that tests in different prefixes share
# no registry, no named objects and no debugger channel.
#   wine-prefixes.sh start ARCH DIR NAME...  boots DIR/base once (WINEARCH=ARCH),
#       makes each DIR/NAME a fresh copy of it, and starts the server and
#       Wine's services of each copy
#   wine-prefixes.sh stop DIR [NAME...]      ends the servers of those copies (of all)
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's services outlive the command that starts them: their output goes
# away from the caller's pipes (ctest would wait for them to close).
quiet() { "$@" </dev/null >/dev/null 2>&1; }
# copy_prefix FROM TO: Wine's programs, libraries and tables, some 1,500
# files and most of a prefix's gigabyte, which Wine only reads, are hard
# links; every other file (the registry, .ini files) is a copy of its own.
copy_prefix() {
    local from=$1 to=$2 file
    cp -a -l "$from" "$to"
    find "$to" -type f ! -iregex '.*\.\(dll\|exe\|drv\|sys\|vxd\|ocx\|cpl\|acm\|tlb\|ds\|com\|ax\|nls\)' -print0 |
        while IFS= read -r -d '' file; do
            cp -p --remove-destination "$from/${file#"$to"/}" "$file"
        done
}
stop() {  # stop DIR NAME...
    local dir=$1 name
    shift
    for name in "$@"; do
        [ -d "$dir/$name/drive_c" ] && WINEPREFIX=$dir/$name quiet wineserver -k || true
    done
}

case ${1:-} in
start)
    arch=$2 dir=$3
    shift 3
    export WINEARCH=$arch
    mkdir -p "$dir"
    stop "$dir" "$@"  # a server left from an earlier run would refuse -p
    (
        flock 9  # one boot of base, and no copy of a base being booted
        if [ ! -d "$dir/base/drive_c/windows" ]; then
            rm -rf "$dir/base"
            WINEPREFIX=$dir/base quiet wineboot -i
            WINEPREFIX=$dir/base quiet wineserver -w  # the registry is saved when the server ends
        fi
        # A prefix holds no path of its own, so a copy is a prefix: copying
        # takes a fraction of a second where booting takes many.
        for name in "$@"; do
            rm -rf "${dir:?}/$name"
            copy_prefix "$dir/base" "$dir/$name"
        done
    ) 9>"$dir/.lock"
    pids=()
    for name in "$@"; do
        (
            export WINEPREFIX=$dir/$name
            quiet wineserver -p
            quiet wine cmd /c exit
        ) &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    ;;
stop)
    if [ $# -gt 2 ]; then
        stop "${@:2}"
    else
        names=()
        for prefix in "$2"/*/; do names+=("$(basename "$prefix")"); done
        stop "$2" "${names[@]}"
    fi
    ;;
*)
    echo "usage: wine-prefixes.sh start ARCH DIR NAME... | stop DIR [NAME...]" >&2
    exit 2
    ;;
esac
