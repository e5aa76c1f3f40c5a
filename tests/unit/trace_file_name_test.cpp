// The trace file's name: a process name holding path separators must not
// move the file out of the trace directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/qd_platform.h"
#include "test_env.h"
#include "trace/dconfig.h"
#include "trace/trace_file.h"
#include "trace_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(TraceFileName, SeparatorsInTheProcessNameBecomeUnderscores) {
    const std::string sep(1, QD_PATH_SEPARATOR);
    const struct {
        std::string processName;
        std::string namePart;
    } cases[] = {
        {"host", "host"},
        {"a/b", "a_b"},
        {".." + sep + ".." + sep + "escaped", ".._.._escaped"},
        {sep + "abs", "_abs"},
    };
    const DConfigRecord saved = DConfig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processName);
        ScratchDir dir;
        const std::string directory = dir.path() + sep;
        std::snprintf(DConfig.traceFile, sizeof DConfig.traceFile, "%s", directory.c_str());
        DConfig.level = 99;
        DConfig.pid = 4321;
        DConfig.append = 1;
        OpenTraceFile(c.processName.c_str());
        ASSERT_NE(DConfig.traceFile[0], 0) << "the file opens";
        const std::string path = DConfig.traceFile;
        ResetToNotLoaded();  // closes the file and frees its buffer
        ASSERT_EQ(path.compare(0, directory.size(), directory), 0) << path;
        const std::string name = path.substr(directory.size());
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}\.\d{3}_)" + c.namePart + R"(_4321_COMM\.TRC)")))
            << name;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string(), name);
            ++files;
        }
        EXPECT_EQ(files, 1);
    }
    QDMutexHandle mutex = DConfig.mutex;
    DConfig = saved;
    DConfig.mutex = mutex;
}

}  // namespace
