// zururedu listen: the texts of the debugger channel, live, with the sender's
// process id, filtered, on standard output and appended to a file.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "tools/cli/arguments.h"
#include "tools/cli/cli_error.h"
#include "tools/cli/commands.h"
#include "tools/cli/listen_run.h"

namespace {
// The 32-bit number option `name` from `min`; nullopt when it is not given.
std::optional<uint32_t> NumberOption(const Arguments& arguments, const char* name, uint32_t min, const char* what) {
    auto text = arguments.option(name);
    if (!text) return std::nullopt;
    auto value = ParseCount(*text, std::numeric_limits<uint32_t>::max());
    if (!value || *value < min) throw UsageError(std::string(name) + " takes " + what);
    return static_cast<uint32_t>(*value);
}
}  // namespace

int RunListen(const Args& args) {
    Arguments arguments(args, {"--pid", "--module", "--grep", "--output", "--count"}, {"--time", "--global"});
    if (!arguments.operands().empty()) throw UsageError("listen takes no operands");
    ListenOptions options;
    options.filter.pid = NumberOption(arguments, "--pid", 0, "a process id");
    options.filter.modules = arguments.option("--module");
    options.filter.grep = arguments.option("--grep");
    options.count = NumberOption(arguments, "--count", 1, "a number of texts from 1");
    options.time = arguments.flag("--time");
    options.output = arguments.option("--output");
    return ListenAndPrint(arguments.flag("--global"), options);
}
