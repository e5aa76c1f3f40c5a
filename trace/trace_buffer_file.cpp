#include "trace/trace_buffer_file.h"

#include <atomic>
#include <cstring>

#include "survival/buffer_file.h"

namespace {
QDHeldFile g_buffer = {QD_NO_FILE, 0, nullptr, 0};
char g_bufferPath[kBufferPathCapacity];

void ReleaseBufferFile() { QDHeldFileClose(&g_buffer, g_bufferPath); }

void ForgetBufferFile() { QDHeldFileForgetInForkChild(&g_buffer); }

// The header names the build's layout and the trace file; its mark goes in
// last, so that a file whose maker died before is seen as never used.
void WriteHeader(BufferFileHeader& header, const QDFileIdentity& trace, uint32_t pid) {
    header.version = kBufferFileVersion;
    header.headerSize = kBufferFileHeaderSize;
    header.blockSize = kTraceBlockSize;
    header.granuleSize = kGranuleSize;
    header.regionSize = sizeof(SinkRegion);
    header.traceVolume = trace.volume;
    header.traceIndex = trace.index;
    header.pid = pid;
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(header.magic, kBufferFileMagic, sizeof header.magic);
}
}  // namespace

SinkMemory OpenBufferFile(const char* tracePath, QDFileHandle traceFile, uint32_t pid) {
    const size_t length = std::strlen(tracePath);
    QDFileIdentity identity{};
    if (length + kBufferFileSuffixLength >= sizeof g_bufferPath || QDFileGetIdentity(traceFile, &identity) != QD_OK) {
        return SinkMemory{};
    }
    std::memcpy(g_bufferPath, tracePath, length);
    std::memcpy(g_bufferPath + length, kBufferFileSuffix, kBufferFileSuffixLength + 1);
    if (QDHeldFileCreate(g_bufferPath, kBufferFileSize, &g_buffer) != QD_OK) return SinkMemory{};
    WriteHeader(*static_cast<BufferFileHeader*>(g_buffer.view), identity, pid);
    return SinkMemory{RegionOfBufferFile(g_buffer.view), &ReleaseBufferFile, &ForgetBufferFile};
}
