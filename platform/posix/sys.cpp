// The Windows calls the library makes, given their nearest Linux meaning.
#include "qd_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "executable_path.h"

namespace {
// The calling thread's id, read once per thread (0 = not read yet). A fork
// child's thread has an id of its own: the child handler forgets the
// inherited one; the child's other threads did not survive the fork.
thread_local uint32_t t_threadId = 0;

void ForgetThreadIdInForkChild() { t_threadId = 0; }

uint32_t ReadThreadId() {
    static const int registered = pthread_atfork(nullptr, nullptr, &ForgetThreadIdInForkChild);
    (void)registered;
    t_threadId = static_cast<uint32_t>(syscall(SYS_gettid));
    return t_threadId;
}
}  // namespace

namespace qdsys {

void OutputDebugStringA(const char* text) {
    // One write, so lines of different threads and processes stay whole.
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

uint32_t GetCurrentThreadId() { return t_threadId != 0 ? t_threadId : ReadThreadId(); }

uint32_t GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

int ProcessIdToSessionId(uint32_t /*pid*/, uint32_t* session) {
    // Session 0 is where services run: a process without a controlling terminal.
    int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) close(tty);
    *session = tty >= 0 ? 1 : 0;
    return 1;
}

uint32_t GetWindowsDirectoryW(char16_t* buffer, uint32_t size) {
    static const char16_t kSystemLogDir[] = u"/var/log";
    const uint32_t length = sizeof kSystemLogDir / sizeof(char16_t) - 1;
    if (size <= length) return length + 1;  // too small: the size it needs
    QDStrCpyW(buffer, kSystemLogDir);
    return length;
}

uint32_t GetModuleFileNameW(void* /*module*/, char16_t* buffer, uint32_t size) {
    if (size == 0) return 0;
    char path[4096];
    if (!ReadExecutablePath(path, sizeof path)) return 0;
    if (!QDAnsiToUnicode(buffer, path, size * sizeof(char16_t))) {
        // Does not fit: like Windows, report the full buffer size (text left empty).
        return size;
    }
    return static_cast<uint32_t>(QDStrLenW(buffer));
}

}  // namespace qdsys
