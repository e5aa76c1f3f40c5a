// Directories on Linux; errno values map to the layer's statuses.
#include "platform/qd_platform.h"
#include "errno_status.h"
#include "no_throw.h"
#include "syscalls.h"
#include "utf.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <string>

namespace {
// A path that is not valid UTF-16 fails here instead of being altered, so no directory under a
// different name is opened or created.
bool ToNarrowPath(const char16_t* path, std::string& out) {
    return NoThrow(false, [&] { return qdutf::Utf16ToUtf8(path, QDStrLenW(path), out, qdutf::OnInvalid::Fail); });
}
}  // namespace

QDStatus QDDirOpen(const char16_t* path, QDDirHandle* handle) {
    std::string narrow;
    if (!ToNarrowPath(path, narrow)) return QD_E_FAIL;
    DIR* dir = opendir(narrow.c_str());
    if (!dir) return StatusFromErrno(errno);
    *handle = dir;
    return QD_OK;
}

void QDDirClose(QDDirHandle handle) {
    if (handle) closedir(static_cast<DIR*>(handle));
}

QDStatus QDDirCreate(const char16_t* path, uint32_t mode) {
    std::string narrow;
    if (!ToNarrowPath(path, narrow)) return QD_E_FAIL;
    return qdsyscall::Mkdir(narrow.c_str(), static_cast<mode_t>(mode)) == 0 ? QD_OK : StatusFromErrno(errno);
}

// A visitor that returns false ends the listing early, and the result is still QD_OK. The name
// lies in readdir's own storage, so a visitor that keeps it past its return must copy it.
QDStatus QDDirListA(const char* path, bool (*visit)(const char* name, void* context), void* context) {
    DIR* dir = opendir(path);
    if (!dir) return StatusFromErrno(errno);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (!visit(name, context)) break;
    }
    closedir(dir);
    return QD_OK;
}

// The two results count differently: success gives the length without the terminator, a short
// buffer the size with it. For a path of 8 characters, size 8 returns 9 and writes nothing, while
// size 9 returns 8.
uint32_t QDSystemLogDirectoryW(char16_t* buffer, uint32_t size) {
    static const char16_t kSystemLogDir[] = u"" QD_SYSTEM_LOG_DIR;
    const uint32_t length = sizeof kSystemLogDir / sizeof(char16_t) - 1;
    if (size <= length) return length + 1;  // too small: the size it needs
    QDStrCpyW(buffer, kSystemLogDir);
    return length;
}
