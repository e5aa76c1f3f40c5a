#!/usr/bin/env bash
# A store file that regedit exported (UTF-16LE with a byte order mark) and
# zururedu then wrote to imports back into a registry with every value as
# written: Wine's regedit imports the file and exports the key again, and
# the export must hold exactly the values expected, non-ASCII text included.
# Usage: regedit_round_trip_test.sh TOOL WORK_DIR
set -uo pipefail
tool=$(realpath "$1") work=$(realpath -m "$2")  # absolute: a relative store directory is ignored
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL: whole-text comparison
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3" >&2
        failures=$((failures + 1))
    fi
}
utf16() { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; }
text() { iconv -f UTF-16 -t UTF-8 "$1"; }
first_bytes() { head -c 2 "$1" | od -An -tx1 | tr -d ' \n'; }

mkdir -p "$work"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX/drive_c/windows" ] || wineboot -i </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
key='HKEY_LOCAL_MACHINE\Software\Kolvane\Vesk\Quellarin\Diagnostics'
regedit() { wine regedit "$@" </dev/null >/dev/null 2>&1; }
export_key() { rm -f "$1"; regedit /E "$(winepath -w "$1" 2>/dev/null)" "$key"; }

# A key in the registry, exported by regedit: the store file to start from.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n"Trace Level"="info"\r\n"Trace Modules"="NET"\r\n\r\n' \
    "$key" | utf16 >"$work/seed.reg"
regedit /S "$(winepath -w "$work/seed.reg" 2>/dev/null)"
rm -rf "$work/store"
mkdir -p "$work/store"
export_key "$work/store/machine.reg"
expect "regedit's export is UTF-16LE with a mark" "fffe" "$(first_bytes "$work/store/machine.reg")"

# zururedu writes one value into the export; regedit takes the file back.
QD_REGISTRY_DIR="$work/store" "$tool" set modules "NET, SQL,Café" >/dev/null
expect "the store stays UTF-16LE with its mark" "fffe" "$(first_bytes "$work/store/machine.reg")"
regedit /D "$key"
regedit /S "$(winepath -w "$work/store/machine.reg" 2>/dev/null)"
export_key "$work/again.reg"
expect "the key after the import" \
    "$(printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n"Trace Level"="info"\r\n"Trace Modules"="NET, SQL,Café"\r\n\r\n' "$key")" \
    "$(text "$work/again.reg")"

[ "$failures" -eq 0 ] && echo "regedit round trip: all checks passed"
exit "$((failures > 0))"
