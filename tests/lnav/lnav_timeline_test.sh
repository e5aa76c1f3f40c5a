#!/usr/bin/env bash
# The lnav formats of packaging/lnav read a trace directory as one timeline:
# three hosts take turns through the library (two trace into files, a third
# in session 0 without a trace directory writes an event into vesk.log
# there), and lnav, headless, must give every field of every line, the lines
# of both files and the event merged in the order they were made, and a dump
# as one message. Hand-written files then cover what the library cannot be
# made to write here: 7-digit ids, a fixed year/day/month date, CR LF lines,
# the W and I types and overflowing vesk.log columns; a buffer file and the
# header of vesk.log must not become messages.
#
# Everything lives in WORK_DIR: HOME (lnav's configuration, where the formats
# are installed with lnav -i), the registry stores and the trace directory.
# Exits with 77 (skipped) when lnav is not installed.
# Usage: lnav_timeline_test.sh TOOL HOST FORMATS_DIR WORK_DIR
set -uo pipefail
if ! command -v lnav >/dev/null 2>&1; then
    echo "lnav_timeline_test: skipped: lnav is not installed (apt-get install lnav; bash scripts/test.sh installs it)"
    exit 77
fi
tool=$(realpath "$1") host=$(realpath "$2") formats=$(realpath "$3") work=$(realpath -m "$4")
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL: whole-text comparison
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected:\n%s\n  got:\n%s\n' "$1" "$2" "$3" >&2
        failures=$((failures + 1))
    fi
}
fatal() { echo "lnav_timeline_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home" "$work/trace" "$work/fixtures"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
unset QD_REGISTRY_DIR
echo "-- $(lnav -V)"
lnav -i "$formats/zururedu_trace.json" "$formats/zururedu_vesk.json" "$formats/zururedu_vesk_header.sql" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fatal "lnav -i failed"; }

# query SQL FILE...: the rows of the query, one string each, through lnav
# without a terminal; anything lnav says on standard error is a failure.
query() {
    local sql=$1
    shift
    lnav -n -c ";$sql" -c ':write-raw-to -' "$@" 2>"$work/lnav.err"
    [ -s "$work/lnav.err" ] && { echo "lnav reports:" >&2; cat "$work/lnav.err" >&2; failures=$((failures + 1)); }
    return 0
}
# SQL: a value as quote() writes it (strings in quotes, numbers bare, NULL),
# with CR, LF and tab shown as \r, \n and \t.
shown() { echo "replace(replace(replace(quote($1), char(13), '\\r'), char(10), '\\n'), char(9), '\\t')"; }
# The fields of a trace row and of a vesk.log row, after the time.
TRACE_FIELDS="printf('%s|%s|%s|%s|%s|%s|%s|%s|%s|%s', log_level, quote(log_format_regex), quote(pid),
    quote(tid), quote(module), quote(banner_process), quote(banner_level), quote(banner_buflen),
    quote(banner_file), $(shown log_body))"
VESK_FIELDS="printf('%s|%s|%s|%s|%s|%s|%s', log_level, quote(component), quote(pid), quote(process_name),
    quote(computer_name), quote(type), $(shown log_body))"

# -- The library's files ------------------------------------------------------
# Hosts A and B trace into the trace directory; host C reads a store without
# one, so its first call reports that to vesk.log, which goes there as well.
QD_REGISTRY_DIR=$work/registry "$tool" set level verbose >/dev/null &&
    QD_REGISTRY_DIR=$work/registry "$tool" set directory "$work/trace" >/dev/null &&
    QD_REGISTRY_DIR=$work/registry "$tool" set eventlog "$work/trace" >/dev/null &&
    QD_REGISTRY_DIR=$work/registry-c "$tool" set level verbose >/dev/null &&
    QD_REGISTRY_DIR=$work/registry-c "$tool" set eventlog "$work/trace" >/dev/null ||
    fatal "zururedu set failed"

# Each host reads a turn from its own FIFO and answers on one shared FIFO.
# The FIFOs are opened read-write here, so no open waits for the other end.
for fifo in to-a to-b to-c answers; do mkfifo "$work/$fifo"; done
exec {to_a}<>"$work/to-a" {to_b}<>"$work/to-b" {to_c}<>"$work/to-c" {answers}<>"$work/answers"
date_before=$(date +%Y-%m-%d)
QD_REGISTRY_DIR=$work/registry "$host" \
    "line:DEMO:first line of A" "dump:DEMO:greeting:Hello, trace!" "line:DEMO:last line of A" \
    <&$to_a >&$answers 2>"$work/a.err" &
host_a=$!
QD_REGISTRY_DIR=$work/registry "$host" \
    "line:NETWORK-TRANSPORT-LAYER:first line of B" "thread:ABCDEFGHIJKLMN:from a thread of B  " \
    <&$to_b >&$answers 2>"$work/b.err" &
host_b=$!
QD_REGISTRY_DIR=$work/registry-c setsid "$host" "line:C:never traced" <&$to_c >&$answers 2>"$work/c.err" &
host_c=$!
turn() {  # turn FD: one step of that host, and its answer
    printf . >&"$1"
    read -r -n 1 -t 60 -u "$answers" _ || fatal "a host did not answer its turn: $(cat "$work"/?.err)"
}
for fd in $to_a $to_b $to_c $to_a $to_b $to_a; do turn "$fd"; done
for pid in $host_a $host_b $host_c; do wait "$pid" || fatal "a host failed: $(cat "$work"/?.err)"; done
exec {to_a}>&- {to_b}>&- {to_c}>&- {answers}>&-
date_after=$(date +%Y-%m-%d)

value() { sed -n "s/^$1=//p" "$2" | head -1; }
pid_a=$(value pid "$work/a.err") pid_b=$(value pid "$work/b.err") pid_c=$(value pid "$work/c.err")
tid_b=$(value tid "$work/b.err") dump_at=$(value dump "$work/a.err")
file_a=$(ls "$work/trace"/*_lnav_turn_host_${pid_a}_COMM.TRC 2>/dev/null)
file_b=$(ls "$work/trace"/*_lnav_turn_host_${pid_b}_COMM.TRC 2>/dev/null)
[ -f "$file_a" ] && [ -f "$file_b" ] && [ -f "$work/trace/vesk.log" ] ||
    fatal "missing files in the trace directory: $(ls "$work/trace")"
# A buffer file beside a trace file ("<trace file>.buffer") is no log, even
# when its bytes look like one: a copy of A's file must add no line.
cp "$file_a" "$file_a.buffer"

# The time of the N-th line of FILE as lnav shows it: the trace line's date is
# year/day/month (columns 1-10), lnav's is year-month-day.
trace_time() {
    local line
    line=$(sed -n "${2}p" "$1")
    echo "${line:0:4}-${line:8:2}-${line:5:2}${line:10:13}"
}
for n in 1 2 3 4 6; do
    day=$(trace_time "$file_a" $n | cut -c1-10)
    [ "$day" = "$date_before" ] || [ "$day" = "$date_after" ] ||
        fatal "line $n of $file_a is not of today as year/day/month: $(sed -n "${n}p" "$file_a")"
done
vesk_event=$(sed -n 3p "$work/trace/vesk.log")
vesk_time=${vesk_event:0:23}
computer=$(uname -n)
[ ${#computer} -lt 40 ] || computer=""  # the library leaves out a longer host name

# Every field of every line, in the merged order: A's banner and line, B's
# banner and line, C's event, A's dump (title, row and empty line in one
# message, whose body lnav ends at the row), B's line from its thread, A's
# last line.
banner_a="------ lnav_turn_host Inited ZURUREDU DConfig level=99  buflen=32  filename=$file_a ------"
banner_b="------ lnav_turn_host Inited ZURUREDU DConfig level=99  buflen=32  filename=$file_b ------"
title=$(sed -n 3p "$file_a")
dump_row="$(printf '%s [%06d,%06d]%-14s - ' "${title:0:23}" "$pid_a" "$pid_a" DEMO)\\t48 65 6c 6c 6f 2c 20 74 - 72 61 63 65 21           | Hello, trace!   "
expected="$(trace_time "$file_a" 1) zururedu_trace|info|'banner'|$pid_a|$pid_a|'lnav_turn_host'|'lnav_turn_host'|99|32|'$file_a'|'$banner_a'
$(trace_time "$file_a" 2) zururedu_trace|info|'line'|$pid_a|$pid_a|'DEMO'|NULL|NULL|NULL|NULL|'first line of A'
$(trace_time "$file_b" 1) zururedu_trace|info|'banner'|$pid_b|$pid_b|'lnav_turn_host'|'lnav_turn_host'|99|32|'$file_b'|'$banner_b'
$(trace_time "$file_b" 2) zururedu_trace|info|'line'|$pid_b|$pid_b|'NETWORK-TRANSP'|NULL|NULL|NULL|NULL|'first line of B'
$vesk_time zururedu_vesk|error|'lnav_turn_host'|$pid_c|'lnav_turn_host'|'$computer'|'E'|'zururedu trace file registry entry Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics\\Trace Directory not set'
$(trace_time "$file_a" 3) zururedu_trace|info|'line'|$pid_a|$pid_a|'DEMO'|NULL|NULL|NULL|NULL|'greeting @ $dump_at (length=13):\\n$dump_row'
$(trace_time "$file_b" 3) zururedu_trace|info|'line'|$pid_b|$tid_b|'ABCDEFGHIJKLMN'|NULL|NULL|NULL|NULL|'from a thread of B  '
$(trace_time "$file_a" 6) zururedu_trace|info|'line'|$pid_a|$pid_a|'DEMO'|NULL|NULL|NULL|NULL|'last line of A'"
# The format's own fields, joined to the merged view by its line number.
timeline="SELECT CASE a.log_format
      WHEN 'zururedu_trace' THEN (SELECT log_time || ' ' || log_format || '|' || $TRACE_FIELDS
                                  FROM zururedu_trace t WHERE t.log_line = a.log_line)
      WHEN 'zururedu_vesk' THEN (SELECT log_time || ' ' || log_format || '|' || $VESK_FIELDS
                                 FROM zururedu_vesk v WHERE v.log_line = a.log_line)
      ELSE a.log_time || ' ' || a.log_format || '|' || a.log_body END
    FROM all_logs a ORDER BY a.log_line"
# As "zururedu files" tells it: the trace files by a pattern that lnav
# expands itself, and vesk.log.
expect "the timeline of the trace directory" "$expected" \
    "$(query "$timeline" "$work/trace/*.TRC" "$work/trace/vesk.log")"
expect "the files lnav read and their formats" \
    "$file_a|zururedu_trace
$file_b|zururedu_trace
$work/trace/vesk.log|zururedu_vesk" \
    "$(query "SELECT printf('%s|%s', filepath, format) FROM lnav_file ORDER BY filepath" \
        "$work/trace/*.TRC" "$work/trace/vesk.log")"
expect "the lines of each trace file" \
    "$(printf '%s\n' "$file_a" "$file_a" "$file_b" "$file_b" "$file_a" "$file_b" "$file_a")" \
    "$(query "SELECT log_path FROM zururedu_trace ORDER BY log_line" "$work/trace/*.TRC")"
# Opened by name, the buffer file is still no log of the trace format.
expect "a buffer file opened by name" "$file_a.buffer|NULL" \
    "$(query "SELECT printf('%s|%s', filepath, quote(format)) FROM lnav_file" "$file_a.buffer")"

# -- Hand-written files ---------------------------------------------------------
# Trace lines as the documented header has them: ids of 6 and 7 digits, with
# zeros that are not octal, the date 26 December 2026 as year/day/month, a
# module of exactly 14 characters, one with a blank inside, an empty one, a
# banner of the debugger channel in the middle of a file, a message that
# starts with a tab but is no dump row; a Windows file with CR LF line ends;
# and a name cut after 60 characters, before "_COMM.TRC".
fixture=$work/fixtures
printf '%s\n' \
    '2026/26/12 05:35:30.900 [1234567,0000042]NETWORK-TRANSP - sent 5 bytes' \
    '2026/26/12 05:35:30.901 [005072,000089]A B            - inner blank  ' \
    '2026/26/12 05:35:30.902 [005072,005072]               - empty module' \
    '2026/26/12 05:35:30.903 [005072,005072]x              - ------ x Inited ZURUREDU DConfig level=4  buflen=32  DebuggerOutput ------' \
    $'2026/26/12 05:35:30.904 [005072,005072]x              - \tnot a row' \
    >"$fixture/20261226_053530.900_fixture_1234567_COMM.TRC"
printf '%s\r\n' \
    '2026/26/12 05:35:30.950 [000416,000424]WIN            - first line of a Windows host' \
    '2026/26/12 05:35:30.951 [000416,000424]WIN            - second line' \
    >"$fixture/20261226_053530.950_win_host_416_COMM.TRC"
printf '%s\n' '2026/26/12 05:35:30.960 [1234568,1234569]LONG           - the name has no _COMM.TRC' \
    >"$fixture/20261226_053530.960_a_long_process_name_of_many_chars_123456"
expect "hand-written trace lines" \
    "2026-12-26 05:35:30.900|info|'line'|1234567|42|'NETWORK-TRANSP'|NULL|NULL|NULL|NULL|'sent 5 bytes'
2026-12-26 05:35:30.901|info|'line'|5072|89|'A B'|NULL|NULL|NULL|NULL|'inner blank  '
2026-12-26 05:35:30.902|info|'line'|5072|5072|''|NULL|NULL|NULL|NULL|'empty module'
2026-12-26 05:35:30.903|info|'banner'|5072|5072|'x'|'x'|4|32|NULL|'------ x Inited ZURUREDU DConfig level=4  buflen=32  DebuggerOutput ------'
2026-12-26 05:35:30.904|info|'line'|5072|5072|'x'|NULL|NULL|NULL|NULL|'\\tnot a row'
2026-12-26 05:35:30.950|info|'line'|416|424|'WIN'|NULL|NULL|NULL|NULL|'first line of a Windows host'
2026-12-26 05:35:30.951|info|'line'|416|424|'WIN'|NULL|NULL|NULL|NULL|'second line'
2026-12-26 05:35:30.960|info|'line'|1234568|1234569|'LONG'|NULL|NULL|NULL|NULL|'the name has no _COMM.TRC'" \
    "$(query "SELECT log_time || '|' || $TRACE_FIELDS FROM zururedu_trace ORDER BY log_line" "$fixture"/2026*)"

# vesk.log as the library starts it (byte order mark, column header, rule,
# CR LF), then events in its columns: each field at its column, padded with
# blanks, or running into the next field when too long.
vesk_line() {  # time component pid process computer type message
    local line=$1
    pad() { while [ ${#line} -lt "$1" ]; do line+=" "; done; }
    pad 28; line+=$2
    pad 44; line+=$3
    pad 53; line+=$4
    pad 69; line+=$5
    pad 85; local type_at=${#line}
    line+=$6
    pad $((type_at + 6)); line+=$7
    printf '%s\r\n' "$line"
}
{
    printf '\xef\xbb\xbfDate & Time                 Component       Process  Process Name    Computer Name   Type  Message\r\n'
    printf '%s\r\n' '--------------------------- --------------- -------- --------------- --------------- ----- -------------------------------------------------------------------------'
    vesk_line '2026-12-26 05:35:31.000' Scheduler 7 vesk_service host-1 W 'queue almost full  '
    vesk_line '2026-12-26 05:35:31.001' Scheduler 1234567 vesk_service host-1 I started
    vesk_line '2026-12-26 05:35:31.002' 'My Component' 12 'My Host.exe' '' '' 'no type, no computer'
    vesk_line '2026-12-26 05:35:31.003' a_long_component_name 31038 vesk_service host-1 E 'component too long'
    vesk_line '2026-12-26 05:35:31.004' Scheduler 812 vesk_service a-very-long-host-name E 'computer name too long'
} >"$fixture/vesk.log"
expect "hand-written vesk.log" \
    "2026-12-26 05:35:31.000|warning|'Scheduler'|7|'vesk_service'|'host-1'|'W'|'queue almost full  '
2026-12-26 05:35:31.001|info|'Scheduler'|1234567|'vesk_service'|'host-1'|'I'|'started'
2026-12-26 05:35:31.002|info|'My Component'|12|'My Host.exe'|''|NULL|'no type, no computer'
2026-12-26 05:35:31.003|error|'a_long_component_name'|31038|'vesk_service'|'host-1'|'E'|'component too long'
2026-12-26 05:35:31.004|error|'Scheduler'|812|'vesk_service'|'a-very-long-host-name'|'E'|'computer name too long'" \
    "$(query "SELECT log_time || '|' || $VESK_FIELDS FROM zururedu_vesk ORDER BY log_line" "$fixture/vesk.log")"
# The header and the rule are no messages of any kind.
expect "messages of vesk.log" 5 "$(query "SELECT count(*) FROM all_logs" "$fixture/vesk.log")"

[ "$failures" = 0 ] || { echo "lnav_timeline_test: $failures failure(s)" >&2; exit 1; }
rm -rf "$work"
echo "lnav_timeline_test: passed"
