// The known output of the sink hosts: item `index` of host thread `thread`,
// one trace line or one dump. The host that traces it and the test that
// checks the trace file both take it from here; the test derives the bytes
// the file must hold from these inputs by the line and dump formats.
// Header-only and without the test framework: the hosts include it too.
#ifndef ZURUREDU_TEST_SINK_SEQUENCE_H
#define ZURUREDU_TEST_SINK_SEQUENCE_H

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kSinkMaxThreads = 16;
// One round of a thread's items: lines of every kind, small and medium
// dumps, and as its last item one dump far larger than a 64 KiB block.
constexpr long kSinkRound = 64;
// The dump bytes a host keeps per thread: the largest dump's length.
constexpr uint32_t kSinkLargestDump = 70000;
// The largest count of bytes a dump shows; the tests set "Trace Buffer
// Length" to it, so a 70,000-byte dump shows this many and titles 70,000.
constexpr uint32_t kSinkShownBytes = 65520;
// A host's exit status when its watchdog ended a hang.
constexpr int kHostWatchdogStatus = 97;

struct SinkItem {
    bool dump;         // a dump of `length` bytes titled `text`; else the line `text`
    std::string text;  // the message (formatted with "%s") or the dump's title
    uint32_t length;   // dump only: bytes of the thread's buffer shown, from byte 0
};

// The module name thread `thread` traces under: "SINK-07".
inline std::string SinkModule(int thread) {
    char name[16];
    std::snprintf(name, sizeof name, "SINK-%02d", thread);
    return name;
}

// Byte `at` of the data of dump item `index`: every value 0..255 occurs.
inline unsigned char SinkDumpByte(int thread, long index, uint32_t at) {
    return static_cast<unsigned char>(at * 31u + static_cast<uint32_t>(index) * 7u +
                                      static_cast<uint32_t>(thread) * 13u);
}

inline SinkItem SinkSequenceItem(int thread, long index) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "t%02d i%07ld ", thread, index);
    const std::string text = prefix;
    const long at = index % kSinkRound;
    auto filled = [&](size_t length) {  // the prefix, then letters up to `length` characters
        std::string message = text;
        for (size_t k = message.size(); k < length; ++k) message += static_cast<char>('a' + (k + index) % 26);
        return message;
    };
    if (at == kSinkRound - 1) {
        const uint32_t length = (index / kSinkRound) % 2 == 0 ? kSinkShownBytes : kSinkLargestDump;
        return {true, text + "large dump", length};
    }
    if (at % 16 == 13) return {true, text + "medium dump", 4000 + static_cast<uint32_t>(index % 13)};
    switch (at % 8) {
        case 3:
            return {true, text + "small dump", 1 + static_cast<uint32_t>(index % 40)};
        case 1:  // mostly longer than a line holds: cut to 399 characters
            return {false, filled(300 + static_cast<size_t>(index % 6) * 40), 0};
        case 5:  // around the length where cutting begins
            return {false, filled(339 + static_cast<size_t>(index % 7)), 0};
        case 6:
            return {false, text + "first\nsecond line\n\nfourth line" + (index % 3 == 0 ? "\n" : ""), 0};
        default:
            return {false, text + "short line", 0};
    }
}

#endif  // ZURUREDU_TEST_SINK_SEQUENCE_H
