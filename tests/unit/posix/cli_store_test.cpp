// The tool on Linux, where the settings are a store file: what it says when
// the file cannot be parsed or written, about texts the store cannot take,
// and about a store directory it does not use.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "tests/unit/cli_tool.h"
#include "trace_fixture.h"

namespace {

// Runs the command line tool against a store file in a sandbox and compares its exit code, its
// output lines and the bytes left in the store. StoreFile reads QD_REGISTRY_DIR at each call, so a
// RegistrySandbox must be alive before it is used. Settings are planted or read back through the
// sandbox's own functions, which lets a test set up values that the tool would refuse. The last
// test calls the library directly instead of the tool.
std::string StoreFile() { return std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg"; }

TEST(CliStore, UnparsableStoreIsNamedWithItsLineAndKeptAsItIs) {
    RegistrySandbox sandbox;
    const std::string bytes =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics\n"
        "\"Trace Level\"=\"info\"\n";
    WriteWholeFile(StoreFile(), bytes);
    ToolRun run = RunTool({"config"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string why = "unreadable 0x8007000B (the store file " + StoreFile() +
                            " cannot be used: line 3: a key line that is not [KEY] or [-KEY])";
    const std::string kept = "; processes use the default and leave the store file as it is";
    EXPECT_EQ(LineAfter(run.out, ""), "Trace with OutputDebugString (debugger): \"no\", default, " + why + kept);
    // The directory line ends differently from the one above: it mentions no default that
    // processes would use.
    EXPECT_NE(std::find(run.out.begin(), run.out.end(),
                        "Trace Directory (directory): " + why + "; processes leave the store file as it is"),
              run.out.end());
    // Reading a broken store must not repair or rewrite it.
    EXPECT_EQ(ReadWholeFile(StoreFile()), bytes);
}

TEST(CliStore, ProblemsOfTheWholeFileAreNamed) {
    // The second case holds a lone 0xE9 byte, which needs two continuation bytes to be UTF-8. The
    // third gives a dword nine digits where eight are the most. The last passes its length, 5,
    // because the zero byte would otherwise end the string: two bytes of mark, two for W and one
    // left over.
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
        // The setting itself is valid, so the error can only come from the file already there,
        // which must survive byte for byte.
        ToolRun run = RunTool({"set", "level", "info"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::vector<std::string>{"zururedu set: cannot write Trace Level: 0x8007000B (the store file " +
                                                    StoreFile() + " cannot be used: " + c.problem + ")"});
        EXPECT_EQ(ReadWholeFile(StoreFile()), c.bytes);
    }
}

// A file size limit, inherited by the tool, fails its write of the store.
TEST(CliStore, AFailedWriteSaysWhatTheSystemSaid) {
    RegistrySandbox sandbox;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit tiny = saved;
    // The header line of a store alone has 36 characters, so 16 bytes cannot hold even that. Only
    // the soft limit is lowered, which lets the process raise it again without privileges.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // Writing past the limit also raises SIGXFSZ, which by default ends a process, so the expected
    // message depends on the tool surviving that signal.
    ToolRun run = RunTool({"set", "level", "info"});
    // The limit holds for the test process as well, so it is lifted before anything else is
    // checked.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::vector<std::string>{"zururedu set: cannot write Trace Level: 0x800700DF (" +
                                                std::string(std::strerror(EFBIG)) + ")"});
    EXPECT_FALSE(RegistrySandbox::GetSetting("Trace Level"));
}

TEST(CliStore, TextThatIsNotUtf8IsRefusedAsSuch) {
    RegistrySandbox sandbox;
    // The final byte starts a UTF-8 sequence that never continues. The message says "not changed"
    // and not "cannot write": the text is refused for itself, not for the state of the store.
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
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), atLimit);

    // One byte more makes 194, and the separator brings it to 195. At 99 characters it is still
    // well under the 126 of the read, so only the byte limit can refuse it.
    const std::string over = atLimit + "y";
    ToolRun refused = RunTool({"set", "directory", over});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, std::vector<std::string>{"zururedu set: Trace Directory not changed: the directory is "
                                                    "longer than 194 bytes with its final separator"});
    EXPECT_EQ(RegistrySandbox::GetSetting("Trace Directory"), atLimit);

    // Written past the tool's own check, so that config meets a stored directory of 195 bytes. It
    // is still shown as set, but the line after it says that no directory results.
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
    // The name holds a newline, a backslash and a DEL byte. Doubling the backslash in the output
    // keeps a real newline, shown as \x0A, distinct from a name that contains those four
    // characters.
    WriteWholeFile(dir + "/20260101_000000.000_a\nb\\c\x7F_1_COMM.TRC", "12345");
    ToolRun run = RunTool({"files"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::vector<std::string>{"           5  " + dir + "/20260101_000000.000_a\\x0Ab\\\\c\\x7F_1_COMM.TRC"});
}

TEST(CliStore, ARelativeStoreDirectoryIsIgnoredAndTheToolSaysSo) {
    RegistrySandbox sandbox;
    ChildOptions options;
    // The variable is changed for the child only; the sandbox's own value stays in place here.
    options.env = {{"QD_REGISTRY_DIR", "store"}};
    // Leaving out the name and value ends the run at the usage message, so the warning can be seen
    // without writing to the real machine store.
    ToolRun run = RunTool({"set"}, options);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, (std::vector<std::string>{
                           "zururedu: warning: QD_REGISTRY_DIR \"store\" is not an absolute path: the library and "
                           "the tool ignore it and use " QD_MACHINE_STORE_DIR "/machine.reg",
                           "zururedu set: set takes a setting and a value", "usage: zururedu set [--keep] NAME VALUE"}));
}

// The user root shows it without touching the machine's store: with a
// relative QD_REGISTRY_DIR its values go to the user's usual place.
TEST(CliStore, TheLibraryTakesOnlyAnAbsoluteStoreDirectory) {
    RegistrySandbox sandbox;
    // Copied into a string, because the pointer from getenv may not outlive a change to the
    // variable.
    const std::string previous = std::getenv("QD_REGISTRY_DIR");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string previousConfig = config ? config : "";
    const std::filesystem::path cwd = std::filesystem::current_path();
    // If the relative path were used after all, "store" would appear in the scratch directory,
    // where the last check looks for it.
    std::filesystem::current_path(sandbox.scratch().path());
    SetTestEnv("XDG_CONFIG_HOME", sandbox.scratch().file("config"));
    SetTestEnv("QD_REGISTRY_DIR", "store");
    // The size is in bytes: one character and its terminator, two bytes each.
    QDStatus status = QDRegistrySetValue(QD_ROOT_USER, u"Software\\Test", u"Name", QD_REG_STRING, u"v", 4);
    SetTestEnv("QD_REGISTRY_DIR", previous);
    SetTestEnv("XDG_CONFIG_HOME", previousConfig);
    // The environment and the working directory are put back before the checks, and before the
    // sandbox that holds that directory goes away.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(status, QD_OK);
    EXPECT_TRUE(std::filesystem::exists(sandbox.scratch().file("config/kolvane/vesk/user.reg")));
    EXPECT_FALSE(std::filesystem::exists(sandbox.scratch().file("store")));
}

}  // namespace
