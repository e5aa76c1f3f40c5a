#include "eventlog/log_directory.h"

#include <new>
#include <vector>

#include "eventlog/install_info.h"
#include "qd_platform.h"

namespace {

const char16_t kEventLogKey[] = u"SOFTWARE\\Kolvane\\Vesk\\Event Log";
const char16_t kEventLogValue[] = u"EventLogDirectory";
const char16_t kLogsLevel[] = {QD_PATH_SEPARATOR_W, u'l', u'o', u'g', u's', 0};
constexpr uint32_t kLogsLevelLength = 5;
constexpr uint32_t kInstallKinds = 10;  // Client, Workgroup, Server
constexpr uint32_t kDirectoryMode = 0770;

bool CountsAsCreated(QDStatus status) {
    return status == QD_OK || status == QD_E_ALREADY_EXISTS || status == QD_E_ACCESS_DENIED;
}

// The configured directory. The read's byte budget leaves room for the
// "/logs" that a derived path gets; a read only counts when it ends in its
// terminator inside that budget.
bool ReadConfiguredDirectory(char16_t* buffer, uint32_t size) {
    uint32_t budget = size - (kLogsLevelLength + 1);
    uint32_t length = budget;
    uint32_t type = 0;
    if (QDRegistryGetValue(QD_ROOT_MACHINE, kEventLogKey, kEventLogValue, &type, buffer, &length) != QD_OK)
        return false;
    uint32_t characters = length / sizeof(char16_t);
    return characters >= 1 && length <= budget && buffer[characters - 1] == 0;
}

// <InstallData or InstallDir>/logs. The lookups take `size` as a byte count:
// they leave at most size / 2 - 1 characters, so the level always fits.
bool DeriveFromInstallInfo(char16_t* buffer, uint32_t size) {
    uint32_t length = size;
    if (GetInstallData(&length, buffer, kInstallKinds) != 0 &&
        GetInstallDir(&length, buffer, kInstallKinds) != 0)
        return false;
    QDStrCatW(buffer, kLogsLevel);
    return true;
}

void UseWindowsDirectory(char16_t* buffer, uint32_t size) {
    uint32_t length = qdsys::GetWindowsDirectoryW(buffer, size);
    if (length == 0 || length >= size) QDStrCpyW(buffer, u"C:");
}

}  // namespace

uint32_t GetEventLogDirectory(char16_t* buffer, uint32_t size) {
    // Room for "C:" or a derived path with its level; the caller's 280 is plenty.
    if (size <= 2 * (kLogsLevelLength + 1)) {
        if (size > 0) buffer[0] = 0;
        return QD_E_FAIL;
    }
    if (!ReadConfiguredDirectory(buffer, size)) {
        if (!DeriveFromInstallInfo(buffer, size)) UseWindowsDirectory(buffer, size);
        uint32_t bytes = static_cast<uint32_t>(2 * QDStrLenW(buffer));
        QDStatus written =
            QDRegistrySetValue(QD_ROOT_MACHINE, kEventLogKey, kEventLogValue, QD_REG_STRING, buffer, bytes);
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
