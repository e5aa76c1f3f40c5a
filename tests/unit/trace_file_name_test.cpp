// The trace file's name: a process name holding path separators must not
// move the file out of the trace directory, and a long one is cut with the
// whole name after 60 characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/qd_platform.h"
#include "saved_dconfig.h"
#include "test_env.h"
#include "trace/dconfig.h"
#include "trace/trace_file.h"
#include "trace_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string RegexEscaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The name is "<yyyymmdd_hhmmss.mmm>_" (20 characters), then what the cases
// give, cut after 60 characters in all.
TEST(TraceFileName, SeparatorsBecomeUnderscoresAndTheNameIsCutAfterSixty) {
    const std::string sep(1, QD_PATH_SEPARATOR);
    const std::string suffix = "_4321_COMM.TRC";
    const struct {
        std::string processName;
        std::string afterTime;  // the name after its first 20 characters
    } cases[] = {
        {"host", "host" + suffix},
        {"a/b", "a_b" + suffix},
        {".." + sep + ".." + sep + "escaped", ".._.._escaped" + suffix},
        {sep + "abs", "_abs" + suffix},
        {std::string(26, 'p'), std::string(26, 'p') + suffix},  // exactly 60
        {std::string(27, 'p'), std::string(27, 'p') + "_4321_COMM.TR"},
        {std::string(45, 'p'), std::string(40, 'p')},
    };
    const SavedDConfig saved;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processName);
        ScratchDir dir;
        const std::string directory = dir.path() + sep;
        char opened[kTracePathSize];
        ASSERT_TRUE(OpenTraceFile(TraceFileRequest{directory.c_str(), c.processName.c_str(), 4321, true}, opened))
            << "the file opens";
        const std::string path = opened;
        ResetToNotLoaded();  // closes the file and frees its buffer
        ASSERT_EQ(path.compare(0, directory.size(), directory), 0) << path;
        const std::string name = path.substr(directory.size());
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}\.\d{3}_)" + RegexEscaped(c.afterTime))))
            << name;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string(), name);
            ++files;
        }
        EXPECT_EQ(files, 1);
    }
}

}  // namespace
