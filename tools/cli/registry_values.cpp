#include "tools/cli/registry_values.h"

#include <cstdio>
#include <cstring>

#include "tools/cli/platform_notes.h"
#include "tools/cli/wide_text.h"
#include "trace/registry_strings.h"
#include "trace/settings_loader.h"

const char kSettingsKeyPath[] = "Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";
const char16_t kEventLogKeyPath[] = u"SOFTWARE\\Kolvane\\Vesk\\Event Log";

namespace {

// The key record of the settings, released at the end of the scope.
class SettingsKey {
public:
    SettingsKey() {
        if (RegKeyRefCreate(QD_ROOT_MACHINE, kSettingsKeyPath, &key_) != 0) key_ = nullptr;
    }
    ~SettingsKey() {
        if (key_) RegKeyRefFree(key_);
    }
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    const RegKeyRef* get() const { return key_; }

private:
    RegKeyRef* key_ = nullptr;
};
}  // namespace

std::string RootedKeyName(uint32_t root, const std::string& path) {
    return std::string(root == QD_ROOT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") + path;
}

SettingText ReadSettingText(const char* valueName) {
    SettingText result;
    SettingsKey key;
    if (!key.get()) {
        result.status = QD_E_FAIL;
        return result;
    }
    char text[256];
    uint32_t capacity = kSettingReadCapacity;
    result.status = RegReadString(key.get(), valueName, text, &capacity);
    if (result.read()) {
        const char* start = text;
        while (*start == ' ' || *start == '\t') ++start;
        result.text = start;
    }
    return result;
}

QDStatus WriteSettingText(const char* valueName, const std::string& text) {
    SettingsKey key;
    if (!key.get()) return QD_E_FAIL;
    return RegWriteString(key.get(), valueName, text.c_str(), static_cast<uint32_t>(
                                                                  Wide(text).size()));
}

QDStatus DeleteSetting(const char* valueName) {
    return QDRegistryDeleteValue(QD_ROOT_MACHINE, Wide(kSettingsKeyPath).c_str(),
                                 Wide(valueName).c_str());
}

bool SettingTextFits(const std::string& text) {
    std::optional<std::u16string> wide = ToWide(text);
    if (!wide) return false;
    uint32_t bytes = static_cast<uint32_t>(wide->size() * 2 + 2);
    if (bytes > kSettingReadCapacity) return false;
    // The library converts it back into a buffer of 256 bytes.
    char narrow[kSettingReadCapacity + 1];
    return QDUnicodeToAnsi(narrow, wide->c_str(), sizeof narrow) != 0;
}

std::string DescribeStatus(QDStatus status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
    // Statuses whose meaning for a value is the layer's own; the others in the system's words.
    std::string words;
    if (status == QD_E_MORE_DATA) words = "too long";
    if (status == 1) words = "not a string, or not convertible";
    if (words.empty()) words = SystemStatusText(status);
    if (words.empty() && status == QD_E_FAIL) words = "failed for a reason the system does not name";
    return words.empty() ? std::string(number) : std::string(number) + " (" + words + ")";
}
