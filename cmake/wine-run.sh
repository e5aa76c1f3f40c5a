#!/bin/sh
# Runs one Windows program under Wine in the build tree's private prefix.
# WINEPREFIX is set by scripts/test.sh; a direct call falls back to ./wineprefix.
: "${WINEPREFIX:=$PWD/wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
