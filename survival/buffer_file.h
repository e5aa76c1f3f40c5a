// The trace file's buffer file (docs/sink.md §15): beside the trace file,
// named after it, a page of header and the sink's region, mapped shared by
// the process that traces, so that the pieces it buffered outlive it.
#ifndef ZURUREDU_BUFFER_FILE_H
#define ZURUREDU_BUFFER_FILE_H

#include <cstddef>
#include <cstdint>

#include "survival/sink_region.h"

constexpr char kBufferFileSuffix[] = ".buffer";  // "<trace file name>.buffer"
constexpr size_t kBufferFileSuffixLength = sizeof kBufferFileSuffix - 1;
constexpr char kBufferFileMagic[8] = {'Z', 'R', 'D', 'B', 'U', 'F', 'F', '1'};
constexpr uint32_t kBufferFileVersion = 1;
constexpr size_t kBufferFileHeaderSize = 4096;

// What a recovery notes before it changes the trace file, so that a second
// recovery after one that was cut short does the same again (§15).
struct RecoveryNotes {
    uint32_t begun;       // 1: the rest is set
    uint32_t writeBlock;  // the written block goes first
    uint32_t walk;        // then the open block's committed pieces
    uint32_t unused;
    uint64_t base;        // the trace file is cut back to this size first
};

struct BufferFileHeader {
    char magic[8];  // stored last at creation: a file without it was never in use
    uint32_t version;
    uint32_t headerSize;
    uint32_t blockSize;
    uint32_t granuleSize;
    uint64_t regionSize;
    uint64_t traceVolume;  // the trace file the pieces belong to
    uint64_t traceIndex;
    uint32_t pid;
    uint32_t unused;
    RecoveryNotes recovery;
};

constexpr size_t kRegionOffset = kBufferFileHeaderSize;
constexpr size_t kBufferFileSize = kBufferFileHeaderSize + sizeof(SinkRegion);
static_assert(sizeof(BufferFileHeader) <= kBufferFileHeaderSize, "the header fits its page");

inline SinkRegion* RegionOfBufferFile(void* view) {
    return reinterpret_cast<SinkRegion*>(static_cast<char*>(view) + kRegionOffset);
}

// The longest path of a buffer file or its trace file handled, with its terminator.
constexpr size_t kBufferPathCapacity = 1024;

// Fills the header of a new buffer file for the trace file `trace`; its
// mark goes in last, so that a file whose maker died before is never used.
void WriteBufferFileHeader(BufferFileHeader& header, uint64_t traceVolume, uint64_t traceIndex, uint32_t pid);

// True for "<name>.buffer" with a non-empty name.
bool IsBufferFileName(const char* name);

// "<directory><separator><name>" into `path`, the separator only when the
// directory does not end with one; false when it does not fit.
bool JoinBufferPath(const char* directory, const char* name, size_t nameLength, char (&path)[kBufferPathCapacity]);

#endif  // ZURUREDU_BUFFER_FILE_H
