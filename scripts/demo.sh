#!/usr/bin/env bash
# Builds the library and runs the demo host twice on a private registry:
# once into a trace file, once to the debugger channel (standard error).
set -euo pipefail
ZURUREDU_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZURUREDU_ROOT/scripts/prerequisites.sh"
source "$ZURUREDU_ROOT/scripts/build.sh"
zururedu_require $ZURUREDU_NATIVE_PACKAGES
mkdir -p "$ZURUREDU_ROOT/build"
# Only the demo host and the library it loads.
zururedu_build linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURUREDU_TESTS=OFF -- zururedu_demo >/dev/null

demo_dir="$ZURUREDU_ROOT/build/demo"
rm -rf "$demo_dir"
mkdir -p "$demo_dir/registry" "$demo_dir/install"
export QD_REGISTRY_DIR="$demo_dir/registry"
write_settings() {  # the trace settings and installation data of the demo
    cat >"$QD_REGISTRY_DIR/machine.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client]
"InstallData"="$demo_dir/install"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Event Log]
"EventLogDirectory"="$demo_dir/eventlog"

[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]
"Trace Level"="verbose"
"Trace with OutputDebugString"="$1"
"Trace Buffer Length"="64"
REG
}
mkdir -p "$demo_dir/install/logs"
demo="$ZURUREDU_ROOT/build/linux/bin/zururedu_demo"

echo "== 1. trace file (registry: $QD_REGISTRY_DIR/machine.reg)"
write_settings no
"$demo"
for f in "$demo_dir"/install/logs/*.TRC; do
    echo "-- $f"
    cat "$f"
done
echo
echo "== settings after the run (missing values were written back):"
cat "$QD_REGISTRY_DIR/machine.reg"

echo
echo "== 2. debugger channel: \"Trace with OutputDebugString\"=\"yes\""
write_settings yes
"$demo"

echo
echo "== 3. a set-up failure: no trace directory and no installation data,"
echo "   in a process without a controlling terminal (session 0)"
cat >"$QD_REGISTRY_DIR/machine.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Event Log]
"EventLogDirectory"="$demo_dir/eventlog"

[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]
"Trace Level"="verbose"
REG
setsid -w "$demo" </dev/null
echo "-- $demo_dir/eventlog/vesk.log"
cat "$demo_dir/eventlog/vesk.log"
