#!/bin/sh
# Runs one Windows program under Wine in the build tree's private prefix.
# WINEPREFIX (and WINEARCH) are set by scripts/test.sh; a direct call falls
# back to the 32-bit prefix ./wineprefix.
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$PWD/wineprefix
    : "${WINEARCH:=win32}"  # a new prefix would be 64-bit where wine64 is installed
    export WINEARCH
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
