/*
 * Explains after a trace call whether its line was traced, and where it went or what stopped it.
 * FindTraceOutcome walks the gates in order and reports the first that closes, so later ones go
 * unmentioned.
 */
#include "tools/cli/trace_outcome.h"

#include "settings/setting_text.h"
#include "tools/cli/platform_notes.h"
#include "tools/cli/setting_descriptions.h"
#include "tools/cli/trace_directory_report.h"
#include "zururedu.h"

namespace {
// Tracing went off while loading: no directory, or the file could not be made.
std::string OffReason() {
    // Resolves the directory again now, so the text describes the present settings, not a record
    // kept from loading.
    TraceDirectoryReport directory = DescribeTraceDirectory();
    if (directory.path.empty()) return "tracing is off: no trace directory (" + directory.source + ")";
    return "tracing is off: no trace file could be created in " + directory.path +
           " (does the directory exist, and may this user write there?)";
}

std::string LevelText(uint32_t level) {
    const char* name = LevelNameOf(level);
    return name ? std::to_string(level) + " (" + name + ")" : std::to_string(level);
}
}  // namespace

TraceOutcome FindTraceOutcome(const char* module, uint32_t level) {
    TraceOutcome outcome;
    if (DConfig.state == ZURUREDU_STATE_OFF) {
        outcome.reason = OffReason();
    } else if (DConfig.level == 0) {
        // Must come before the comparison below: a line of level 0 is not above Trace Level 0 and
        // would otherwise pass as traced.
        outcome.reason = "Trace Level is none";
    } else if (level > DConfig.level) {
        // An equal level passes: with Trace Level 3, a line of level 3 goes on and one of level 4
        // stops here.
        outcome.reason = "level " + LevelText(level) + " is above Trace Level " + LevelText(DConfig.level);
    } else if (!ModuleListAdmits(DConfig.modules, module)) {
        outcome.reason = std::string("Trace Modules \"") + DConfig.modules + "\" does not admit module " + module;
    } else {
        outcome.traced = true;
        outcome.place = DConfig.toDebugger ? std::string("the debugger channel (") + DebuggerChannelName() + ")"
                                           : std::string(DConfig.traceFile);
    }
    return outcome;
}
