/*
 * Marks a new buffer file as usable by filling its header, and does the name arithmetic that ties
 * a buffer file to the trace file beside it.
 */
#include "survival/buffer_file.h"

#include <atomic>
#include <cstring>

#include "platform/qd_platform.h"

void WriteBufferFileHeader(BufferFileHeader& header, uint64_t traceVolume, uint64_t traceIndex, uint32_t pid) {
    header.version = kBufferFileVersion;
    header.headerSize = kBufferFileHeaderSize;
    header.blockSize = kTraceBlockSize;
    header.granuleSize = kGranuleSize;
    header.regionSize = sizeof(SinkRegion);
    header.traceVolume = traceVolume;
    header.traceIndex = traceIndex;
    header.pid = pid;
    // Only the order of the stores matters, to a reader after this process
    // died: the compiler keeps them in order, and so does the processor.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(header.magic, kBufferFileMagic, sizeof header.magic);
}

bool IsBufferFileName(const char* name) {
    const size_t length = std::strlen(name);
    // The length test comes first so that the subtraction below cannot wrap. "a.buffer" has 8
    // characters and passes; ".buffer" has 7 and fails. The suffix must match in case.
    return length > kBufferFileSuffixLength &&
           std::memcmp(name + length - kBufferFileSuffixLength, kBufferFileSuffix, kBufferFileSuffixLength) == 0;
}

bool JoinBufferPath(const char* directory, const char* name, size_t nameLength, char (&path)[kBufferPathCapacity]) {
    const size_t directoryLength = std::strlen(directory);
    const bool separator = directoryLength > 0 && !QDIsPathSeparatorW(static_cast<unsigned char>(directory[directoryLength - 1]));
    const size_t length = directoryLength + (separator ? 1 : 0) + nameLength;
    // The length leaves out the terminator, so 1023 characters fit and 1024 do not.
    if (length >= sizeof path) return false;
    std::memcpy(path, directory, directoryLength);
    if (separator) path[directoryLength] = QD_PATH_SEPARATOR;
    // Only nameLength bytes are taken, so a caller can drop a suffix by passing a shorter length.
    std::memcpy(path + length - nameLength, name, nameLength);
    path[length] = 0;
    return true;
}
