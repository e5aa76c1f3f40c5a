/*
 * Creates and maps the buffer file, writes its header and hands its region to the sink with the
 * functions that release or forget it. Those take no arguments, so the held file and its path stay
 * in globals, one buffer file at a time.
 */
#include "trace/trace_buffer_file.h"

#include <cstring>

#include "survival/buffer_file.h"

namespace {
QDHeldFile g_buffer = {QD_NO_FILE, 0, nullptr, 0};
char g_bufferPath[kBufferPathCapacity];

void ReleaseBufferFile() { QDHeldFileClose(&g_buffer, g_bufferPath); }

void ForgetBufferFile() { QDHeldFileForgetInForkChild(&g_buffer); }
}  // namespace

SinkMemory OpenBufferFile(const char* tracePath, QDFileHandle traceFile, uint32_t pid) {
    const size_t length = std::strlen(tracePath);
    QDFileIdentity identity{};
    // Equality is refused too: the suffix's terminator needs the last byte.
    if (length + kBufferFileSuffixLength >= sizeof g_bufferPath || QDFileGetIdentity(traceFile, &identity) != QD_OK) {
        return SinkMemory{};
    }
    std::memcpy(g_bufferPath, tracePath, length);
    std::memcpy(g_bufferPath + length, kBufferFileSuffix, kBufferFileSuffixLength + 1);
    if (QDHeldFileCreate(g_bufferPath, kBufferFileSize, &g_buffer) != QD_OK) return SinkMemory{};
    WriteBufferFileHeader(*static_cast<BufferFileHeader*>(g_buffer.view), identity.volume, identity.index, pid);
    return SinkMemory{RegionOfBufferFile(g_buffer.view), &ReleaseBufferFile, &ForgetBufferFile};
}
