// Process and host information on Linux.
#include "qd_platform.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "executable_path.h"

QDStatus QDProcessGetName(uint32_t /*pid*/, char* buffer, uint32_t size) {
    if (size == 0) return QD_E_FAIL;
    // The executable's file name; a process that cannot read its own link
    // falls back to the name it was started under.
    char path[4096];
    const char* name = program_invocation_short_name;
    if (ReadExecutablePath(path, sizeof path)) {
        const char* slash = std::strrchr(path, '/');
        name = slash ? slash + 1 : path;
    }
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = 0;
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
