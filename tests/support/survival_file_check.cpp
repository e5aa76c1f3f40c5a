/*
 * Walks a trace file's bytes from front to back, building the bytes each piece should have and
 * comparing them. A header's time and thread id cannot be foretold, so the header is parsed,
 * partly checked and then copied from the file into the expected bytes; what follows it is
 * derived. The checks give an empty string for no fault, and the position moves on past matched
 * bytes alone, so the first fault ends the walk. The ledger's counts are compared once the walk
 * has reached the end of the file.
 */
#include "survival_file_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "c_library_format.h"
#include "sink_file_check.h"
#include "survival_pieces.h"
#include "trace_lines.h"

namespace {

struct Header {
    // Runs from the year through the closing " - ", so the message starts at the header's place
    // plus this. Callers test it first: on a failed parse the ids may already be filled in.
    size_t length = 0;  // 0: no whole header here
    unsigned long pid = 0, tid = 0;
    std::string module;  // the 14-character column
};

// The digits at `at` (one to ten) into `value`, then the character `after`.
bool NumberAt(const std::string& bytes, size_t& at, char after, unsigned long& value) {
    // The scan goes on to an eleventh digit so that a longer run is refused and not cut to ten. On
    // a refusal `at` and `value` stay as they were; "1234," gives 1234 and moves `at` by 5.
    size_t end = at;
    while (end < bytes.size() && end - at < 11 && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end == at || end - at > 10 || end >= bytes.size() || bytes[end] != after) return false;
    value = std::strtoul(bytes.c_str() + at, nullptr, 10);
    at = end + 1;
    return true;
}

// "YYYY/DD/MM HH:MM:SS.mmm [PID,TID]MODULE-COLUMN - " at `at`.
Header HeaderAt(const std::string& bytes, size_t at) {
    static const char kTime[] = "dddd/dd/dd dd:dd:dd.ddd [";
    Header h;
    if (at + sizeof kTime - 1 > bytes.size()) return h;
    for (size_t k = 0; k + 1 < sizeof kTime; ++k) {
        const char c = bytes[at + k];
        if (kTime[k] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != kTime[k]) return h;
    }
    size_t p = at + sizeof kTime - 1;
    if (!NumberAt(bytes, p, ',', h.pid) || !NumberAt(bytes, p, ']', h.tid)) return h;
    // 14 characters of module and 3 of " - ". With [1234,5678] the header is 25 + 5 + 5 + 17 = 52
    // bytes long.
    if (p + 17 > bytes.size() || bytes.compare(p + 14, 3, " - ") != 0) return h;
    h.module = bytes.substr(p, 14);
    h.length = p + 17 - at;
    return h;
}

std::string ModuleColumn(const std::string& module) {
    char column[15];
    std::snprintf(column, sizeof column, "%-14.14s", module.c_str());
    return column;
}

// "" when `bytes` hold `expected` at `at`; else where they differ.
std::string Compare(const std::string& bytes, size_t at, const std::string& expected) {
    // In a file that ends too early fewer bytes are compared than `expected` has, which counts as
    // a difference. `at` must not lie past the end, or compare throws.
    if (bytes.compare(at, expected.size(), expected) == 0) return "";
    size_t k = 0;
    while (k < expected.size() && at + k < bytes.size() && bytes[at + k] == expected[k]) ++k;
    const size_t from = k < 60 ? 0 : k - 60;
    std::ostringstream s;
    s << "differs at +" << k << " of its " << expected.size() << " bytes (" << bytes.size() - at
      << " bytes left in the file)\n  expected: " << VisibleLineEnds(expected.substr(from, 160))
      << "\n  found:    " << VisibleLineEnds(bytes.substr(at + from, 160));
    return s.str();
}

std::string Where(size_t at) { return "at byte " + std::to_string(at) + ": "; }

// Checks the banner at `at`, the first piece of the file of process `pid`;
// moves `at` past it.
std::string CheckBanner(const std::string& bytes, size_t& at, unsigned long pid, const std::string& traceFile,
                        uint32_t buflen) {
    const Header h = HeaderAt(bytes, at);
    if (h.length == 0) return Where(at) + "no banner: " + VisibleLineEnds(bytes.substr(at, 160));
    if (h.pid != pid || h.module != ModuleColumn(ParseTraceFileName(traceFile).process)) {
        return Where(at) + "not the banner of process " + std::to_string(pid) + ": " + VisibleLineEnds(bytes.substr(at, 160));
    }
    const std::string expected = ExpectedCrashBanner(bytes.substr(at, h.length), traceFile, buflen);
    const std::string fault = Compare(bytes, at, expected);
    if (!fault.empty()) return Where(at) + "the banner " + fault;
    at += expected.size();
    return "";
}

// The thread and number a piece's text starts with: "T07 N000123 ".
bool PieceIdAt(const std::string& bytes, size_t at, int& thread, uint32_t& number) {
    // Numbers are read in base 10, so "07" is 7 and not octal. Missing leading zeros pass here;
    // the byte comparison in CheckCrashFile finds them.
    unsigned long t = 0, n = 0;
    if (at + 1 >= bytes.size() || bytes[at] != 'T') return false;
    size_t p = at + 1;
    if (!NumberAt(bytes, p, ' ', t) || p >= bytes.size() || bytes[p] != 'N') return false;
    ++p;
    if (!NumberAt(bytes, p, ' ', n)) return false;
    thread = static_cast<int>(t);
    number = static_cast<uint32_t>(n);
    return true;
}

// After the walk: every piece that must be there found, at most one more
// than the calls that returned.
std::string CheckCounts(const CrashFileCheck& check, const CrashLedgerRead& ledger, CrashEnd end) {
    for (int t = 0; t < kCrashThreads; ++t) {
        const std::string thread = "thread " + std::to_string(t) + ": ";
        // With `returned` 10 and `returnedAtEnd` 8, a killed host's file must hold 10 or 11
        // pieces, an unloaded one's 8 to 11.
        const uint32_t certain = end == CrashEnd::kKilled ? ledger.returned[t] : ledger.returnedAtEnd[t];
        if (check.pieces[t] < certain) {
            return thread + "pieces " + std::to_string(check.pieces[t]) + " to " + std::to_string(certain - 1) +
                   " returned but are not in the file";
        }
        // The count is stored after the call returns, so a thread that died between the two has
        // one piece more in the file than counted.
        if (check.pieces[t] > ledger.returned[t] + 1) {
            return thread + std::to_string(check.pieces[t]) + " pieces in the file, but only " +
                   std::to_string(ledger.returned[t]) + " calls returned: more than the one in flight";
        }
    }
    return "";
}

}  // namespace

std::string ExpectedCrashPiece(const std::string& header, int thread, uint32_t number, const std::string& address,
                               uint32_t buflen) {
    CrashPiece piece;
    CrashPieceInto(thread, number, piece);
    return InTraceFileForm(piece.dump ? ExpectedDump(header, piece.text, address, thread, number, piece.length, buflen)
                                 : ExpectedTraceLine(header, piece.text));
}

// `traceFile` goes into the text as given, so it has to be the very path the host wrote, not
// another spelling of it.
std::string ExpectedCrashBanner(const std::string& header, const std::string& traceFile, uint32_t buflen) {
    return InTraceFileForm(ExpectedTraceLine(header, "------ " + ParseTraceFileName(traceFile).process +
                                                    " Inited ZURUREDU DConfig level=99  buflen=" +
                                                    std::to_string(buflen) + "  filename=" + traceFile + " ------"));
}

CrashFileCheck CheckCrashFile(const std::string& bytes, const CrashLedgerRead& ledger, uint32_t buflen, CrashEnd end) {
    CrashFileCheck check;
    size_t at = 0;
    check.failure = CheckBanner(bytes, at, ledger.pid, ledger.traceFile, buflen);
    if (!check.failure.empty()) return check;
    std::string modules[kCrashThreads], addresses[kCrashThreads];
    for (int t = 0; t < kCrashThreads; ++t) {
        modules[t] = ModuleColumn(CrashModuleOf(t).text);
        // Formatted with %p because its form differs between C libraries. The address is the
        // host's and is not read through here.
        addresses[t] = CLibraryFormat("%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(ledger.dumpBytes[t])));
    }
    std::map<int, unsigned long> threadIds;
    while (at < bytes.size()) {
        const Header h = HeaderAt(bytes, at);
        int thread = -1;
        uint32_t number = 0;
        // The order of the tests matters: `thread` is known once PieceIdAt succeeds, and its range
        // is checked before it indexes `modules`.
        if (h.length == 0 || !PieceIdAt(bytes, at + h.length, thread, number) || thread < 0 ||
            thread >= kCrashThreads || h.module != modules[thread]) {
            check.failure = Where(at) + "not the start of a host thread's piece: " + VisibleLineEnds(bytes.substr(at, 160));
            return check;
        }
        const std::string what = "thread " + std::to_string(thread) + " piece " + std::to_string(number);
        if (h.pid != ledger.pid) {
            check.failure = Where(at) + what + " under pid " + std::to_string(h.pid);
            return check;
        }
        // emplace keeps an entry that is there already, so this compares with the id of the
        // thread's first piece.
        if (threadIds.emplace(thread, h.tid).first->second != h.tid) {
            check.failure = Where(at) + what + " under a second thread id " + std::to_string(h.tid);
            return check;
        }
        // `pieces` is both the count so far and the next number due. After pieces 0 to 3, a 5
        // means that 4 is missing and a 3 is a second copy.
        if (number != check.pieces[thread]) {
            check.failure = Where(at) + what + ", where piece " + std::to_string(check.pieces[thread]) +
                            " was next: " +
                            (number < check.pieces[thread] ? "a second copy or out of order"
                                                           : "the pieces between are missing");
            return check;
        }
        const std::string expected =
            ExpectedCrashPiece(bytes.substr(at, h.length), thread, number, addresses[thread], buflen);
        const std::string fault = Compare(bytes, at, expected);
        if (!fault.empty()) {
            check.failure = Where(at) + what + " is not whole: " + fault;
            return check;
        }
        at += expected.size();
        ++check.pieces[thread];
    }
    check.failure = CheckCounts(check, ledger, end);
    return check;
}

std::string CheckSetUpFile(const std::string& bytes, const std::string& traceFile, uint32_t buflen, bool whole) {
    // No ledger is passed for a set-up host, so its pid is taken from the file's name.
    const unsigned long pid = ParseTraceFileName(traceFile).pid;
    // With `whole` false the file may stop before the banner or right after it, but a banner or
    // line cut in the middle is still a fault.
    if (bytes.empty()) return whole ? "empty" : "";
    size_t at = 0;
    const std::string banner = CheckBanner(bytes, at, pid, traceFile, buflen);
    if (!banner.empty()) return banner;
    if (at == bytes.size()) return whole ? "the banner only" : "";
    const Header h = HeaderAt(bytes, at);
    if (h.length == 0 || h.pid != pid || h.module != ModuleColumn("CRASH-SETUP")) {
        return Where(at) + "not the set-up line: " + VisibleLineEnds(bytes.substr(at, 160));
    }
    const std::string expected = InTraceFileForm(ExpectedTraceLine(bytes.substr(at, h.length), "set up"));
    const std::string fault = Compare(bytes, at, expected);
    if (!fault.empty()) return Where(at) + "the set-up line " + fault;
    if (at + expected.size() != bytes.size()) return Where(at + expected.size()) + "more than the set-up line";
    return "";
}
