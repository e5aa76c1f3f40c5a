#include "tools/cli/platform_notes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/registry_store.h"

std::string MachineSettingsStore() {
    std::string file;
    if (qdreg::StoreFile(QD_ROOT_MACHINE, file) != QD_OK) return "none (its directory cannot be found)";
    return file;
}

std::string StoreLocationNote() {
    const char* directory = std::getenv("QD_REGISTRY_DIR");
    if (!directory || !*directory || *directory == '/') return "";
    return std::string("QD_REGISTRY_DIR \"") + directory +
           "\" is not an absolute path: the library and the tool ignore it and use " + MachineSettingsStore();
}

std::string SystemStatusText(QDStatus status) {
    // The errno each status stands for, as the store and file calls map them.
    struct Known {
        QDStatus status;
        int error;
    };
    static const Known kKnown[] = {
        {QD_E_NOT_FOUND, ENOENT},    {QD_E_ACCESS_DENIED, EACCES},  {QD_E_BROKEN_PIPE, EPIPE},
        {QD_E_FILE_TOO_LARGE, EFBIG}, {QD_E_DISK_FULL, ENOSPC},     {QD_E_ALREADY_EXISTS, EEXIST},
    };
    for (const Known& known : kKnown) {
        if (known.status == status) return std::strerror(known.error);
    }
    if (status == QD_E_BAD_FORMAT) {
        return "the store file " + MachineSettingsStore() + " cannot be used: " + qdreg::StoreProblem(QD_ROOT_MACHINE);
    }
    return "";
}

const char* NarrowEncodingName() { return "UTF-8"; }

const char* DebuggerChannelName() { return "standard error"; }

const char* SessionZeroProcesses() { return "processes without a controlling terminal"; }

std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}
