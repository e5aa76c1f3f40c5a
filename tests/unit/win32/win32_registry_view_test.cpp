// The registry view of the 32-bit product. On 64-bit Windows (a 64-bit Wine
// prefix) the library and the tool run under WoW64 and use the 32-bit view
// (WOW6432Node); a value in the 64-bit view is another value. The views are
// read and written here with the Windows API and reg.exe themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "win32_test_paths.h"  // qd_platform.h before <windows.h>

#include "child_process.h"
#include "registry_sandbox.h"
#include "tests/unit/cli_tool.h"

namespace {

const wchar_t kSettingsKeyW[] = L"Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";

bool UnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A setting of the trace settings key as one view holds it.
std::optional<std::string> ViewValue(REGSAM view, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyW, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t data[512] = {};
    DWORD type = 0;
    DWORD size = sizeof data - sizeof(wchar_t);
    LONG error = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    std::wstring text(data);
    return std::string(text.begin(), text.end());  // the tests' values are ASCII
}

// Settings written to the 64-bit view only, for as long as it lives; the
// keys it made there go with it.
class Settings64BitView {
public:
    Settings64BitView() {
        HKEY kolvane = nullptr;
        madeKeys_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Kolvane", 0, KEY_READ | KEY_WOW64_64KEY,
                                  &kolvane) != ERROR_SUCCESS;
        if (kolvane) RegCloseKey(kolvane);
    }
    ~Settings64BitView() {
        HKEY key = nullptr;
        if (madeKeys_) {
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) ==
                ERROR_SUCCESS) {
                RegDeleteTreeW(key, L"Kolvane");
                RegCloseKey(key);
            }
        } else if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyW, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) ==
                   ERROR_SUCCESS) {
            for (const std::wstring& name : names_) RegDeleteValueW(key, name.c_str());
            RegCloseKey(key);
        }
    }
    bool Set(const std::wstring& name, const std::string& value) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyW, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        names_.push_back(name);
        const std::wstring data = WidePath(value);
        LONG error = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return error == ERROR_SUCCESS;
    }

private:
    bool madeKeys_ = false;
    std::vector<std::wstring> names_;
};

// The trace host's run: one line, then its DConfig.
struct HostView {
    std::string record;     // "state=... level=... buflen=... toDebugger=... append=... pid=..."
    std::string traceFile;  // the "traceFile=" line's value
};

HostView RunTraceHost() {
    ChildResult child = RunChild("trace_host", {"1", "1"});
    EXPECT_EQ(child.exitCode, 0) << child.err;
    HostView view;
    std::smatch m;
    if (std::regex_search(child.out, m, std::regex("state=[^\n]*"))) view.record = m[0].str();
    if (std::regex_search(child.out, m, std::regex("traceFile=([^\n]*)"))) view.traceFile = m[1].str();
    return view;
}

// reg.exe of this process's own system directory (the 32-bit one under WoW64).
ChildResult RunReg(const std::vector<std::string>& args) {
    wchar_t system[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    std::wstring path(system, length);
    return RunProgram(std::string(path.begin(), path.end()) + "\\reg.exe", args);
}

// The non-empty lines of `text`, sorted: reg lists a key's values in an order of its own.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class Win32RegistryView : public ::testing::Test {
protected:
    // `zururedu set level verbose` and `zururedu set directory <scratch>`.
    void SetWithTheTool() {
        EXPECT_EQ(RunTool({"set", "level", "verbose"}).exitCode, 0);
        EXPECT_EQ(RunTool({"set", "directory", sandbox_.scratch().path()}).exitCode, 0);
    }
    RegistrySandbox sandbox_;
};

TEST_F(Win32RegistryView, TheToolWritesTheValuesAHostReads) {
    SetWithTheTool();
    EXPECT_EQ(ViewValue(KEY_WOW64_32KEY, L"Trace Level"), "verbose");
    if (UnderWow64()) {
        EXPECT_EQ(ViewValue(KEY_WOW64_64KEY, L"Trace Level"), std::nullopt);
    }

    const HostView host = RunTraceHost();
    EXPECT_TRUE(std::regex_match(host.record,
                                 std::regex("state=0 level=99 buflen=32 toDebugger=0 append=1 pid=[0-9]+")))
        << host.record;
    EXPECT_EQ(host.traceFile.rfind(sandbox_.scratch().path() + "\\", 0), 0u) << host.traceFile;
}

TEST_F(Win32RegistryView, RegShowsTheWrittenBackDefaultsInThe32BitView) {
    SetWithTheTool();
    RunTraceHost();
    const std::optional<std::string> directory = ViewValue(KEY_WOW64_32KEY, L"Trace Directory");
    ASSERT_TRUE(directory.has_value());

    const std::string key = "HKLM\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";
    ChildResult view32 = RunReg({"query", key, "/reg:32"});
    EXPECT_EQ(view32.exitCode, 0) << view32.err;
    const std::vector<std::string> expected = SortedLines(
        "HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics\n"
        "    Trace with OutputDebugString    REG_SZ    no\n"
        "    Trace Level    REG_SZ    verbose\n"
        "    Trace Modules    REG_SZ    all\n"
        "    Trace Append    REG_SZ    yes\n"
        "    Trace Directory    REG_SZ    " + *directory + "\n"
        "    Trace Buffer Length    REG_SZ    32\n");
    EXPECT_EQ(SortedLines(view32.out), expected);

    if (!UnderWow64()) return;  // a 32-bit system has the one view only
    ChildResult view64 = RunReg({"query", key, "/reg:64"});
    EXPECT_EQ(view64.exitCode, 1) << view64.out;  // the key is not there
    for (const std::string& line : SortedLines(view64.out)) EXPECT_NE(line.rfind("    ", 0), 0u) << line;
}

TEST_F(Win32RegistryView, AValueInThe64BitViewOnlyIsNotRead) {
    if (!UnderWow64()) GTEST_SKIP() << "a 32-bit system has no 64-bit view";
    Settings64BitView view64;
    ASSERT_TRUE(view64.Set(L"Trace Level", "verbose"));
    ASSERT_TRUE(view64.Set(L"Trace Directory", sandbox_.scratch().path()));

    const HostView host = RunTraceHost();
    EXPECT_TRUE(std::regex_match(host.record, std::regex("state=[0-9]+ level=0 buflen=32 .*"))) << host.record;
    EXPECT_EQ(host.traceFile, "");
    // The load wrote its default into the 32-bit view and left the 64-bit one alone.
    EXPECT_EQ(ViewValue(KEY_WOW64_32KEY, L"Trace Level"), "none");
    EXPECT_EQ(ViewValue(KEY_WOW64_64KEY, L"Trace Level"), "verbose");
}

}  // namespace
