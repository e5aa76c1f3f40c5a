/*
 * Works out the trace directory in force and says where it comes from. ResolveTraceDirectory uses
 * the setting when it is readable, not empty and short enough; otherwise it hands the reason to
 * Derive, which falls back to a logs directory under InstallData. An empty path in the result
 * means that neither source served, and the source text then says why.
 */
#include "tools/cli/trace_directory.h"

#include <cstring>

#include "eventlog/install_info.h"
#include "platform/qd_platform.h"
#include "tools/cli/install_source.h"
#include "tools/cli/registry_values.h"
#include "tools/cli/trace_settings.h"
#include "trace/settings_loader.h"

namespace {
constexpr uint32_t kInstallReadCapacity = 255;

const std::string kSeparator(1, QD_PATH_SEPARATOR);
const std::string kLimit = std::to_string(kMaxTraceDirectoryLength) + " bytes";

// `why` is empty when the setting is simply missing. Otherwise it opens the source text, as in
// "Trace Directory is empty; derived from ...".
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
    // Both separators are already in `path`, so the limit applies to the final length.
    if (path.size() > kMaxTraceDirectoryLength) {
        return {"", prefix + "InstallData" + kSeparator + "logs" + kSeparator + " is longer than " + kLimit};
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
    if (text.size() > kMaxTraceDirectoryLength) return Derive("Trace Directory is longer than " + kLimit);
    if (text.back() == QD_PATH_SEPARATOR) return {text, "set in Trace Directory"};
    // The separator still to be added takes one byte: a text of exactly the maximum length passes
    // above if it ends in one, but is turned down here if it does not.
    if (text.size() >= kMaxTraceDirectoryLength) {
        return Derive("Trace Directory is longer than " + std::to_string(kMaxTraceDirectoryLength - 1) +
                      " bytes without its final " + kSeparator);
    }
    return {text + kSeparator,
            "set in Trace Directory; the final " + kSeparator + " is added and written back at the first trace call"};
}
