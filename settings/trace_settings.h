// The six trace settings: where they are, their names and defaults, the
// limits of their texts, and the read of one value.
#ifndef ZURUREDU_TRACE_SETTINGS_H
#define ZURUREDU_TRACE_SETTINGS_H

#include <cstddef>
#include <cstdint>

#include "zururedu.h"

struct RegKeyRef;

// Key of the six trace settings, under the machine root. A macro as well, so
// that the set-up failure messages can name it in their literal texts.
#define ZURUREDU_TRACE_SETTINGS_KEY "Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics"
inline constexpr char kTraceSettingsKey[] = ZURUREDU_TRACE_SETTINGS_KEY;

struct TraceSettingDefinition {
    const char* name;         // registry value name
    const char* defaultText;  // written back when the value is missing; null: none
};
inline constexpr TraceSettingDefinition kDebuggerSetting = {"Trace with OutputDebugString", "no"};
inline constexpr TraceSettingDefinition kLevelSetting = {"Trace Level", "none"};
inline constexpr TraceSettingDefinition kModulesSetting = {"Trace Modules", "all"};
inline constexpr TraceSettingDefinition kAppendSetting = {"Trace Append", "yes"};
inline constexpr TraceSettingDefinition kDirectorySetting = {"Trace Directory", nullptr};
inline constexpr TraceSettingDefinition kBufferLengthSetting = {"Trace Buffer Length", "32"};

// In the order in which a load reads them.
inline constexpr const TraceSettingDefinition* kTraceSettingsInReadOrder[] = {
    &kDebuggerSetting, &kLevelSetting,     &kModulesSetting,
    &kAppendSetting,   &kDirectorySetting, &kBufferLengthSetting,
};

// The dump length of a process before its settings are read and after unload:
// the value of the default text.
constexpr uint32_t DecimalValue(const char* digits, uint32_t value = 0) {
    return *digits ? DecimalValue(digits + 1, value * 10 + static_cast<uint32_t>(*digits - '0')) : value;
}
inline constexpr uint32_t kDefaultBufferLength = DecimalValue(kBufferLengthSetting.defaultText);

// The bytes a dump of `length` bytes shows with the buffer length `buflen`:
// never more than 4,095 rows.
constexpr uint32_t kMaxDumpBytes = 65520;
constexpr uint32_t DumpBytesShown(uint32_t length, uint32_t buflen) {
    uint32_t shown = length < buflen ? length : buflen;
    return shown < kMaxDumpBytes ? shown : kMaxDumpBytes;
}

// A setting's text buffer, and the bytes a read offers the registry: 126
// UTF-16 characters and the terminator.
constexpr size_t kSettingTextSize = 256;
constexpr uint32_t kSettingReadCapacity = kSettingTextSize - 1;
// The longest value a read takes whole, in UTF-16 characters.
constexpr uint32_t kMaxSettingCharacters = kSettingReadCapacity / sizeof(char16_t) - 1;

// A trace file's path with its terminator: the size of DConfig's path field.
constexpr size_t kTracePathSize = sizeof(DConfigRecord::traceFile);
// Characters of a trace file's name after its directory.
constexpr size_t kTraceFileNameBound = 60;
// The longest trace directory in narrow bytes, with its final separator: the
// path field less the file name, its terminator and one more byte, which the
// directory limit has always left free.
constexpr size_t kMaxTraceDirectoryLength = kTracePathSize - kTraceFileNameBound - 1 - 1;

// Reads one setting into `text`. The registry's status, or 1 when the value
// is not a string or not convertible; on 0, `*value` points into `text` past
// the value's leading blanks and tabs. A null key reads as QD_E_FAIL.
// Writes nothing back.
uint32_t ReadTraceSetting(const RegKeyRef* key, const TraceSettingDefinition& setting,
                          char (&text)[kSettingTextSize], const char** value);

#endif  // ZURUREDU_TRACE_SETTINGS_H
