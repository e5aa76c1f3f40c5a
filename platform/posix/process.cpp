// Process and host information on Linux.
#include "platform/qd_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "executable_path.h"

// The name is UTF-8. A process that cannot read its own link, or whose path
// is not UTF-8, falls back to the name it was started under, bytes as they are.
QDStatus QDProcessGetName(uint32_t pid, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return QD_E_INVALID_ARG;
    buffer[0] = 0;
    if (pid != QDProcessGetID()) return QD_E_INVALID_ARG;
    char16_t name[kExecutablePathSize];
    if (QDProcessGetNameW(name, kExecutablePathSize) == QD_OK)
        return QDUnicodeToAnsi(buffer, name, size) ? QD_OK : QD_E_MORE_DATA;
    const size_t length = std::strlen(program_invocation_short_name);
    if (length >= size) return QD_E_MORE_DATA;
    std::memcpy(buffer, program_invocation_short_name, length + 1);
    return QD_OK;
}

uint32_t QDProcessGetID() { return static_cast<uint32_t>(getpid()); }

void QDModuleSetInitialized(const void* /*module*/, int /*initialized*/) {
    // Nothing on Linux tracks loaded modules; the announcement has no effect.
}

QDStatus QDGetHostName(char16_t* buffer, uint32_t capacity) {
    char host[256];
    if (gethostname(host, sizeof host) != 0) return QD_E_FAIL;
    host[sizeof host - 1] = 0;
    return QDAnsiToUnicode(buffer, host, capacity * sizeof(char16_t)) ? QD_OK : QD_E_FAIL;
}

// A process that can open /dev/tty has a controlling terminal; a daemon or a
// service has none.
QDStatus QDProcessIsInteractive(bool* interactive) {
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) close(tty);
    *interactive = tty >= 0;
    return QD_OK;
}
