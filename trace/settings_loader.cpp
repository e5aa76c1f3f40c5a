// LoadTraceConfig: the six trace settings, read once per process.
#include "trace/settings_loader.h"

#include <cstring>

#include "eventlog/trace_failure.h"
#include "platform/qd_platform.h"
#include "settings/registry_strings.h"
#include "settings/setting_text.h"
#include "settings/trace_directory.h"
#include "settings/trace_settings.h"
#include "trace/dconfig.h"
#include "trace/trace_file.h"
#include "trace/trace_gates.h"
#include "trace/trace_sink.h"

namespace {

const char kKeyFailure[] =
    "zururedu trace file registry entry " ZURUREDU_TRACE_SETTINGS_KEY " could not be opened or set";
const char kNoDirectory[] =
    "zururedu trace file registry entry " ZURUREDU_TRACE_SETTINGS_KEY "\\Trace Directory not set";

// Reads one setting into `text` and returns its value without leading
// blanks, or null when it is missing (its default is then written back).
const char* ReadSetting(const RegKeyRef* key, const TraceSettingDefinition& setting, char (&text)[kSettingTextSize]) {
    const char* value = nullptr;
    if (ReadTraceSetting(key, setting, text, &value) == 0) return value;
    if (setting.defaultText) {
        RegWriteString(key, setting.name, setting.defaultText,
                       static_cast<uint32_t>(std::strlen(setting.defaultText)));
    }
    return nullptr;
}

// Reads the trace directory into `directory`, writing a derived one back.
void ReadTraceDirectory(const RegKeyRef* key, TraceDirectoryResolution* directory) {
    ResolveTraceDirectory(key, directory);
    if (directory->writtenBack()) {
        RegWriteString(key, kDirectorySetting.name, directory->path,
                       static_cast<uint32_t>(std::strlen(directory->path)));
    }
}

// Opens the place the settings give and sets DConfig.traceFile to it: the
// trace file's path, the bare directory when the level is none, or empty
// for the debugger channel and on a failure (tracing is then off).
void OpenTraceOutput(const TraceDirectoryResolution& directory, const char* processName) {
    if (DConfig.toDebugger) {
        TraceSinkOpenDebugger();  // no file whatever the directory
    } else if (directory.path[0] == 0) {
        SetTraceState(ZURUREDU_STATE_OFF);
        ReportTraceFailure(processName, kNoDirectory);
    } else if (!TraceEnabled()) {
        std::strcpy(DConfig.traceFile, directory.path);  // level none: no file
    } else {
        char path[kTracePathSize];
        if (OpenTraceFile(TraceFileRequest{directory.path, processName, DConfig.pid, DConfig.append != 0}, path)) {
            std::strcpy(DConfig.traceFile, path);
        } else {
            SetTraceState(ZURUREDU_STATE_OFF);
        }
    }
}

void SetStartingValues() {
    DConfig.buflen = kDefaultBufferLength;
    DConfig.toDebugger = 0;
    DConfig.append = 1;
    DConfig.traceFile[0] = 0;
    std::strcpy(DConfig.modules, kModulesSetting.defaultText);
}

void ReadSettings(const RegKeyRef* key, const char* processName) {
    char text[kSettingTextSize];
    if (const char* v = ReadSetting(key, kDebuggerSetting, text)) {
        DConfig.toDebugger = DebuggerChosen(v) ? 1 : 0;
    }
    // The level goes from the not-loaded marker to its loaded value in one
    // store (0 when the value is missing), never through a smaller one: the
    // header's inline gate then never refuses a call that the loaded
    // settings would trace.
    const char* levelText = ReadSetting(key, kLevelSetting, text);
    SetTraceLevel(levelText ? ParseTraceLevel(levelText) : 0);
    if (const char* v = ReadSetting(key, kModulesSetting, text)) {
        std::strncpy(DConfig.modules, v, sizeof DConfig.modules - 1);
        DConfig.modules[sizeof DConfig.modules - 1] = 0;
    }
    if (const char* v = ReadSetting(key, kAppendSetting, text)) {
        if (!AppendChosen(v)) DConfig.append = 0;
    }
    TraceDirectoryResolution directory;
    ReadTraceDirectory(key, &directory);
    OpenTraceOutput(directory, processName);

    if (const char* v = ReadSetting(key, kBufferLengthSetting, text)) DConfig.buflen = ParseBufferLength(v);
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
        if (TraceGatesPass(processName, ZURUREDU_LEVEL_INOUT)) {
            WriteStartupBanner(processName, DConfig.level, DConfig.buflen,
                               DConfig.toDebugger ? nullptr : DConfig.traceFile);
        }
    }
    RegKeyRefFree(key);
    QDMutexRelease(DConfig.mutex);
}
