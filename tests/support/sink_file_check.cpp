/*
 * Turns a sink host's printed report and the bytes of its trace file into a verdict on the whole
 * file. The parsers supply the pid, the buffer addresses and the process name; CheckSinkFile then
 * reads one header at a time and builds the piece that must follow it. The header found in the
 * file is reused in the expected text, so a differing time cannot cause a mismatch, while the pid
 * and thread ids are checked separately. A full match moves the walk on by the expected length,
 * and the first failure ends it.
 */
#include "sink_file_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "c_library_format.h"
#include "sink_sequence.h"
#include "trace_lines.h"

namespace {

// Only length tells whether a header was found: the ids may already be filled in when a later part
// fails to match. It covers the closing " - ", so the message starts right after it.
struct ParsedHeader {
    size_t length = 0;  // 0: no header here
    unsigned long pid = 0, tid = 0;
    std::string module;  // the 14-character column
};

bool DigitsAt(const std::string& bytes, size_t at, size_t count) {
    // A header cut off by the end of the file is then no match instead of a read past the end.
    if (at + count > bytes.size()) return false;
    return std::all_of(bytes.begin() + at, bytes.begin() + at + count,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The digits at `at` (six to ten: a 32-bit id) and the character after them.
bool IdAt(const std::string& bytes, size_t& at, char after, unsigned long& id) {
    size_t end = at;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    // at and id change only when the digits and the closing character all match.
    if (end - at < 6 || end - at > 10 || end >= bytes.size() || bytes[end] != after) return false;
    id = std::stoul(bytes.substr(at, end - at));
    // Steps over the closing character too: for "004321," at grows by 7.
    at = end + 1;
    return true;
}

// "YYYY/DD/MM HH:MM:SS.mmm [PID,TID]MODULE-COLUMN - " at `at`.
ParsedHeader HeaderAt(const std::string& bytes, size_t at) {
    ParsedHeader h;
    // In this pattern 'd' stands for one digit and every other character must match itself. Only
    // the shape is checked, so a month of 99 would pass.
    const std::string time = "dddd/dd/dd dd:dd:dd.ddd [";
    if (at + time.size() > bytes.size()) return h;
    for (size_t k = 0; k < time.size(); ++k) {
        const bool ok = time[k] == 'd' ? DigitsAt(bytes, at + k, 1) : bytes[at + k] == time[k];
        if (!ok) return h;
    }
    size_t p = at + time.size();
    if (!IdAt(bytes, p, ',', h.pid) || !IdAt(bytes, p, ']', h.tid)) return h;
    if (p + 14 + 3 > bytes.size() || bytes.compare(p + 14, 3, " - ") != 0) return h;
    h.module = bytes.substr(p, 14);
    // A column that runs across a line break is no module name, even if " - " happens to follow
    // it.
    if (h.module.find_first_of("\r\n") != std::string::npos) return h;
    // With two six-digit ids this is 25 for the time and bracket, 7 + 7 for the ids and 14 + 3 for
    // the column and separator: 56.
    h.length = p + 14 + 3 - at;
    return h;
}

// A module name as the header shows it: cut or padded to 14 columns.
std::string ModuleColumn(const std::string& module) {
    char column[15];
    // "SINK-07" gets seven blanks after it; the fifteenth char holds the terminator.
    std::snprintf(column, sizeof column, "%-14.14s", module.c_str());
    return column;
}

// Where `bytes` from `at` first differ from `expected`, with some context.
std::string Mismatch(const std::string& bytes, size_t at, const std::string& expected) {
    size_t k = 0;
    while (k < expected.size() && at + k < bytes.size() && bytes[at + k] == expected[k]) ++k;
    // Shows up to 40 characters before the difference: with k = 100 both excerpts start at 60. As
    // from never exceeds k, neither substr can start past the end of its string.
    const size_t from = k < 40 ? 0 : k - 40;
    std::ostringstream s;
    s << "differs at +" << k << " of " << expected.size() << " bytes (file has " << bytes.size() - at
      << " left)\n  expected: " << VisibleLineEnds(expected.substr(from, 120))
      << "\n  found:    " << VisibleLineEnds(bytes.substr(at + from, 120));
    return s.str();
}

std::string Hex2(unsigned char byte) {
    const char digits[] = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 15]};
}

}  // namespace

SinkHostOutput ParseSinkHostOutput(const std::string& out) {
    SinkHostOutput host;
    std::istringstream in(out);
    std::string line;
    // Lines of other kinds are skipped, and a repeated one replaces the earlier value.
    while (std::getline(in, line)) {
        int thread = 0;
        long count = 0;
        unsigned long long address = 0;
        if (line.rfind("pid=", 0) == 0) host.pid = std::stoul(line.substr(4));
        if (line.rfind("traceFile=", 0) == 0) host.traceFile = line.substr(10);
        if (std::sscanf(line.c_str(), "buffer %d %llu", &thread, &address) == 2) {
            host.buffers[thread] = CLibraryFormat("%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(address)));
        }
        if (std::sscanf(line.c_str(), "thread %d finished %ld", &thread, &count) == 2) host.finished[thread] = count;
    }
    return host;
}

TraceFileName ParseTraceFileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string suffix = "_COMM.TRC";
    const size_t stamp = std::string("YYYYMMDD_HHMMSS.mmm_").size();
    // The stamp's 20 characters are only counted, not checked; the suffix must match exactly.
    if (name.size() < stamp + suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return {};
    }
    const std::string rest = name.substr(stamp, name.size() - stamp - suffix.size());  // NAME_PID
    // The process name may hold underscores itself, so the last one splits: "my_host_4321" gives
    // "my_host" and 4321.
    const size_t underscore = rest.rfind('_');
    if (underscore == std::string::npos || !DigitsAt(rest, underscore + 1, rest.size() - underscore - 1)) return {};
    return {rest.substr(0, underscore), std::stoul(rest.substr(underscore + 1))};
}

std::string ExpectedTraceLine(const std::string& header, const std::string& message) {
    // A line holds at most 399 characters: the header, the message and a
    // newline, the message cut to 398 - h characters when it does not fit.
    // A message that fits keeps its own newline at its end; a cut one, or
    // one that just fills the line, always gets one.
    constexpr size_t kLongestLine = 399;
    // With a 56-character header, a message of 341 characters still fits here. One of 342 goes
    // below and just fills the line with its newline, and one of 343 loses its last character.
    if (header.size() + message.size() < kLongestLine - 1) {
        const bool endsInNewline = !message.empty() && message.back() == '\n';
        return header + message + (endsInNewline ? "" : "\n");
    }
    // A header accepted by HeaderAt has at most 64 characters, with ten-digit ids, so this
    // subtraction cannot wrap.
    return header + message.substr(0, kLongestLine - 1 - header.size()) + "\n";
}

std::string ExpectedDump(const std::string& header, const std::string& title, const std::string& address, int thread,
                         long index, uint32_t length, uint32_t buflen) {
    std::string titleLine = header + title + " @ " + address + " (length=" + std::to_string(length) + "):\n";
    // A title line that is too long loses its newline as well, so the first row then follows on
    // the same line.
    if (titleLine.size() > 199) titleLine.resize(199);
    std::string out = titleLine;
    // The title names the full length while the rows stop at buflen: 70000 bytes with a buflen of
    // 65520 give 4095 rows.
    const uint32_t count = std::min(length, buflen);
    for (uint32_t row = 0; row < count; row += 16) {
        std::string hex, text;
        for (uint32_t column = 0; column < 16; ++column) {
            if (column == 8) hex += "- ";
            if (row + column < count) {
                const unsigned char byte = SinkDumpByte(thread, index, row + column);
                hex += Hex2(byte) + " ";
                text += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
            } else {
                // A missing byte takes three blanks in the hex part and one in the text, which
                // keeps the columns aligned. A length of 20 leaves 4 bytes and 12 such gaps in the
                // second row.
                hex += "   ";
                text += ' ';
            }
        }
        out += header + "\t" + hex + " | " + text + "\n";
    }
    // The empty line is part of the piece, so a dump that ends before it does not count as whole.
    if (!out.empty()) out += "\n";
    return out;
}

SinkFileCheck CheckSinkFile(const std::string& bytes, const SinkHostOutput& host, uint32_t buflen) {
    SinkFileCheck check;
    const TraceFileName name = ParseTraceFileName(host.traceFile);
    const std::string threadModule = "SINK-";
    std::map<int, unsigned long> threadIds;
    size_t at = 0;
    while (at < bytes.size()) {
        const ParsedHeader h = HeaderAt(bytes, at);
        std::ostringstream where;
        where << "at byte " << at << ": ";
        if (h.length == 0) {
            check.failure = where.str() + "no trace line header: " + VisibleLineEnds(bytes.substr(at, 120));
            return check;
        }
        if (h.pid != host.pid) {
            check.failure =
                where.str() + "pid " + std::to_string(h.pid) + ", not the host's " + std::to_string(host.pid);
            return check;
        }
        const std::string header = bytes.substr(at, h.length);
        std::string expected, what;
        int thread = -1;
        // Anything not traced under a "SINK-" module is taken for the banner, so a stray line
        // fails as a wrong or second banner.
        if (h.module.rfind(threadModule, 0) != 0) {
            what = "the banner";
            if (++check.banners > 1) {
                check.failure = where.str() + "a second banner";
                return check;
            }
            expected =
                ExpectedTraceLine(header, "------ " + name.process + " Inited ZURUREDU DConfig level=99  buflen=" +
                                              std::to_string(buflen) + "  filename=" + host.traceFile + " ------");
        } else {
            thread = std::atoi(h.module.c_str() + threadModule.size());
            // atoi alone would read "SINK-7" as thread 7 and "SINK-xx" as thread 0; comparing with
            // the rebuilt column rejects both.
            if (thread < 0 || thread >= kSinkMaxThreads || h.module != ModuleColumn(SinkModule(thread))) {
                check.failure = where.str() + "a piece of no host thread: " + VisibleLineEnds(bytes.substr(at, 120));
                return check;
            }
            // emplace leaves an existing entry alone, so known holds the id under which the thread
            // was first seen.
            const auto known = threadIds.emplace(thread, h.tid);
            if (known.first->second != h.tid) {
                check.failure = where.str() + "thread " + std::to_string(thread) + " under a second thread id";
                return check;
            }
            // A thread's count starts at 0 and rises only after a full match. A lost, doubled or
            // swapped item therefore meets the wrong expected bytes.
            const long index = check.items[thread];
            const SinkItem item = SinkSequenceItem(thread, index);
            what = "thread " + std::to_string(thread) + " item " + std::to_string(index) +
                   (item.dump ? " (dump)" : " (line)");
            if (item.dump) {
                const auto buffer = host.buffers.find(thread);
                if (buffer == host.buffers.end()) {
                    check.failure = "the host printed no buffer address of thread " + std::to_string(thread);
                    return check;
                }
                expected = ExpectedDump(header, item.text, buffer->second, thread, index, item.length, buflen);
            } else {
                expected = ExpectedTraceLine(header, item.text);
            }
        }
        // The limits of 399 and 199 characters count "\n" as one, so the line ends of the file may
        // be applied only after them.
        expected = InTraceFileForm(expected);
        // compare stops at the end of bytes, so a piece cut off there is shorter than expected and
        // fails.
        if (bytes.compare(at, expected.size(), expected) != 0) {
            check.failure = where.str() + what + " " + Mismatch(bytes, at, expected);
            return check;
        }
        at += expected.size();
        // thread is still -1 after the banner, which belongs to no sequence.
        if (thread >= 0) ++check.items[thread];
    }
    return check;
}
