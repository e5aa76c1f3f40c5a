// The known output of the sink hosts: item `index` of host thread `thread`,
// one trace line or one dump. The host that traces it and the test that
// checks the trace file both take it from here; the test derives the bytes
// the file must hold from these inputs by the line and dump formats.
// Header-only and without the test framework: the hosts include it too.
#ifndef ZURUREDU_TEST_SINK_SEQUENCE_H
#define ZURUREDU_TEST_SINK_SEQUENCE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Items are made without the heap: a host thread may be ended by the system
// at any point, and one ended inside the C library's heap would leave it
// locked for the process's own exit.
struct SinkItem {
    bool dump;       // a dump of `length` bytes titled `text`; else the line `text`
    char text[520];  // the message (formatted with "%s") or the dump's title
    uint32_t length; // dump only: bytes of the thread's buffer shown, from byte 0
};

// The module name thread `thread` traces under: "SINK-07".
struct SinkModuleName {
    char text[16];
};
inline SinkModuleName SinkModuleOf(int thread) {
    SinkModuleName name;
    std::snprintf(name.text, sizeof name.text, "SINK-%02d", thread);
    return name;
}
inline std::string SinkModule(int thread) { return SinkModuleOf(thread).text; }

// Byte `at` of the data of dump item `index`: every value 0..255 occurs.
inline unsigned char SinkDumpByte(int thread, long index, uint32_t at) {
    return static_cast<unsigned char>(at * 31u + static_cast<uint32_t>(index) * 7u +
                                      static_cast<uint32_t>(thread) * 13u);
}

// Fills `item` with item `index` of thread `thread`.
inline void SinkSequenceItemInto(int thread, long index, SinkItem& item) {
    const int prefix = std::snprintf(item.text, sizeof item.text, "t%02d i%07ld ", thread, index);
    char* const rest = item.text + prefix;
    const size_t room = sizeof item.text - static_cast<size_t>(prefix);
    const long at = index % kSinkRound;
    auto fill = [&](size_t length) {  // the prefix, then letters up to `length` characters
        size_t k = static_cast<size_t>(prefix);
        for (; k < length && k + 1 < sizeof item.text; ++k) item.text[k] = static_cast<char>('a' + (k + index) % 26);
        item.text[k] = 0;
    };
    item.dump = false;
    item.length = 0;
    if (at == kSinkRound - 1) {
        item.dump = true;
        item.length = (index / kSinkRound) % 2 == 0 ? kSinkShownBytes : kSinkLargestDump;
        std::snprintf(rest, room, "large dump");
        return;
    }
    if (at % 16 == 13) {
        item.dump = true;
        item.length = 4000 + static_cast<uint32_t>(index % 13);
        std::snprintf(rest, room, "medium dump");
        return;
    }
    switch (at % 8) {
        case 3:
            item.dump = true;
            item.length = 1 + static_cast<uint32_t>(index % 40);
            std::snprintf(rest, room, "small dump");
            return;
        case 1:  // mostly longer than a line holds: cut to 399 characters
            fill(300 + static_cast<size_t>(index % 6) * 40);
            return;
        case 5:  // around the length where cutting begins
            fill(339 + static_cast<size_t>(index % 7));
            return;
        case 6:
            std::snprintf(rest, room, "first\nsecond line\n\nfourth line%s", index % 3 == 0 ? "\n" : "");
            return;
        default:
            std::snprintf(rest, room, "short line");
            return;
    }
}

inline SinkItem SinkSequenceItem(int thread, long index) {
    SinkItem item;
    SinkSequenceItemInto(thread, index, item);
    return item;
}

#endif  // ZURUREDU_TEST_SINK_SEQUENCE_H
