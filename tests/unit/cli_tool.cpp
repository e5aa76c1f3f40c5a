#include "cli_tool.h"

#include <cstdlib>

#include "child_process.h"
#include "platform/qd_platform.h"

namespace {
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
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
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == line) return lines[i + 1];
    }
    return "";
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
