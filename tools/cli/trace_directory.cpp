#include "tools/cli/trace_directory.h"

#include <cstring>

#include "eventlog/install_info.h"
#include "platform/qd_platform.h"
#include "tools/cli/install_source.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/trace_settings.h"

namespace {
constexpr size_t kMaxDirectoryLength = 194;  // with the separator; room for the file name
constexpr uint32_t kInstallReadCapacity = 255;

const std::string kSeparator(1, QD_PATH_SEPARATOR);

TraceDirectory Derive(const std::string& why) {
    char16_t wide[128];
    uint32_t length = kInstallReadCapacity;
    std::string prefix = why.empty() ? "" : why + "; ";
    if (GetInstallData(&length, wide, 10) != 0) {
        return {"", (why.empty() ? "Trace Directory is not set" : why) + " and no InstallData is found"};
    }
    char narrow[256];
    if (!QDUnicodeToAnsi(narrow, wide, sizeof narrow)) {
        return {"", prefix + "InstallData cannot be converted to narrow text"};
    }
    std::string path = narrow + kSeparator + "logs" + kSeparator;
    if (path.size() > kMaxDirectoryLength) {
        return {"", prefix + "InstallData" + kSeparator + "logs" + kSeparator + " is longer than 194 characters"};
    }
    return {path, prefix + "derived from " + InstallValueSource(u"InstallData", kInstallReadCapacity) +
                      "; written back as Trace Directory at the first trace call"};
}
}  // namespace

TraceDirectory ResolveTraceDirectory() {
    SettingText value = ReadSettingText(kDirectorySetting.name);
    if (!value.read()) {
        return Derive(value.status == QD_E_NOT_FOUND
                          ? ""
                          : "Trace Directory cannot be read " + DescribeStatus(value.status));
    }
    const std::string& text = value.text;
    if (text.empty()) return Derive("Trace Directory is empty");
    if (text.size() > kMaxDirectoryLength) return Derive("Trace Directory is longer than 194 characters");
    if (text.back() == QD_PATH_SEPARATOR) return {text, "set in Trace Directory"};
    if (text.size() >= kMaxDirectoryLength) {
        return Derive("Trace Directory is longer than 193 characters without its final " + kSeparator);
    }
    return {text + kSeparator,
            "set in Trace Directory; the final " + kSeparator + " is added and written back at the first trace call"};
}
