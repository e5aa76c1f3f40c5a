// LoadTraceConfig: the six trace settings, read once per process.
#include "trace/settings_loader.h"

#include <cstring>

#include "eventlog/install_info.h"
#include "eventlog/trace_failure.h"
#include "platform/qd_platform.h"
#include "trace/dconfig.h"
#include "trace/registry_strings.h"
#include "trace/setting_text.h"
#include "trace/trace_file.h"

const char kTraceSettingsKey[] = "Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";

namespace {

const char kKeyFailure[] =
    "zururedu trace file registry entry Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics could "
    "not be opened or set";
const char kNoDirectory[] =
    "zururedu trace file registry entry "
    "Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics\\Trace Directory not set";

struct Setting {
    const char* name;
    const char* defaultText;  // written back when the value is missing; null: none
};
const Setting kToDebugger = {"Trace with OutputDebugString", "no"};
const Setting kLevel = {"Trace Level", "none"};
const Setting kModules = {"Trace Modules", "all"};
const Setting kAppend = {"Trace Append", "yes"};
const Setting kDirectory = {"Trace Directory", nullptr};
const Setting kBufferLength = {"Trace Buffer Length", "32"};

const char* SkipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

// Reads one setting into `text` (256 bytes) and returns its value without
// leading blanks, or null when it is missing (its default is then written back).
const char* ReadSetting(const RegKeyRef* key, const Setting& setting, char (&text)[256]) {
    uint32_t capacity = kSettingReadCapacity;
    if (RegReadString(key, setting.name, text, &capacity) == 0) return SkipBlanks(text);
    if (setting.defaultText) {
        RegWriteString(key, setting.name, setting.defaultText,
                       static_cast<uint32_t>(std::strlen(setting.defaultText)));
    }
    return nullptr;
}

void AppendSeparator(char* path) {
    size_t n = std::strlen(path);
    path[n] = QD_PATH_SEPARATOR;
    path[n + 1] = 0;
}

// Trace directory from the installation data: "<InstallData>/logs/".
void DeriveTraceDirectory(const RegKeyRef* key, char (&text)[256]) {
    DConfig.traceFile[0] = 0;
    char16_t* wide = reinterpret_cast<char16_t*>(text);
    uint32_t length = kSettingReadCapacity;
    if (GetInstallData(&length, wide, 10) != 0) return;
    // A narrow form longer than the directory limit gives no directory rather
    // than a path that would not hold the file name.
    char directory[256];
    if (!QDUnicodeToAnsi(directory, wide, sizeof directory)) return;
    const char logs[] = {QD_PATH_SEPARATOR, 'l', 'o', 'g', 's', QD_PATH_SEPARATOR, 0};
    if (std::strlen(directory) + std::strlen(logs) > kMaxTraceDirectoryLength) return;
    std::strcpy(DConfig.traceFile, directory);
    std::strcat(DConfig.traceFile, logs);
    RegWriteString(key, kDirectory.name, DConfig.traceFile,
                   static_cast<uint32_t>(std::strlen(DConfig.traceFile)));
}

void ReadTraceDirectory(const RegKeyRef* key, char (&text)[256]) {
    const char* value = ReadSetting(key, kDirectory, text);
    if (!value) return DeriveTraceDirectory(key, text);
    size_t length = std::strlen(value);
    if (length == 0 || length > kMaxTraceDirectoryLength) return DeriveTraceDirectory(key, text);
    std::strcpy(DConfig.traceFile, value);
    if (DConfig.traceFile[length - 1] == QD_PATH_SEPARATOR) return;
    if (length >= kMaxTraceDirectoryLength) return DeriveTraceDirectory(key, text);
    AppendSeparator(DConfig.traceFile);
    RegWriteString(key, kDirectory.name, DConfig.traceFile, static_cast<uint32_t>(length + 1));
}

void SetStartingValues() {
    DConfig.buflen = ParseBufferLength(kBufferLength.defaultText);
    DConfig.toDebugger = 0;
    DConfig.append = 1;
    DConfig.traceFile[0] = 0;
    std::strcpy(DConfig.modules, "all");
}

void ReadSettings(const RegKeyRef* key, const char* processName) {
    char text[256];
    if (const char* v = ReadSetting(key, kToDebugger, text)) {
        DConfig.toDebugger = QDStrICmpA(v, "yes") == 0 ? 1 : 0;
    }
    // The level goes from the not-loaded marker to its loaded value in one
    // store (0 when the value is missing), never through a smaller one: the
    // header's inline gate then never refuses a call that the loaded
    // settings would trace.
    const char* levelText = ReadSetting(key, kLevel, text);
    SetTraceLevel(levelText ? ParseTraceLevel(levelText) : 0);
    if (const char* v = ReadSetting(key, kModules, text)) {
        std::strncpy(DConfig.modules, v, sizeof DConfig.modules - 1);
        DConfig.modules[sizeof DConfig.modules - 1] = 0;
    }
    if (const char* v = ReadSetting(key, kAppend, text)) {
        if (QDStrICmpA(v, "no") == 0) DConfig.append = 0;
    }
    ReadTraceDirectory(key, text);

    if (DConfig.toDebugger) {
        DConfig.traceFile[0] = 0;  // the debugger channel; no file whatever the directory
    } else if (DConfig.traceFile[0] == 0) {
        SetTraceState(ZURUREDU_STATE_OFF);
        ReportTraceFailure(processName, kNoDirectory);
    } else {
        OpenTraceFile(processName);
    }

    if (const char* v = ReadSetting(key, kBufferLength, text)) DConfig.buflen = ParseBufferLength(v);
}
}  // namespace

void LoadTraceConfig() {
    const TraceLoaderScope loader;
    if (!loader.admitted()) return;  // unloading: the mutex may be gone
    char processName[260] = {0};
    QDMutexAcquire(DConfig.mutex);
    if (TraceLevel() != kLevelNotLoaded || TraceState() == ZURUREDU_STATE_OFF) {
        QDMutexRelease(DConfig.mutex);
        return;
    }
    DConfig.pid = QDProcessGetID();
    QDProcessGetName(DConfig.pid, processName, sizeof processName);

    RegKeyRef* key = nullptr;
    if (RegKeyRefCreate(QD_ROOT_MACHINE, kTraceSettingsKey, &key) != 0) {
        SetTraceState(ZURUREDU_STATE_OFF);
        SetTraceLevel(0);
        QDMutexRelease(DConfig.mutex);
        ReportTraceFailure(processName, kKeyFailure);
        return;
    }
    SetStartingValues();
    ReadSettings(key, processName);

    if (TraceState() == ZURUREDU_STATE_OFF) {
        SetTraceLevel(0);
    } else {
        SetTraceState(ZURUREDU_STATE_SET_UP);  // last change: readers now see the whole record
        WriteStartupBanner(processName);
    }
    RegKeyRefFree(key);
    QDMutexRelease(DConfig.mutex);
}
