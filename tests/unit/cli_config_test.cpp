// zururedu config: the settings as the library reads them, the directories
// it would use, and that looking changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "child_process.h"
#include "cli_tool.h"
#include "eventlog/log_directory.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"

namespace {

const char kSettingNames[][32] = {"Trace with OutputDebugString", "Trace Level", "Trace Modules",
                                  "Trace Append", "Trace Directory", "Trace Buffer Length"};
const char kServerInstallKey[] = "SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Server";

// DConfig.traceFile of a fresh process of the real library (level none: the
// bare trace directory).
std::string LibraryTraceDirectory() {
    ChildResult child = RunChild("trace_host", {"1", "1"});
    std::istringstream out(child.out);
    std::string line;
    while (std::getline(out, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("traceFile=", 0) == 0) return line.substr(10);
    }
    return "<no traceFile line>";
}

class CliConfig : public ::testing::Test {
protected:
    std::string Install() const { return sandbox_.scratch().file("install"); }
    std::string InstallLogs() const { return Join(Install(), "logs") + Separator(); }
    RegistrySandbox sandbox_;
};

TEST_F(CliConfig, EmptyKeyWithInstallDataShowsDefaultsAndChangesNothing) {
    RegistrySandbox::Set(4, kClientInstallKey, "InstallData", Install());
    ToolRun run = RunTool({"config"});
    ASSERT_EQ(run.exitCode, 0);
    const std::vector<std::string> expected = {
        "settings key:   HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics",
        "settings store: " + ExpectedSettingsStore(),
        "Each process reads the settings at its first trace call and writes a missing value back.",
        "",
        "Trace with OutputDebugString (debugger): \"no\", default, not set",
        "    lines go to a trace file in the trace directory",
        "Trace Level (level): \"none\", default, not set",
        "    none (0): nothing is traced",
        "Trace Modules (modules): \"all\", default, not set",
        "    every module (first entry \"all\")",
        "Trace Append (append): \"yes\", default, not set",
        "    a trace file of the same name is continued",
        "Trace Directory (directory): not set",
        "    " + InstallLogs() +
            " (derived from InstallData in HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client; "
            "written back as Trace Directory at the first trace call)",
        "Trace Buffer Length (buflen): \"32\", default, not set",
        "    a dump shows at most 32 bytes",
        "",
        "trace files:         " + InstallLogs() + "<yyyymmdd>_<hhmmss>.<mmm>_<process>_<pid>_COMM.TRC",
        "event log directory: " + sandbox_.logDir() +
            " (set in EventLogDirectory (HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Event Log))",
        "event log file:      " + Join(sandbox_.logDir(), "vesk.log"),
        "in force:            nothing is traced: Trace Level is none (no trace file is created)",
    };
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(run.err.empty());
    for (const char* name : kSettingNames) EXPECT_FALSE(RegistrySandbox::GetSetting(name)) << name;
}

TEST_F(CliConfig, EventLogDirectoryIsDerivedWithoutWritingOrCreatingIt) {
    RegistrySandbox::Remove(4, kEventLogKey, "EventLogDirectory");
    RegistrySandbox::Set(4, kClientInstallKey, "InstallDir", Install());
    ToolRun run = RunTool({"config"});
    ASSERT_EQ(run.exitCode, 0);
    const std::string logs = Join(Install(), "logs");
    EXPECT_NE(std::find(run.out.begin(), run.out.end(),
                        "event log directory: " + logs +
                            " (derived from InstallDir in HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client; "
                            "the library records it in EventLogDirectory and creates it at its first event)"),
              run.out.end());
    EXPECT_FALSE(RegistrySandbox::Get(4, kEventLogKey, "EventLogDirectory"));
    EXPECT_FALSE(std::filesystem::exists(logs));

    // The library derives the same directory (and records it).
    char16_t buffer[280] = {};
    ASSERT_EQ(GetEventLogDirectory(buffer, 280), 0u);
    EXPECT_EQ(RegistrySandbox::Get(4, kEventLogKey, "EventLogDirectory"), logs);
}

struct SettingCase {
    const char* name;
    const char* value;
    const char* head;     // after "<name> (<alias>): "
    std::string meaning;  // the line under it, without its indent
};

TEST_F(CliConfig, EachSettingShowsItsValueAndMeaning) {
    const char* const aliases[] = {"debugger", "level", "modules", "append", "directory", "buflen"};
    auto alias = [&](const std::string& name) {
        for (size_t i = 0; i < 6; ++i) {
            if (name == kSettingNames[i]) return std::string(aliases[i]);
        }
        return std::string();
    };
    const std::string tooLong(127, '9');  // 256 bytes with its terminator: more than the library reads
    const SettingCase cases[] = {
        {"Trace with OutputDebugString", "YES", "\"YES\", set",
         "lines go to the debugger channel (" + ExpectedDebuggerChannel() + "), no file"},
        {"Trace with OutputDebugString", "yes ", "\"yes \", set", "lines go to a trace file in the trace directory"},
        {"Trace Level", "  inout", "\"inout\", set", "inout (4): lines of levels 0 to 4 are traced"},
        {"Trace Level", "ERROR", "\"ERROR\", set", "error (2): lines of levels 0 to 2 are traced"},
        {"Trace Level", "250", "\"250\", set", "verbose (99): lines of levels 0 to 99 are traced"},
        {"Trace Level", "12", "\"12\", set", "12: lines of levels 0 to 12 are traced"},
        {"Trace Level", "12abc", "\"12abc\", set", "none (0): nothing is traced"},
        {"Trace Modules", "net, DB\tx", "\"net, DB\tx\", set", "the modules net, DB, x (any case)"},
        {"Trace Modules", "*x net", "\"*x net\", set", "every module (first entry \"*x\")"},
        {"Trace Modules", " , ", "\", \", set", "no module: nothing is traced"},
        {"Trace Append", "No", "\"No\", set", "a trace file of the same name is emptied first"},
        {"Trace Append", "false", "\"false\", set", "a trace file of the same name is continued"},
        {"Trace Buffer Length", "  64", "\"64\", set", "a dump shows at most 64 bytes"},
        {"Trace Buffer Length", "lots", "\"lots\", set", "a dump shows at most 0 bytes"},
        // A dump never shows more than 4,095 rows of 16 bytes.
        {"Trace Buffer Length", "70000", "\"70000\", set", "a dump shows at most 65520 bytes"},
        {"Trace Level", tooLong.c_str(), "\"none\", default, unreadable 0x800700EA (too long), "
                                                        "the default is written over it",
         "none (0): nothing is traced"},
    };
    for (const SettingCase& c : cases) {
        RegistrySandbox::SetSetting(c.name, c.value);
        ToolRun run = RunTool({"config"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(LineAfter(run.out, std::string(c.name) + " (" + alias(c.name) + "): " + c.head),
                  "    " + c.meaning)
            << c.name << "=" << c.value;
        RegistrySandbox::Remove(4, kSettingsKey, c.name);
    }
}

struct DirectoryCase {
    const char* label;
    const char* directory;     // "Trace Directory", null: not set; "@" stands for the scratch dir
    bool clientInstallData;    // InstallData under the machine's Client key
    bool serverUserInstallData;  // InstallData under the user's Server key
    std::string expectedPath;    // "" = none; "@" = the scratch dir, "#" = the install dir
    std::string expectedSource;
};

std::string Expand(const std::string& text, const std::string& scratch, const std::string& install) {
    std::string out;
    for (char c : text) out += c == '@' ? scratch : c == '#' ? install : std::string(1, c);
    return out;
}

TEST_F(CliConfig, TraceDirectoryAndItsSourceMatchTheLibrary) {
    const std::string sep = Separator();
    const std::string client = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client";
    const std::string server = "HKEY_CURRENT_USER\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Server";
    const std::string derived = "; written back as Trace Directory at the first trace call";
    const DirectoryCase cases[] = {
        {"with separator", "@/", true, false, "@/", "set in Trace Directory"},
        {"without separator", "  @", true, false, "@/",
         "set in Trace Directory; the final / is added and written back at the first trace call"},
        {"blank", "  ", true, false, "#/logs/", "Trace Directory is empty; derived from InstallData in " + client + derived},
        {"not set, client", nullptr, true, true, "#/logs/", "derived from InstallData in " + client + derived},
        {"not set, server of the user", nullptr, false, true, "#/logs/", "derived from InstallData in " + server + derived},
        {"nothing", nullptr, false, false, "", "Trace Directory is not set and no InstallData is found"},
    };
    const std::string scratch = sandbox_.scratch().path();
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto platform = [&](const std::string& text) {
            std::string out = Expand(text, scratch, Install());
            for (char& ch : out) {
                if (ch == '/') ch = QD_PATH_SEPARATOR;
            }
            return out;
        };
        if (c.directory) RegistrySandbox::SetSetting("Trace Directory", platform(c.directory));
        if (c.clientInstallData) RegistrySandbox::Set(4, kClientInstallKey, "InstallData", Install());
        if (c.serverUserInstallData) RegistrySandbox::Set(1, kServerInstallKey, "InstallData", Install());

        ToolRun run = RunTool({"config"});
        std::string expectedPath = platform(c.expectedPath);
        std::string source = Expand(c.expectedSource, scratch, Install());
        if (sep != "/") {
            std::string::size_type at = source.find("final /");
            if (at != std::string::npos) source.replace(at + 6, 1, sep);
        }
        std::string head = "Trace Directory (directory): not set";
        if (c.directory) {
            std::string stored = platform(c.directory);
            head = "Trace Directory (directory): \"" + stored.erase(0, stored.find_first_not_of(' ')) + "\", set";
        }
        EXPECT_EQ(LineAfter(run.out, head),
                  "    " + (expectedPath.empty() ? "none: " + source : expectedPath + " (" + source + ")"));
        EXPECT_EQ(LibraryTraceDirectory(), expectedPath);

        RegistrySandbox::Remove(4, kSettingsKey, "Trace Directory");
        RegistrySandbox::Remove(4, kClientInstallKey, "InstallData");
        RegistrySandbox::Remove(1, kServerInstallKey, "InstallData");
    }
}

// Installation data whose narrow form (UTF-8 on Linux) is longer in bytes
// than stored: the tool derives the directory the library derives.
TEST_F(CliConfig, DerivedDirectoryOfNonAsciiInstallDataMatchesTheLibrary) {
    char euros[64];
    if (!QDUnicodeToAnsi(euros, u"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC", sizeof euros)) {
        GTEST_SKIP() << "the narrow code page has no euro sign";
    }
    const std::string install = sandbox_.scratch().file(euros);
    RegistrySandbox::Set(4, kClientInstallKey, "InstallData", install);
    const std::string expected = Join(install, "logs") + Separator();
    ToolRun run = RunTool({"config"});
    EXPECT_EQ(LineAfter(run.out, "Trace Directory (directory): not set"),
              "    " + expected +
                  " (derived from InstallData in HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\InstallInfo\\Client; "
                  "written back as Trace Directory at the first trace call)");
    EXPECT_EQ(LibraryTraceDirectory(), expected);
}

struct OutcomeCase {
    std::map<std::string, std::string> settings;  // "@" in a value: the scratch directory
    std::string inForce;                          // "@": the scratch directory with its separator
};

TEST_F(CliConfig, InForceFollowsTheLibrarysOrderOfDecisions) {
    const std::string dir = sandbox_.scratch().path() + Separator();
    const std::string missing = sandbox_.scratch().file("missing") + Separator();
    const OutcomeCase cases[] = {
        {{{"Trace Level", "verbose"}},
         "tracing is off: no trace directory (recorded in the event log by "
#ifdef _WIN32
         "processes of session 0 (services))"},
#else
         "processes without a controlling terminal)"},
#endif
        {{{"Trace Directory", dir}}, "nothing is traced: Trace Level is none (no trace file is created)"},
        {{{"Trace Directory", missing}}, "nothing is traced: Trace Level is none (no trace file is created)"},
        {{{"Trace Directory", dir}, {"Trace Level", "info"}, {"Trace Modules", ","}},
         "nothing is traced: Trace Modules admits no module"},
        {{{"Trace Level", "3"}, {"Trace with OutputDebugString", "yes"}},
         "lines of levels 0 to 3 go to the debugger channel (" + ExpectedDebuggerChannel() + ")"},
        {{{"Trace Directory", missing}, {"Trace Level", "info"}},
         "tracing is off: the trace directory does not exist (the library does not create it)"},
        {{{"Trace Directory", dir}, {"Trace Level", "info"}},
         "each process writes lines of levels 0 to 10 to a trace file of its own in " + dir},
#ifndef _WIN32
        // A directory where no file can be made, not even by root.
        {{{"Trace Directory", "/proc/"}, {"Trace Level", "info"}},
         "tracing is off for this user's processes: none of them can create a file in /proc/ (processes of "
         "users who can still trace there)"},
#endif
    };
    for (const OutcomeCase& c : cases) {
        for (const auto& setting : c.settings) RegistrySandbox::SetSetting(setting.first, setting.second);
        ToolRun run = RunTool({"config"});
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(run.out.back(), "in force:            " + c.inForce);
        for (const auto& setting : c.settings) RegistrySandbox::Remove(4, kSettingsKey, setting.first);
    }
}

}  // namespace
