/*
 * Reads, writes and deletes trace settings under one key of the machine root and puts the
 * resulting statuses into words. Reads open the key through SettingsKey and use ReadTraceSetting;
 * writes and deletes call the registry layer by root and path. The failure texts for reading and
 * writing build on DescribeStatus.
 */
#include "tools/cli/registry_values.h"

#include <cstdio>
#include <cstring>

#include "settings/registry_strings.h"
#include "settings/trace_settings.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/wide_text.h"

SettingsKey::SettingsKey() {
    // A failed open leaves a null key, which the destructor then does not free.
    if (RegKeyRefCreate(QD_ROOT_MACHINE, kTraceSettingsKey, &key_) != 0) key_ = nullptr;
}

SettingsKey::~SettingsKey() {
    if (key_) RegKeyRefFree(key_);
}

std::string RootedKeyName(uint32_t root, const std::string& path) {
    return std::string(root == QD_ROOT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") + path;
}

SettingText ReadSettingText(const TraceSettingDefinition& setting) {
    SettingText result;
    const SettingsKey key;
    char text[kSettingTextSize];
    const char* value = nullptr;
    result.status = ReadTraceSetting(key.get(), setting, text, &value);
    // Copied while the local buffer still lives, and only when the status says there is a value.
    if (result.read()) result.text = value;
    return result;
}

QDStatus WriteSettingText(const TraceSettingDefinition& setting, const std::u16string& text) {
    // The size is in bytes and includes the terminator: "on" is 2 * 2 + 2 = 6.
    return QDRegistrySetValue(QD_ROOT_MACHINE, Wide(kTraceSettingsKey).c_str(), Wide(setting.name).c_str(),
                              QD_REG_STRING, text.c_str(), static_cast<uint32_t>(text.size() * 2 + 2));
}

QDStatus DeleteSetting(const TraceSettingDefinition& setting) {
    return QDRegistryDeleteValue(QD_ROOT_MACHINE, Wide(kTraceSettingsKey).c_str(), Wide(setting.name).c_str());
}

bool SettingTextFits(const std::u16string& text) {
    // The first limit is in bytes of UTF-16 with the terminator, the second in narrow characters,
    // where the strict comparison leaves room for the terminator. Text with no narrow form is
    // judged by the first alone.
    if (text.size() * 2 + 2 > kSettingReadCapacity) return false;
    const std::optional<std::string> narrow = ToNarrow(text);
    return !narrow || narrow->size() < kSettingTextSize;
}

std::string DescribeStatus(QDStatus status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
    // Statuses whose meaning for a value is the layer's own; the others in the system's words.
    std::string words;
    if (status == QD_E_MORE_DATA) words = "too long";
    if (status == 1) words = "not a string, or not convertible";
    // The system is asked only when the layer has no words of its own, and the general failure
    // gets its phrase only when the system has none either. What is still unnamed stays a bare
    // number.
    if (words.empty()) words = SystemStatusText(status);
    if (words.empty() && status == QD_E_FAIL) words = "failed for a reason the system does not name";
    return words.empty() ? std::string(number) : std::string(number) + " (" + words + ")";
}

bool IsStoreFailure(QDStatus status) {
    // The value's own: absent, too long, not a string or not convertible.
    return status != QD_OK && status != QD_E_NOT_FOUND && status != QD_E_MORE_DATA && status != 1;
}

std::string DescribeStoreFailure(QDStatus status) {
    // The bad-format text is a full message naming the store, so it goes out without the prefix or
    // the number.
    if (status == QD_E_BAD_FORMAT) return SystemStatusText(status);
    return "cannot read " + MachineSettingsStore() + ": " + DescribeStatus(status);
}

std::string DescribeWriteFailure(QDStatus status) {
    if (status == QD_E_BAD_FORMAT) return SystemStatusText(status);
    // Only a denial comes with advice, because another user or another directory can get past it.
    if (status == QD_E_ACCESS_DENIED) {
        return "this user may not change " + MachineSettingsStore() + "; " + AccessDeniedAdvice();
    }
    return DescribeStatus(status);
}
