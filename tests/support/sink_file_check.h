// Checks a whole trace file written by the sink hosts: every piece (a line
// or a dump) must be the banner or the next item of its thread's known
// sequence (sink_sequence.h), whole, byte for byte; only the time and the
// ids of each header are taken from the file. The bytes a piece must have
// are derived here from the line and dump formats.
#ifndef ZURUREDU_TEST_SINK_FILE_CHECK_H
#define ZURUREDU_TEST_SINK_FILE_CHECK_H

#include <cstdint>
#include <map>
#include <string>

// What a sink host printed: "pid=", "traceFile=", "buffer T ADDRESS" (its
// dump buffer's address as a number; kept as the platform's C library's "%p"
// writes it), "thread T finished N".
struct SinkHostOutput {
    unsigned long pid = 0;
    std::string traceFile;
    std::map<int, std::string> buffers;
    std::map<int, long> finished;
};
SinkHostOutput ParseSinkHostOutput(const std::string& out);

// The process name and id in the name of the trace file at `path`
// ("YYYYMMDD_HHMMSS.mmm_NAME_PID_COMM.TRC"); empty and 0 for another name.
struct TraceFileName {
    std::string process;
    unsigned long pid = 0;
};
TraceFileName ParseTraceFileName(const std::string& path);

// The pieces a line or a dump must make, with `header` in front of each of
// their lines and "\n" as the line end.
std::string ExpectedTraceLine(const std::string& header, const std::string& message);
std::string ExpectedDump(const std::string& header, const std::string& title, const std::string& address, int thread,
                         long index, uint32_t length, uint32_t buflen);

struct SinkFileCheck {
    int banners = 0;
    std::map<int, long> items;  // per thread: its items found, an unbroken run from item 0
    std::string failure;        // the first piece that was not expected or not whole; empty if none
};

// Walks the trace file bytes of `host` (its "\r\n" line ends on Windows):
// the banner (level 99, `buflen`) at most once, anywhere; every other piece
// the next item of the thread its module names, under the host's pid and
// always the same thread id for one thread. Stops at the first fault.
SinkFileCheck CheckSinkFile(const std::string& bytes, const SinkHostOutput& host, uint32_t buflen);

#endif  // ZURUREDU_TEST_SINK_FILE_CHECK_H
