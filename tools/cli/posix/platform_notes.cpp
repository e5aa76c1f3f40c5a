/*
 * Supplies the Linux wording for the tool's messages: where the settings are, what is wrong with a
 * store directory named in the environment, what a status means and how a word is quoted for the
 * shell. The longer messages build on MachineSettingsStore, which asks the store for its file at
 * each call.
 */
#include "tools/cli/platform_notes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/registry_store.h"

std::string MachineSettingsStore() {
    std::string file;
    // A phrase rather than an empty string, since callers put the result straight into their
    // sentences.
    if (qdreg::StoreFile(QD_ROOT_MACHINE, file) != QD_OK) return "none (its directory cannot be found)";
    return file;
}

StoreLocationNote FindStoreLocationNote() {
    std::string directory;
    const qdreg::StoreDirectoryUse use = qdreg::StoreDirectoryVariable(directory);
    const std::string named = std::string(qdreg::kStoreDirectoryVariable) + " \"" + directory + "\"";
    const std::string remedy = ": nothing is changed; set it to the absolute path of a directory, or unset it";
    if (use == qdreg::StoreDirectoryUse::kIgnored) {
        const std::string why = named + " is not an absolute path";
        return {why + ": the library and the tool ignore it and use " + MachineSettingsStore(), why + remedy};
    }
    // A missing directory is made by the first write; anything else in its
    // place (a file, a path through one) fails every store call.
    struct stat info;
    // A path that exists is judged by its type. One that does not counts only on ENOTDIR, as for
    // "/a/file/sub" where "/a/file" is a regular file; ENOENT, a missing directory, passes.
    const bool notDirectory = stat(directory.c_str(), &info) == 0 ? !S_ISDIR(info.st_mode) : errno == ENOTDIR;
    if (use == qdreg::StoreDirectoryUse::kTaken && notDirectory) {
        const std::string why = named + " is not a directory";
        return {why + ": the library and the tool find no settings there and can write none", why + remedy};
    }
    return {};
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
    // No errno has words for this, so the text names the file, the problem found in it and the way
    // out.
    if (status == QD_E_BAD_FORMAT) {
        return "the store file " + MachineSettingsStore() + " cannot be parsed (" + qdreg::StoreProblem(QD_ROOT_MACHINE) +
               "): correct it there, or remove the file to start an empty store; until then processes use the "
               "defaults and never write the file";
    }
    // Empty tells DescribeStatus to fall back on its own words or the bare number.
    return "";
}

std::string AccessDeniedAdvice() {
    return std::string("run it with sudo, or set ") + qdreg::kStoreDirectoryVariable + " to a directory of your own";
}

const char* NarrowEncodingName() { return "UTF-8"; }

const char* DebuggerChannelName() { return "standard error"; }

const char* SessionZeroProcesses() { return "processes without a controlling terminal"; }

std::string ShellWord(const std::string& text) {
    std::string word = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'. An empty text becomes '', still one word.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}
