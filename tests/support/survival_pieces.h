// The pieces the crash host traces: piece `number` of host thread `thread`,
// a line or a dump, made by one deterministic rule. The host traces them;
// the test derives from the same inputs the bytes the trace file must hold.
// Header-only and without the heap: the host includes it, and its threads
// may be ended anywhere.
#ifndef ZURUREDU_TEST_SURVIVAL_PIECES_H
#define ZURUREDU_TEST_SURVIVAL_PIECES_H

#include <cstdint>
#include <cstdio>

constexpr int kCrashThreads = 16;
// The "Trace Buffer Length" the crash tests set: every dump is shown whole.
constexpr uint32_t kCrashBufferLength = 4096;
// The longest dump: its bytes are kept per thread by the host.
constexpr uint32_t kCrashLargestDump = 3999;
// A thread's large dumps (more than 16 KiB in the file) come every this many
// pieces, the threads' turns spread evenly, so that some blocks fill up and
// others are sealed early by a large piece.
constexpr uint32_t kCrashLargeEvery = 4096;

struct CrashPiece {
    bool dump;        // a dump of `length` bytes titled `text`; else the line `text`
    uint32_t length;  // dump only
    char text[480];   // the message (traced with "%s") or the dump's title
};

// The module thread `thread` traces under: "CRASH-07".
struct CrashModuleName {
    char text[16];
};
inline CrashModuleName CrashModuleOf(int thread) {
    CrashModuleName name;
    std::snprintf(name.text, sizeof name.text, "CRASH-%02d", thread);
    return name;
}

// Fills `piece` with piece `number` of thread `thread`. Each text starts
// "T07 N000123 ": the thread and the number the file shows.
inline void CrashPieceInto(int thread, uint32_t number, CrashPiece& piece) {
    const int prefix = std::snprintf(piece.text, sizeof piece.text, "T%02d N%06u ", thread, number);
    piece.dump = false;
    piece.length = 0;
    if ((number + kCrashLargeEvery / kCrashThreads * static_cast<uint32_t>(thread)) % kCrashLargeEvery ==
        kCrashLargeEvery - 1) {
        piece.dump = true;
        piece.length = 2100 + number % (kCrashLargestDump - 2100 + 1);  // 17 KiB to 32 KiB of dump lines
        std::snprintf(piece.text + prefix, sizeof piece.text - prefix, "large dump");
        return;
    }
    if (number % 8 == 3) {
        piece.dump = true;
        piece.length = 1 + (number * 13 + static_cast<uint32_t>(thread)) % 256;
        std::snprintf(piece.text + prefix, sizeof piece.text - prefix, "dump");
        return;
    }
    if (number % 13 == 7) {
        std::snprintf(piece.text + prefix, sizeof piece.text - prefix, "two\nlines");
        return;
    }
    // Letters up to a length of 12 to 131 characters; every 50th is longer
    // than a line holds and is cut.
    const uint32_t length = number % 50 == 49 ? 460 : 12 + (number * 37 + static_cast<uint32_t>(thread) * 11) % 120;
    uint32_t k = static_cast<uint32_t>(prefix);
    for (; k < length; ++k) piece.text[k] = static_cast<char>('a' + (k + number) % 26);
    piece.text[k] = 0;
}

#endif  // ZURUREDU_TEST_SURVIVAL_PIECES_H
