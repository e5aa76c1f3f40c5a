// The Windows calls the library makes, given their nearest Linux meaning.
#include "platform/qd_platform.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "executable_path.h"
#include "fork_rules.h"
#include "quiet_write.h"

namespace {
// The calling thread's id, read once per thread (0 = not read yet). A fork
// child's thread has an id of its own: QDThreadIdForgetInForkChild.
thread_local uint32_t t_threadId = 0;

uint32_t ReadThreadId() {
    t_threadId = static_cast<uint32_t>(syscall(SYS_gettid));
    return t_threadId;
}

// Set once standard error has no reader or is a file at its size limit:
// nothing more goes there for the rest of the process.
std::atomic<bool> standardErrorClosed{false};
}  // namespace

void QDThreadIdForgetInForkChild() { t_threadId = 0; }

namespace qdsys {

void OutputDebugStringA(const char* text) {
    if (standardErrorClosed.load(std::memory_order_relaxed)) return;
    // One write, so lines of different threads and processes stay whole.
    const int error = WriteAllQuietly(STDERR_FILENO, text, std::strlen(text));
    if (error == EPIPE || error == EFBIG) standardErrorClosed.store(true, std::memory_order_relaxed);
}

uint32_t GetCurrentThreadId() { return t_threadId != 0 ? t_threadId : ReadThreadId(); }

uint32_t GetModuleFileNameW(void* /*module*/, char16_t* buffer, uint32_t size) {
    if (size == 0) return 0;
    char path[kExecutablePathSize];
    if (!ReadExecutablePath(path, sizeof path)) return 0;
    if (!QDAnsiToUnicode(buffer, path, size * sizeof(char16_t))) {
        // Does not fit: like Windows, report the full buffer size (text left empty).
        return size;
    }
    return static_cast<uint32_t>(QDStrLenW(buffer));
}

}  // namespace qdsys
