/*
 * Turns the library's resolution of the trace directory into a path and a sentence about its
 * origin. The library decides; the code here only translates its result codes. A directory taken
 * from the setting gets a fixed sentence, while the other outcomes combine the reason the setting
 * was passed over with the result of the InstallData fallback. TraceDirectoryInForce is the
 * variant for callers that cannot go on without a path.
 */
#include "tools/cli/trace_directory_report.h"

#include "platform/qd_platform.h"
#include "settings/trace_directory.h"
#include "settings/trace_settings.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/install_source.h"
#include "tools/cli/registry_values.h"

namespace {
const std::string kSeparator(1, QD_PATH_SEPARATOR);
const std::string kLimit = std::to_string(kMaxTraceDirectoryLength) + " bytes";

// Why "Trace Directory" was not used; "" when it is not set at all.
std::string WhyNotUsed(const TraceDirectoryResolution& directory) {
    switch (directory.value) {
        case DirectoryValue::kMissing: return "";
        case DirectoryValue::kUnreadable:
            // A store failure hits every value alike, so blaming Trace Directory by name would
            // mislead.
            if (IsStoreFailure(directory.readStatus)) return "the settings store cannot be read";
            return "Trace Directory cannot be read " + DescribeStatus(directory.readStatus);
        case DirectoryValue::kEmpty: return "Trace Directory is empty";
        case DirectoryValue::kTooLong: return "Trace Directory is longer than " + kLimit;
        case DirectoryValue::kTooLongWithoutSeparator:
            // One byte less than the limit, since the missing separator has to fit as well.
            return "Trace Directory is longer than " + std::to_string(kMaxTraceDirectoryLength - 1) +
                   " bytes without its final " + kSeparator;
        case DirectoryValue::kUsed:
        case DirectoryValue::kUsedSeparatorAdded: break;
    }
    return "";
}

std::string DerivedSource(const TraceDirectoryResolution& directory) {
    // An empty reason means the setting is missing. Then "derived from ..." stands alone, and the
    // case without InstallData says "Trace Directory is not set" instead.
    const std::string why = WhyNotUsed(directory);
    const std::string prefix = why.empty() ? "" : why + "; ";
    switch (directory.derived) {
        case DerivedDirectory::kNoInstallData:
            return (why.empty() ? "Trace Directory is not set" : why) + " and no InstallData is found";
        case DerivedDirectory::kNotConvertible: return prefix + "InstallData cannot be converted to narrow text";
        case DerivedDirectory::kTooLong:
            return prefix + "InstallData" + kSeparator + "logs" + kSeparator + " is longer than " + kLimit;
        case DerivedDirectory::kUsed:
            return prefix + "derived from " + DescribeInstallOrigin(u"InstallData", directory.origin) +
                   "; written back as Trace Directory at the first trace call";
        case DerivedDirectory::kNotTried: break;
    }
    return prefix;
}
}  // namespace

TraceDirectoryReport DescribeTraceDirectory() {
    TraceDirectoryResolution directory;
    {
        // The inner scope releases the key as soon as the resolution is filled in, before the
        // wording starts.
        const SettingsKey key;
        ResolveTraceDirectory(key.get(), &directory);
    }
    switch (directory.value) {
        case DirectoryValue::kUsed: return {directory.path, "set in Trace Directory"};
        case DirectoryValue::kUsedSeparatorAdded:
            return {directory.path, "set in Trace Directory; the final " + kSeparator +
                                        " is added and written back at the first trace call"};
        // Covers the outcomes where the setting was not used. The path may be empty here, and the
        // source then explains why there is none.
        default: return {directory.path, DerivedSource(directory)};
    }
}

std::string TraceDirectoryInForce() {
    TraceDirectoryReport directory = DescribeTraceDirectory();
    if (directory.path.empty()) throw Failure("no trace directory: " + directory.source);
    return directory.path;
}
