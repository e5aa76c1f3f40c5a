/*
 * Settles the trace directory from two sources in turn: the text of the setting, judged by its
 * length and last character, and, when that text is missing, unreadable or rejected, a logs
 * directory below InstallData. Lengths are checked before anything is copied, so each copy into
 * the path is already known to fit. Each source leaves its own outcome, which tells a caller why
 * the path came out empty or where it came from.
 */
#include "settings/trace_directory.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "settings/trace_settings.h"

namespace {
void Derive(TraceDirectoryResolution* out) {
    out->path[0] = 0;
    char16_t wide[kSettingTextSize / sizeof(char16_t)];
    uint32_t length = kSettingReadCapacity;
    if (GetInstallData(&length, wide, kAllInstallKinds, &out->origin) != 0) {
        out->derived = DerivedDirectory::kNoInstallData;
        return;
    }
    // A narrow form longer than the directory limit gives no directory rather
    // than a path that would not hold the file name.
    char directory[kSettingTextSize];
    if (!QDUnicodeToAnsi(directory, wide, sizeof directory)) {
        out->derived = DerivedDirectory::kNotConvertible;
        return;
    }
    const char logs[] = {QD_PATH_SEPARATOR, 'l', 'o', 'g', 's', QD_PATH_SEPARATOR, 0};
    // The logs part counts 6 bytes, so an InstallData of exactly the limit less 6 is still taken.
    if (std::strlen(directory) + std::strlen(logs) > kMaxTraceDirectoryLength) {
        out->derived = DerivedDirectory::kTooLong;
        return;
    }
    std::strcpy(out->path, directory);
    std::strcat(out->path, logs);
    out->derived = DerivedDirectory::kUsed;
}

DirectoryValue JudgeValue(const char* value) {
    size_t length = std::strlen(value);
    if (length == 0) return DirectoryValue::kEmpty;
    if (length > kMaxTraceDirectoryLength) return DirectoryValue::kTooLong;
    if (value[length - 1] == QD_PATH_SEPARATOR) return DirectoryValue::kUsed;
    // Only a text without a final separator gets here. At exactly the limit there is no room to
    // add one; a byte shorter, it ends at the limit once added.
    if (length >= kMaxTraceDirectoryLength) return DirectoryValue::kTooLongWithoutSeparator;
    return DirectoryValue::kUsedSeparatorAdded;
}
}  // namespace

void ResolveTraceDirectory(const RegKeyRef* key, TraceDirectoryResolution* out) {
    out->path[0] = 0;
    // This stands when the setting is used, since Derive does not run then.
    out->derived = DerivedDirectory::kNotTried;
    out->origin = {0, nullptr};
    char text[kSettingTextSize];
    const char* value = nullptr;
    out->readStatus = ReadTraceSetting(key, kDirectorySetting, text, &value);
    if (out->readStatus != 0) {
        out->value = out->readStatus == QD_E_NOT_FOUND ? DirectoryValue::kMissing : DirectoryValue::kUnreadable;
        return Derive(out);
    }
    out->value = JudgeValue(value);
    if (out->value != DirectoryValue::kUsed && out->value != DirectoryValue::kUsedSeparatorAdded) {
        return Derive(out);
    }
    std::strcpy(out->path, value);
    if (out->value == DirectoryValue::kUsedSeparatorAdded) {
        size_t length = std::strlen(out->path);
        out->path[length] = QD_PATH_SEPARATOR;
        out->path[length + 1] = 0;
    }
}
