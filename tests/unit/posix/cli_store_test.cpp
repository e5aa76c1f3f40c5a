// The tool on Linux, where the settings are a store file: what it says when
// the file cannot be parsed or written, about texts the store cannot take,
// and about a store directory it cannot use.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "tests/unit/cli_tool.h"
#include "tests/unit/eventlog_test_helpers.h"
#include "trace_fixture.h"

namespace {

std::string StoreFile() { return std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg"; }

// What to do about a store file that cannot be parsed, after its file and line.
std::string Unparsable(const std::string& problem) {
    return "the store file " + StoreFile() + " cannot be parsed (" + problem +
           "): correct it there, or remove the file to start an empty store; until then processes use the defaults "
           "and never write the file";
}

// Said once, on standard error; each setting says only that it cannot be read.
TEST(CliStore, UnparsableStoreIsNamedOnceWithItsLineAndKeptAsItIs) {
    RegistrySandbox sandbox;
    const std::string bytes =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics\n"
        "\"Trace Level\"=\"info\"\n";
    WriteWholeFile(StoreFile(), bytes);
    ToolRun run = RunTool({"config"});
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> settings(run.out.begin() + 4, run.out.begin() + 16);
    EXPECT_EQ(settings, (std::vector<std::string>{
                            "Trace with OutputDebugString (debugger): \"no\", default, the settings store cannot be read",
                            "    lines go to a trace file in the trace directory",
                            "Trace Level (level): \"none\", default, the settings store cannot be read",
                            "    none (0): nothing is traced",
                            "Trace Modules (modules): \"all\", default, the settings store cannot be read",
                            "    every module (first entry \"all\")",
                            "Trace Append (append): \"yes\", default, the settings store cannot be read",
                            "    a trace file of the same name is continued",
                            "Trace Directory (directory): the settings store cannot be read",
                            "    none: the settings store cannot be read and no InstallData is found",
                            "Trace Buffer Length (buflen): \"32\", default, the settings store cannot be read",
                            "    a dump shows at most 32 bytes",
                        }));
    EXPECT_EQ(run.err, std::vector<std::string>{"zururedu config: " +
                                                Unparsable("line 3: a key line that is not [KEY] or [-KEY]")});
    EXPECT_EQ(ReadWholeFile(StoreFile()), bytes);
}

TEST(CliStore, ProblemsOfTheWholeFileAreNamed) {
    const struct {
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"REGEDIT4\n", "line 1: the first line is not \"Windows Registry Editor Version 5.00\""},
        {"Windows Registry Editor Version 5.00\n\"x\"=\"caf\xE9\"\n",
         "the file is neither UTF-8 text nor UTF-16LE text with a byte order mark"},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n",
         "line 3: a value that is not \"NAME\"=DATA in one of the registry's forms"},
        {std::string("\xFF\xFEW\0x", 5), "the file has a UTF-16LE byte order mark but an odd number of bytes"},
    };
    for (const auto& c : cases) {
        RegistrySandbox sandbox;
        WriteWholeFile(StoreFile(), c.bytes);
        ToolRun run = RunTool({"set", "level", "info"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::vector<std::string>{"zururedu set: cannot write Trace Level: " + Unparsable(c.problem)});
        EXPECT_EQ(ReadWholeFile(StoreFile()), c.bytes);
    }
}

// A file size limit, inherited by the tool, fails its write of the store.
TEST(CliStore, AFailedWriteSaysWhatTheSystemSaid) {
    RegistrySandbox sandbox;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ToolRun run = RunTool({"set", "level", "info"});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::vector<std::string>{"zururedu set: cannot write Trace Level: 0x800700DF (" +
                                                std::string(std::strerror(EFBIG)) + ")"});
    EXPECT_FALSE(RegistrySandbox::GetSetting("Trace Level"));
}

TEST(CliStore, TextThatIsNotUtf8IsRefusedAsSuch) {
    RegistrySandbox sandbox;
    ToolRun run = RunTool({"set", "modules", "NET,caf\xE9"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::vector<std::string>{"zururedu set: Trace Modules not changed: the value is not UTF-8 text"});
    EXPECT_FALSE(RegistrySandbox::GetSetting("Trace Modules"));
}

// Text outside ASCII is the only way past the read (126 characters) to the
// directory's own limit of 194 bytes with its separator.
TEST(CliStore, ADirectoryOverItsByteLimitIsRefusedThoughItCanBeRead) {
    RegistrySandbox sandbox;
    std::string atLimit = "/";
    for (int i = 0; i < 95; ++i) atLimit += "\xC3\xA9";  // é: 2 bytes in UTF-8, one UTF-16 unit
    atLimit += "xy";  // 193 bytes, 98 characters; with its separator 194 bytes
    ASSERT_EQ(atLimit.size(), 193u);
    ToolRun fits = RunTool({"set", "directory", atLimit});
    EXPECT_EQ(fits.exitCode, 0);
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), atLimit + "/");

    const std::string over = atLimit + "y";
    ToolRun refused = RunTool({"set", "directory", over});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, std::vector<std::string>{"zururedu set: Trace Directory not changed: the directory is "
                                                    "longer than 194 bytes with its final separator"});
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), atLimit + "/");

    RegistrySandbox::SetSetting("Trace Directory", over + "/");
    ToolRun config = RunTool({"config"});
    EXPECT_EQ(LineAfter(config.out, "Trace Directory (directory): \"" + over + "/\", set"),
              "    none: Trace Directory is longer than 194 bytes and no InstallData is found");
}

TEST(CliStore, FileNamesWithControlCharactersStayOnOneLine) {
    RegistrySandbox sandbox;
    const std::string dir = sandbox.scratch().file("traces");
    std::filesystem::create_directory(dir);
    RegistrySandbox::SetSetting("Trace Directory", dir + "/");
    WriteWholeFile(dir + "/20260101_000000.000_a\nb\\c\x7F_1_COMM.TRC", "12345");
    ToolRun run = RunTool({"files"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::vector<std::string>{"           5  " + dir + "/20260101_000000.000_a\\x0Ab\\\\c\\x7F_1_COMM.TRC"});
}

// Runs in a child of its own, in a private mount namespace with a tmpfs over
// the machine's store directory (or the nearest directory above it that
// exists), so that a tool which fell back to the machine's store would write
// the tmpfs, never the machine. Prints "skip: <why>" when it may not mount.
TEST(CliStoreHelper, AStoreDirectoryThatCannotBeUsedChangesNothing) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of AStoreDirectoryThatCannotBeUsedChangesNothing";
    std::filesystem::path machineStore = QD_MACHINE_STORE_DIR;
    while (!std::filesystem::is_directory(machineStore)) machineStore = machineStore.parent_path();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", machineStore.c_str(), "tmpfs", 0, "size=64k") != 0) {
        std::printf("skip: cannot mount a tmpfs over %s here: %s\n", machineStore.c_str(), std::strerror(errno));
        return;
    }
    ScratchDir scratch;
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);  // where a relative directory would be made
    const std::string file = scratch.file("store-file");
    WriteWholeFile(file, "not a directory");
    const std::string machine = QD_MACHINE_STORE_DIR "/machine.reg";
    const std::string relative = "QD_REGISTRY_DIR \"relreg\" is not an absolute path";
    const std::string notDirectory = "QD_REGISTRY_DIR \"" + file + "\" is not a directory";
    const std::string throughFile = "QD_REGISTRY_DIR \"" + file + "/sub\" is not a directory";
    const std::string remedy = ": nothing is changed; set it to the absolute path of a directory, or unset it";
    const std::string noDirectory = "no trace directory: Trace Directory is not set and no InstallData is found";
    const struct {
        std::string storeDirectory;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> err;
    } cases[] = {
        {"relreg", {"set", "level", "info"}, 1, {"zururedu set: " + relative + remedy}},
        {"relreg", {"unset", "level"}, 1, {"zururedu unset: " + relative + remedy}},
        {"relreg", {"set", "eventlog", "/tmp"}, 1, {"zururedu set: " + relative + remedy}},
        {"relreg", {"set"}, 1, {"zururedu set: " + relative + remedy}},
        {"relreg", {"trace", "hello"}, 1, {"zururedu trace: " + relative + remedy}},
        {"relreg", {"dump", "/proc/self/cmdline"}, 1, {"zururedu dump: " + relative + remedy}},
        {file, {"set", "level", "info"}, 1, {"zururedu set: " + notDirectory + remedy}},
        {file + "/sub", {"unset", "directory"}, 1, {"zururedu unset: " + throughFile + remedy}},
        {"relreg", {"files"}, 1,
         {"zururedu: warning: " + relative + ": the library and the tool ignore it and use " + machine,
          "zururedu files: " + noDirectory}},
        {file, {"files"}, 1,
         {"zururedu: warning: " + notDirectory + ": the library and the tool find no settings there and can write none",
          "zururedu files: " + noDirectory}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storeDirectory + " " + c.args[0]);
        ChildOptions options;
        options.env = {{"QD_REGISTRY_DIR", c.storeDirectory}, {"XDG_CONFIG_HOME", scratch.file("config")}};
        ToolRun run = RunTool(c.args, options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(std::filesystem::is_empty(machineStore));
        EXPECT_FALSE(std::filesystem::exists(scratch.file("relreg")));
        EXPECT_FALSE(std::filesystem::exists(scratch.file("config")));
        EXPECT_EQ(ReadWholeFile(file), "not a directory");
    }
    ASSERT_EQ(chdir("/"), 0);
}

TEST(CliStore, AStoreDirectoryThatCannotBeUsedChangesNothing) {
    ChildResult child =
        RunHelperTest("zururedu_tests", "CliStoreHelper.AStoreDirectoryThatCannotBeUsedChangesNothing", {});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    std::smatch m;
    if (std::regex_search(child.out, m, std::regex("skip: [^\n]*"))) GTEST_SKIP() << m[0].str();
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

// /proc is a directory where no file can be made, not even by root.
TEST(CliStore, DirectoriesThisUserCannotWriteAreStoredWithAWarning) {
    RegistrySandbox sandbox;
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string warning;
    } cases[] = {
        {{"set", "directory", "/proc"}, "Trace Directory = \"/proc/\"",
         "no file can be created in /proc/ by this user; a process needs that right to trace"},
        {{"set", "eventlog", "/proc/"}, "EventLogDirectory = \"/proc\"",
         "no file can be created in /proc by this user; a process needs that right to record its failures there"},
        {{"set", "eventlog", "/proc/zururedu/events"}, "EventLogDirectory = \"/proc/zururedu/events\"",
         "the directory /proc/zururedu/events does not exist and this user cannot create it; a process needs that "
         "right to record its failures there"},
        {{"set", "eventlog", sandbox.scratch().file("new/events")},
         "EventLogDirectory = \"" + sandbox.scratch().file("new/events") + "\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::vector<std::string>{c.out});
        EXPECT_EQ(run.err, c.warning.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{"zururedu set: warning: " + c.warning});
    }
}

constexpr char kNobodyArguments[] = "ZURUREDU_CLI_NOBODY_ARGS";  // the tool's arguments, one a line

// Runs the tool as the user nobody with the arguments of kNobodyArguments
// and prints what it did: "exit=N", then "out=" and "err=" lines.
TEST(CliStoreHelper, RunsTheToolAsNobody) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of the tests that run the tool as another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setgid(nobody->pw_gid), 0);
    ASSERT_EQ(setuid(nobody->pw_uid), 0);
    std::vector<std::string> args;
    std::istringstream lines(std::getenv(kNobodyArguments));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    ToolRun run = RunTool(args);
    std::printf("exit=%d\n", run.exitCode);
    for (const std::string& line : run.out) std::printf("out=%s\n", line.c_str());
    for (const std::string& line : run.err) std::printf("err=%s\n", line.c_str());
}

// The tool as the user nobody, in this process's registry sandbox; skipped
// where this process cannot make another user's files (not root).
ToolRun RunToolAsNobody(const std::vector<std::string>& args) {
    std::string joined;
    for (const std::string& arg : args) joined += arg + "\n";
    ChildResult child = RunHelperTest("zururedu_tests", "CliStoreHelper.RunsTheToolAsNobody", {{kNobodyArguments, joined}});
    ToolRun run;
    std::istringstream out(child.out);
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("exit=", 0) == 0) run.exitCode = std::stoi(line.substr(5));
        if (line.rfind("out=", 0) == 0) run.out.push_back(line.substr(4));
        if (line.rfind("err=", 0) == 0) run.err.push_back(line.substr(4));
    }
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    return run;
}

TEST(CliStore, AnEventLogThisUserMayNotReadIsReportedAsSuch) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
    RegistrySandbox sandbox;
    const std::string closed = sandbox.scratch().file("closed"), open = sandbox.scratch().file("open");
    for (const std::string& directory : {closed, open}) {
        std::filesystem::create_directory(directory);
        WriteWholeFile(directory + "/vesk.log", "\xEF\xBB\xBFheader\r\n");
    }
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);        // nobody may not enter it
    ASSERT_EQ(chmod((open + "/vesk.log").c_str(), 0600), 0);  // nor read the file
    const std::string denied = std::strerror(EACCES);
    for (const std::string& directory : {closed, open}) {
        SCOPED_TRACE(directory);
        RegistrySandbox::Set(4, kEventLogKey, "EventLogDirectory", directory);
        ToolRun run = RunToolAsNobody({"log"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, std::vector<std::string>{directory + "/vesk.log"});
        EXPECT_EQ(run.err, std::vector<std::string>{"zururedu log: cannot read " + directory + "/vesk.log: " + denied});
    }
}

TEST(CliStore, AStoreThisUserMayNotChangeIsNamedWithTheWayOut) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
    RegistrySandbox sandbox;
    const std::string advice = StoreFile() + "; run it with sudo, or set QD_REGISTRY_DIR to a directory of your own";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"set", "level", "info"}, "zururedu set: cannot write Trace Level: this user may not change " + advice},
        {{"unset", "eventlog"}, "zururedu unset: cannot write EventLogDirectory: this user may not change " + advice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ToolRun run = RunToolAsNobody(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(run.err, std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(RegistrySandbox::GetSetting("Trace Level"));
    EXPECT_EQ(RegistrySandbox::Get(4, kEventLogKey, "EventLogDirectory"), sandbox.logDir());
}

// The user root shows it without touching the machine's store: with a
// relative QD_REGISTRY_DIR its values go to the user's usual place.
TEST(CliStore, TheLibraryTakesOnlyAnAbsoluteStoreDirectory) {
    RegistrySandbox sandbox;
    const std::string previous = std::getenv("QD_REGISTRY_DIR");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string previousConfig = config ? config : "";
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(sandbox.scratch().path());
    SetTestEnv("XDG_CONFIG_HOME", sandbox.scratch().file("config"));
    SetTestEnv("QD_REGISTRY_DIR", "store");
    QDStatus status = QDRegistrySetValue(QD_ROOT_USER, u"Software\\Test", u"Name", QD_REG_STRING, u"v", 4);
    SetTestEnv("QD_REGISTRY_DIR", previous);
    SetTestEnv("XDG_CONFIG_HOME", previousConfig);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(status, QD_OK);
    EXPECT_TRUE(std::filesystem::exists(sandbox.scratch().file("config/kolvane/vesk/user.reg")));
    EXPECT_FALSE(std::filesystem::exists(sandbox.scratch().file("store")));
}

}  // namespace
