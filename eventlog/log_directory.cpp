/*
 * Finds the log directory, records it in the registry if it was not read from there, and makes
 * sure it exists. Creation tries the cheap cases first, opening the path and then creating it in
 * one call, and walks the levels only when both fail.
 */
#include "eventlog/log_directory.h"

#include <new>
#include <vector>

#include "platform/qd_platform.h"
#include "settings/event_log_directory.h"

namespace {
constexpr uint32_t kDirectoryMode = 0770;

// Access denied must not end the walk: a parent this process may not create can still have a level
// below it that opens.
bool CountsAsCreated(QDStatus status) {
    return status == QD_OK || status == QD_E_ALREADY_EXISTS || status == QD_E_ACCESS_DENIED;
}
}  // namespace

uint32_t GetEventLogDirectory(char16_t* buffer, uint32_t size) {
    if (size < MinEventLogDirectorySize()) {
        if (size > 0) buffer[0] = 0;
        return QD_E_FAIL;
    }
    InstallValueOrigin origin;
    if (FindEventLogDirectory(buffer, size, &origin) != EventLogDirectorySource::kConfigured) {
        // The size is in bytes, two per character, without the terminator: 7 characters give 14.
        uint32_t bytes = static_cast<uint32_t>(2 * QDStrLenW(buffer));
        QDStatus written = QDRegistrySetValue(QD_ROOT_MACHINE, kEventLogRegistryKey, kEventLogDirectoryValue,
                                              QD_REG_STRING, buffer, bytes);
        if (written != QD_OK) return written;
    }
    CreateDirectoryPath(buffer);
    return QD_OK;
}

uint32_t CreateDirectoryPath(const char16_t* path) {
    // A copy of its own: the walk ends each level with a terminator in place.
    size_t length = QDStrLenW(path);
    std::vector<char16_t> copy;
    try {
        copy.assign(path, path + length + 1);
    } catch (const std::bad_alloc&) {
        return QD_E_FAIL;
    }
    char16_t* text = copy.data();

    QDDirHandle handle = nullptr;
    if (QDDirOpen(text, &handle) == QD_OK) {
        QDDirClose(handle);
        return QD_OK;
    }
    QDStatus status = QDDirCreate(text, kDirectoryMode);
    if (CountsAsCreated(status)) return status;

    // One level at a time: each prefix up to and including a separator, then
    // the whole path.
    for (size_t at = 0;;) {
        // For "/var/log/x" the prefixes are "/", "/var/", "/var/log/" and the whole path. The
        // character behind each prefix is saved, replaced by the terminator and put back before
        // the next level.
        size_t separator = at;
        while (text[separator] != 0 && !QDIsPathSeparatorW(text[separator])) ++separator;
        bool last = text[separator] == 0;
        size_t end = last ? separator : separator + 1;
        char16_t saved = text[end];
        text[end] = 0;

        if (QDDirOpen(text, &handle) == QD_OK) {
            QDDirClose(handle);
            status = QD_OK;
        } else {
            status = QDDirCreate(text, kDirectoryMode);
            if (!CountsAsCreated(status)) return status;
        }
        if (last) return status;
        text[end] = saved;
        at = end;
    }
}
