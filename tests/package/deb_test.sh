#!/usr/bin/env bash
# Checks a Debian package of zururedu: lintian reports no error; the control
# data holds the dependencies, the ldconfig trigger and the shlibs entry;
# dpkg installs it into a scratch root, where the installed tool, manual page
# and completion work and a host builds against the installed files
# (tests/install/check_installed.cmake), and lnav reads trace files and
# vesk.log with the formats installed in /etc/lnav. The package's default
# configuration: its trace directory set in the store, so that a traced start
# records no failure; a reinstall keeps the store; what remove leaves, and
# that purge leaves nothing behind.
#
# The machine's own system paths stay untouched: dpkg works on the scratch
# root with its own admin directory (--root), the maintainer scripts run
# without chroot (the scratch root has no shell) and honour DPKG_ROOT, the
# tool uses a store of its own, and a traced start runs in a mount namespace
# whose /var/log is the scratch root's. Dependencies are checked from the control
# data, since the scratch admin directory knows no other package.
#
# Usage: deb_test.sh PACKAGE.deb SOURCE_DIR WORK_DIR
set -euo pipefail
deb=$(realpath "$1")
source_dir=$(realpath "$2")
work=$3
fail() { echo "deb_test: $*" >&2; exit 1; }
expect() {  # expect WHAT EXPECTED ACTUAL: whole-text comparison
    [ "$2" = "$3" ] || fail "$1: expected
$2
got
$3"
}

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
root=$work/root
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
version=$(dpkg-deb -f "$deb" Version)
major=${version%%.*}

echo "-- lintian"
status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v "^running with root privileges" "$work/lintian.log" || true
[ "$status" = 0 ] || fail "lintian reports errors"

echo "-- control data"
dpkg-deb -e "$deb" "$work/control"
expect triggers "activate-noawait ldconfig" "$(cat "$work/control/triggers")"
expect shlibs "libzururedu $major zururedu (>= $version)" "$(cat "$work/control/shlibs")"
# What dpkg-shlibdeps finds for a C++ library and tool: the C library, the
# C++ runtime and the compiler's support library, each from some version on.
expect Depends "libc6 (>= V), libgcc-s1 (>= V), libstdc++6 (>= V)" \
    "$(dpkg-deb -f "$deb" Depends | sed -E 's/\(>= [^)]+\)/(>= V)/g')"
expect "store directory entry" "drwxr-xr-x root/root ./var/lib/kolvane/vesk/registry/" \
    "$(dpkg-deb -c "$deb" | awk '$6 == "./var/lib/kolvane/vesk/registry/" { print $1, $2, $6 }')"
expect Suggests lnav "$(dpkg-deb -f "$deb" Suggests)"
# The lnav formats, in lnav's system formats directory as conffiles, and
# nowhere else.
lnav_dir=/etc/lnav/formats/zururedu
lnav_files="zururedu_trace.json zururedu_vesk.json zururedu_vesk_header.sql"
expect conffiles "$(for f in $lnav_files; do echo "$lnav_dir/$f"; done)" "$(cat "$work/control/conffiles")"
expect "lnav entries" "drwxr-xr-x root/root ./etc/
drwxr-xr-x root/root ./etc/lnav/
drwxr-xr-x root/root ./etc/lnav/formats/
drwxr-xr-x root/root ./etc/lnav/formats/zururedu/
$(for f in $lnav_files; do echo "-rw-r--r-- root/root .$lnav_dir/$f"; done)" \
    "$(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/etc\// || $6 ~ /lnav/ { print $1, $2, $6 }')"
for f in $lnav_files; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ".$lnav_dir/$f" >"$work/$f"
    cmp -s "$work/$f" "$source_dir/packaging/lnav/$f" || fail "$lnav_dir/$f differs from packaging/lnav/$f"
done

echo "-- the copyright file"
# Debian's machine-readable form of LICENSE: the copyright line as the
# Copyright field, the text after it as the Expat licence's paragraph.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/zururedu/copyright >"$work/copyright"
license=$source_dir/LICENSE
expect "copyright fields" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zururedu

Files: *
Copyright: $(sed -n '3s/^Copyright (c) //p' "$license")
License: Expat" "$(head -6 "$work/copyright")"
expect "LICENSE's first lines" "MIT License

Copyright (c) 2026 The zururedu authors" "$(head -3 "$license")"
expect "licence lines not indented" "" "$(tail -n +7 "$work/copyright" | grep -v '^ ' || true)"
tail -n +7 "$work/copyright" | sed -e 's/^ \.$//' -e 's/^ //' >"$work/copyright.license"
tail -n +5 "$license" | cmp -s - "$work/copyright.license" || fail "the licence in the copyright file is not the text of LICENSE"

echo "-- dpkg --root $root"
# /var/log is there on every machine; the package makes its trace directory in it.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
: >"$root/var/lib/dpkg/status"
dpkg_root() {
    local force=(--force-script-chrootless)
    [ "$(id -u)" = 0 ] || force+=(--force-not-root)
    dpkg --root="$root" "${force[@]}" "$@"
}
dpkg_root --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
expect status "install ok installed" "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' zururedu)"
expect "store directory mode" 755 "$(stat -c %a "$root/var/lib/kolvane/vesk/registry")"

echo "-- the default configuration"
# The package makes its trace directory (shared by every user, sticky) and
# sets it as Trace Directory, and nothing else, in the root's store.
store=$root/var/lib/kolvane/vesk/registry
tool() { LD_LIBRARY_PATH=$root/$libdir QD_REGISTRY_DIR=${tool_store:-$store} "$root/usr/bin/zururedu" "$@"; }
trace_dir=/var/log/zururedu
if [ "$(id -u)" = 0 ]; then
    expect "trace directory" "1777 root root" "$(stat -c '%a %U %G' "$root$trace_dir")"
else
    expect "trace directory mode" 1777 "$(stat -c %a "$root$trace_dir")"
fi
settings_key='[HKEY_LOCAL_MACHINE\Software\Kolvane\Vesk\Quellarin\Diagnostics]'
expect "store after install" "Windows Registry Editor Version 5.00

$settings_key
\"Trace Directory\"=\"$trace_dir/\"" "$(cat "$store/machine.reg")"

# traced_start STORE: one trace call of the installed tool with STORE as a
# process of session 0 (no controlling terminal: one that records its set-up
# failures), in a mount namespace whose /var/log is the scratch root's.
traced_start() {
    local ns=(unshare --mount)
    [ "$(id -u)" = 0 ] || ns+=(--map-root-user)
    mkdir -p "$work/home"
    "${ns[@]}" sh -c 'mount --bind "$1/var/log" /var/log && exec setsid -w env HOME="$2" XDG_CONFIG_HOME="$2" \
        LD_LIBRARY_PATH="$1/$3" QD_REGISTRY_DIR="$4" "$1/usr/bin/zururedu" trace "package test" </dev/null' \
        sh "$root" "$work/home" "$libdir" "$1" >"$work/start.out" 2>&1 || true
}
listing() { (cd "$root" && find . -mindepth 1 -path ./var/lib/dpkg -prune -o -printf '%P\n' | sort); }
# With the level "none", a traced start makes no trace file and records nothing.
traced_start "$store"
expect "vesk.log after a traced start" "" "$(ls "$root/var/log/vesk.log" 2>/dev/null || true)"
expect "trace directory after a traced start" "" "$(ls -A "$root$trace_dir")"
# The same start without the package's Trace Directory does record its
# failure: what the test above would see if the package set no directory.
cp -r "$store" "$work/store-unset"
tool_store=$work/store-unset tool unset directory >/dev/null
traced_start "$work/store-unset"
grep -qF 'E     zururedu trace file registry entry Software\Kolvane\Vesk\Quellarin\Diagnostics\Trace Directory not set' \
    "$root/var/log/vesk.log" || fail "a start without Trace Directory recorded no failure in vesk.log"
# With a level, the start traces into the package's directory.
tool set level info >/dev/null
traced_start "$store"
trace_files=$(cd "$root$trace_dir" && ls)
expect "trace file" 1 "$(echo "$trace_files" | grep -c '^[0-9]\{8\}_[0-9]\{6\}\.[0-9]\{3\}_zururedu_[0-9]*_COMM\.TRC$')"

echo "-- reinstall: the configuration stays"
# An administrator's Trace Directory is kept, as is the directory itself.
tool set directory /srv/traces >/dev/null 2>&1
cp "$store/machine.reg" "$work/machine.reg.before"
dpkg_root --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i (again) failed"; }
cmp -s "$work/machine.reg.before" "$store/machine.reg" || fail "reinstall changed the store: $(cat "$store/machine.reg")"
expect "trace directory after reinstall" "$trace_files" "$(cd "$root$trace_dir" && ls)"

echo "-- the installed files"
cmake -DPREFIX="$root/usr" -DLIBDIR="lib/$multiarch" -DVERSION="$version" \
    -DSOURCE_DIR="$source_dir" -DC_COMPILER=cc -DWORK="$work/check" \
    -DTOOL_LIBRARY_PATH="$root/$libdir" -DSYSROOT="$root" -P "$source_dir/tests/install/check_installed.cmake"

page=$root/usr/share/man/man1/zururedu.1.gz
zcat "$page" | groff -ww -man -Tutf8 -z 2>"$work/groff.err"
expect "groff -ww warnings" "" "$(cat "$work/groff.err")"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
expect "man -l errors" "" "$(cat "$work/man.err")"
expect "man -l first line" "ZURUREDU(1)" "$(head -1 "$work/man.txt" | awk '{ print $1 }')"

if command -v lnav >/dev/null 2>&1; then
    echo "-- lnav with the formats of $root/etc/lnav"
    # A trace file and a vesk.log: one message each, the header of vesk.log
    # hidden. lnav's own configuration goes into the scratch directory.
    mkdir -p "$work/lnav-home" "$work/traces"
    printf '%s\n' '2026/26/12 05:35:30.900 [1234567,0000042]NETWORK-TRANSP - sent 5 bytes' \
        >"$work/traces/20261226_053530.900_host_1234567_COMM.TRC"
    printf '\xef\xbb\xbf%s\r\n' 'Date & Time                 Component       Process  Process Name    Computer Name   Type  Message' \
        >"$work/traces/vesk.log"
    printf '%s\r\n' '--------------------------- --------------- -------- --------------- --------------- ----- -------------------------------------------------------------------------' \
        '2026-12-26 05:35:31.000     Scheduler       7        vesk_service    host-1          W     queue almost full' \
        >>"$work/traces/vesk.log"
    HOME=$work/lnav-home XDG_CONFIG_HOME=$work/lnav-home/.config lnav -I "$root/etc/lnav" -n \
        -c ";SELECT printf('%s|%s|%s|%s', log_time, log_format, log_level, log_body) FROM all_logs" \
        -c ':write-raw-to -' "$work/traces/*.TRC" "$work/traces/vesk.log" >"$work/lnav.out" 2>"$work/lnav.err" || true
    expect "lnav errors" "" "$(cat "$work/lnav.err")"
    expect "lnav messages" "2026-12-26 05:35:30.900|zururedu_trace|info|sent 5 bytes
2026-12-26 05:35:31.000|zururedu_vesk|warning|queue almost full" "$(cat "$work/lnav.out")"
else
    echo "-- lnav is not installed: the installed formats are not tried (bash scripts/test.sh installs it)"
fi

echo "-- dpkg --remove"
# Remove keeps the configuration: the store, the trace directory with its
# files, vesk.log and the lnav formats (conffiles).
dpkg_root --remove zururedu >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --remove failed"; }
expect "left after remove" "etc
etc/lnav
etc/lnav/formats
etc/lnav/formats/zururedu
$(for f in $lnav_files; do echo "etc/lnav/formats/zururedu/$f"; done)
var
var/lib
var/lib/kolvane
var/lib/kolvane/vesk
var/lib/kolvane/vesk/registry
var/lib/kolvane/vesk/registry/machine.reg
var/lib/kolvane/vesk/registry/machine.reg.lock
var/log
var/log/vesk.log
var/log/zururedu
var/log/zururedu/$trace_files" "$(listing)"

echo "-- dpkg --purge"
# Purge removes what the package and the library made.
dpkg_root --purge zururedu >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
expect "left after purge" "var
var/lib
var/log" "$(listing)"
rm -rf "$work"
echo "-- $deb: passed"
