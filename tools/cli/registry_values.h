// The trace settings' key, read the library's way or written one value at a
// time.
#ifndef ZURUREDU_CLI_REGISTRY_VALUES_H
#define ZURUREDU_CLI_REGISTRY_VALUES_H

#include <cstdint>
#include <optional>
#include <string>

#include "platform/qd_platform.h"

struct RegKeyRef;
struct TraceSettingDefinition;

// The key record of the trace settings, released at the end of the scope;
// get() is null when it could not be made.
class SettingsKey {
public:
    SettingsKey();
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    const RegKeyRef* get() const { return key_; }

private:
    RegKeyRef* key_ = nullptr;
};

// "HKEY_LOCAL_MACHINE\<path>" or "HKEY_CURRENT_USER\<path>".
std::string RootedKeyName(uint32_t root, const std::string& path);

// One trace setting read exactly as the library reads it.
struct SettingText {
    QDStatus status = QD_E_NOT_FOUND;  // 0: read; otherwise why it counts as missing
    std::string text;                  // when read: the value after its leading blanks
    bool read() const { return status == QD_OK; }
};
SettingText ReadSettingText(const TraceSettingDefinition& setting);

// Writes `text` as it is, or removes one trace setting; the layer's status.
QDStatus WriteSettingText(const TraceSettingDefinition& setting, const std::u16string& text);
QDStatus DeleteSetting(const TraceSettingDefinition& setting);

// True when a value of this text fits the bytes the library offers to its
// read, and its narrow form the library's text buffer. (One that has no
// narrow form fails the read for another reason.)
bool SettingTextFits(const std::u16string& text);

// "0x80070005" and, for the usual statuses, a word: "(access denied)".
std::string DescribeStatus(QDStatus status);

// True for a failed read that is the store's, not the value's (a store file
// that cannot be parsed or read): every value of the store fails alike.
bool IsStoreFailure(QDStatus status);
// What such a failure is and what to do about it, in one sentence: the store
// file, the line that cannot be parsed, the next step.
std::string DescribeStoreFailure(QDStatus status);
// Why a value cannot be written, with the next step where there is one.
std::string DescribeWriteFailure(QDStatus status);

#endif  // ZURUREDU_CLI_REGISTRY_VALUES_H
