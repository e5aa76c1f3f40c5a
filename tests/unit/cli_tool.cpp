/*
 * Runs the zururedu program through RunChild and returns both its output streams as lists of
 * lines, with the exit code and timeout flag passed on unchanged. The other helpers build the
 * paths, UTF-16 texts and platform wordings that tests compare with. StoredText converts its names
 * with WideOf and asks the registry function directly, so a test can check a stored value without
 * relying on the tool.
 */
#include "cli_tool.h"

#include <cstdlib>
#include <vector>

#include "child_process.h"
#include "platform/qd_platform.h"

namespace {
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end still counts, and a final "\n" adds no empty line:
        // "a\r\n\nb" gives "a", "" and "b".
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, const ChildOptions& options) {
    ChildResult child = RunChild("zururedu", args, options);
    return {child.exitCode, child.timedOut, Lines(child.out), Lines(child.err)};
}

std::string Separator() { return std::string(1, QD_PATH_SEPARATOR); }

std::string Join(const std::string& directory, const std::string& name) {
    return directory + Separator() + name;
}

std::string LineAfter(const std::vector<std::string>& lines, const std::string& line) {
    // Written as i + 1 because size() - 1 would wrap on an empty list; a match on the last line
    // has no successor and gives "".
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == line) return lines[i + 1];
    }
    return "";
}

std::u16string WideOf(const std::string& narrow) {
    std::vector<char16_t> buffer(narrow.size() + 1);
    // The capacity is passed in bytes, two for each UTF-16 unit.
    QDAnsiToUnicode(buffer.data(), narrow.c_str(), static_cast<uint32_t>(buffer.size() * 2));
    return buffer.data();
}

std::optional<std::string> NarrowOf(const std::u16string& text) {
    // UTF-8 needs at most three bytes for one UTF-16 unit, plus one for the terminator.
    std::vector<char> buffer(text.size() * 3 + 1);
    if (!QDUnicodeToAnsi(buffer.data(), text.c_str(), static_cast<uint32_t>(buffer.size()))) return std::nullopt;
    return std::string(buffer.data());
}

std::optional<std::u16string> StoredText(const std::string& key, const std::string& name) {
    std::vector<char16_t> data(4096);
    uint32_t size = static_cast<uint32_t>(data.size() * 2);
    uint32_t type = 0;
    if (QDRegistryGetValue(QD_ROOT_MACHINE, WideOf(key).c_str(), WideOf(name).c_str(), &type, data.data(), &size) != 0)
        return std::nullopt;
    return std::u16string(data.data());
}

std::string ExpectedSettingsStore() {
#ifdef _WIN32
    return "the registry (32-bit view: HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node on 64-bit Windows)";
#else
    return std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg";
#endif
}

std::string ExpectedDebuggerChannel() {
#ifdef _WIN32
    return "OutputDebugString";
#else
    return "standard error";
#endif
}
