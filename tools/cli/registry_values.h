// The registry keys and values the library reads, addressed read-only or
// written one value at a time.
#ifndef ZURUREDU_CLI_REGISTRY_VALUES_H
#define ZURUREDU_CLI_REGISTRY_VALUES_H

#include <cstdint>
#include <optional>
#include <string>

#include "platform/qd_platform.h"

extern const char kSettingsKeyPath[];      // the trace settings, machine root
extern const char16_t kEventLogKeyPath[];  // EventLogDirectory, machine root

// "HKEY_LOCAL_MACHINE\<path>" or "HKEY_CURRENT_USER\<path>".
std::string RootedKeyName(uint32_t root, const std::string& path);

// One trace setting read exactly as the library reads it: 255 bytes offered,
// a string type, converted to narrow text, leading blanks and tabs skipped.
struct SettingText {
    QDStatus status = QD_E_NOT_FOUND;  // 0: read; otherwise why it counts as missing
    std::string text;                  // when read: the value after its leading blanks
    bool read() const { return status == QD_OK; }
};
SettingText ReadSettingText(const char* valueName);

// Writes or removes one trace setting; the layer's status.
QDStatus WriteSettingText(const char* valueName, const std::string& text);
QDStatus DeleteSetting(const char* valueName);

// True when a value of this text, once written, reads back through
// ReadSettingText whole (it fits the 255 bytes the library offers).
bool SettingTextFits(const std::string& text);

// "0x80070005" and, for the usual statuses, a word: "(access denied)".
std::string DescribeStatus(QDStatus status);

#endif  // ZURUREDU_CLI_REGISTRY_VALUES_H
