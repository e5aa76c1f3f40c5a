// zururedu listen on Windows: the texts of the debugger channel, from a host
// tracing with "Trace with OutputDebugString" and from this test writing to
// the channel itself, received whole and in order, filtered, and appended
// to --output; and the channel handed back to writers while the printer is
// stopped.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <regex>
#include <thread>

#include "child_process.h"
#include "registry_sandbox.h"
#include "tests/unit/listen_in_process.h"
#include "tests/unit/cli_tool.h"
#include "trace_lines.h"

namespace {

constexpr int kDeadlineSeconds = 60;
constexpr DWORD kSectionSize = 4096;                               // the channel's section
constexpr size_t kLongestText = kSectionSize - sizeof(DWORD) - 1;  // after the pid, before the terminator

// Hands `text` to the listener as process `pid` would with OutputDebugStringA,
// following the channel's protocol: under the writers' mutex, wait until the
// listener has taken the last text, put the pid and the text into the
// section, then say that data is ready. Cuts a text to kLongestText.
void SendAs(DWORD pid, const std::string& text, const std::wstring& prefix = L"") {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (prefix + L"DBWinMutex").c_str());
    HANDLE section = OpenFileMappingW(FILE_MAP_WRITE, FALSE, (prefix + L"DBWIN_BUFFER").c_str());
    HANDLE bufferReady = OpenEventW(SYNCHRONIZE, FALSE, (prefix + L"DBWIN_BUFFER_READY").c_str());
    HANDLE dataReady = OpenEventW(EVENT_MODIFY_STATE, FALSE, (prefix + L"DBWIN_DATA_READY").c_str());
    char* view = section ? static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, kSectionSize)) : nullptr;
    if (!mutex || !view || !bufferReady || !dataReady) {
        ADD_FAILURE() << "no listener to send to: error " << GetLastError();
    } else {
        WaitForSingleObject(mutex, INFINITE);
        if (WaitForSingleObject(bufferReady, 10000) == WAIT_OBJECT_0) {
            const size_t length = std::min(text.size(), kLongestText);
            std::memcpy(view, &pid, sizeof pid);
            std::memcpy(view + sizeof pid, text.data(), length);
            view[sizeof pid + length] = '\0';
            SetEvent(dataReady);
        } else {
            ADD_FAILURE() << "the listener did not take the last text";
        }
        ReleaseMutex(mutex);
    }
    if (view) UnmapViewOfFile(view);
    for (HANDLE handle : {mutex, section, bufferReady, dataReady})
        if (handle) CloseHandle(handle);
}

bool ChannelExists(const std::wstring& prefix) {
    HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, (prefix + L"DBWIN_BUFFER").c_str());
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, (prefix + L"DBWIN_BUFFER_READY").c_str());
    for (HANDLE handle : {section, event})
        if (handle) CloseHandle(handle);
    return section || event;
}

// The tool's listener, run as a child on a thread of its own; killed (a test
// failure) when it has not ended by itself after kDeadlineSeconds.
class Listener {
public:
    explicit Listener(const std::vector<std::string>& args) {
        finished_ = done_.get_future();
        thread_ = std::thread([this, args] {
            ChildOptions options;
            options.timeoutSeconds = kDeadlineSeconds;
            run_ = RunTool(args, options);
            done_.set_value();
        });
    }
    ~Listener() {
        if (thread_.joinable()) Finish();
    }

    // Waits until the listener's section exists: a writer that finds it
    // finds the events too and waits for the listener to take its text.
    void WaitUntilReady(const std::wstring& prefix = L"") {
        while (finished_.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, (prefix + L"DBWIN_BUFFER").c_str());
            if (section) {
                CloseHandle(section);
                return;
            }
        }
        ADD_FAILURE() << "the listener ended before it opened the channel";
    }

    // Waits for the listener to end.
    ToolRun Finish() {
        thread_.join();
        EXPECT_FALSE(run_.timedOut) << "the listener did not end by itself";
        return run_;
    }

private:
    std::promise<void> done_;
    std::future<void> finished_;
    ToolRun run_;
    std::thread thread_;
};

std::string ReadyLine(const std::string& channel) {
    return "zururedu listen: listening to " + channel + "; Ctrl-C ends";
}
const std::string kSessionReady = ReadyLine("the OutputDebugString texts of this session (DBWIN_BUFFER)");

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string bytes = ReadWholeFile(path);
    for (size_t start = 0, end; start < bytes.size(); start = end + 2) {
        end = bytes.find("\r\n", start);  // the file is written in text mode
        if (end == std::string::npos) {
            ADD_FAILURE() << "a last line without CR LF: " << bytes.substr(start);
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
}

class Win32Listen : public ::testing::Test {
protected:
    void SetUp() override {
        if (ChannelExists(L"")) GTEST_SKIP() << "another listener (a debugger or a viewer) holds the channel";
    }
    void TearDown() override {
        EXPECT_FALSE(ChannelExists(L"")) << "the listener left the channel's objects behind";
    }
    RegistrySandbox sandbox_;
};

// Texts this test sends straight into the channel: the lines of a text, the
// filters that need chosen process ids or texts, and where --count ends.
struct SentCase {
    const char* label;
    std::vector<std::string> options;
    std::vector<std::pair<DWORD, std::string>> texts;
    std::vector<std::string> out;
};

TEST_F(Win32Listen, SentTextsArriveAsLinesWithTheirSender) {
    const std::string longest(kLongestText, 'x');
    const std::string traceLine = "2026/24/12 09:40:20.683 [000001,000002]host           - a trace line";
    const SentCase cases[] = {
        {"lines of one text", {"--count", "3"},
         {{5, "one\r\ntwo\n\nthree"}, {5, ""}, {4000000000u, "last\n"}},
         {"[5] one", "[5] two", "[5] ", "[5] three", "[5] ", "[4000000000] last"}},
        {"a text that fills the section", {"--count", "1"}, {{8, longest}}, {"[8] " + longest}},
        {"--pid", {"--pid", "7", "--count", "1"}, {{6, "six\n"}, {70, "seventy\n"}, {7, "seven\n"}}, {"[7] seven"}},
        {"--module needs a trace line", {"--module", "HOST", "--count", "1"},
         {{1, "HOST plain text\n"}, {1, traceLine + "\n"}}, {"[1] " + traceLine}},
        {"--grep keeps lines of a text", {"--grep", "b", "--count", "1"}, {{3, "abc\nxyz\nb\n"}},
         {"[3] abc", "[3] b"}},
        {"--count counts texts that printed", {"--grep", "keep", "--count", "2"},
         {{1, "drop\n"}, {1, "keep 1\n"}, {1, "drop\nkeep 2\n"}}, {"[1] keep 1", "[1] keep 2"}},
    };
    for (const SentCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args{"listen"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Listener listener(args);
        listener.WaitUntilReady();
        for (const auto& [pid, text] : c.texts) SendAs(pid, text);
        ToolRun run = listener.Finish();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, std::vector<std::string>{kSessionReady});
    }
}

// Every SendAs waits at most the protocol's 10 s for the listener to take the
// last text: a listener that printed before it took the next would fail here.
TEST_F(Win32Listen, WritersGoOnWhileThePrinterIsStopped) {
    const ListenStep hold{ListenStep::kHold, 0, ""};
    const ListenStep release{ListenStep::kRelease, 0, ""};
    auto send = [](uint32_t pid, const std::string& text) { return ListenStep{ListenStep::kSend, pid, text}; };
    ListenScenario scenario{2, {}, {send(1, "one"), hold, send(2, "two"), send(3, "three"), send(4, "four"),
                                    send(5, "five"), release, hold, send(6, "six\n"), release}};
    scenario.options.count = 4;
    ListenOutcome outcome = PlayListen(scenario, &ListenToDebugChannel, [](uint32_t pid, const std::string& text) {
        SendAs(pid, text);
        return !::testing::Test::HasFailure();
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "[1] one\n[2] two\n[3] three\n"
              "zururedu listen: 2 texts dropped here, the queue of 2 was full\n"
              "[6] six\n");
    EXPECT_EQ(outcome.err, kSessionReady + "\n");
}

// The local time as --time prints it, for comparing times as text.
std::string LocalTimeText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

TEST_F(Win32Listen, TimeIsTheLocalTimeOfArrival) {
    Listener listener({"listen", "--time", "--count", "1"});
    listener.WaitUntilReady();
    const std::string before = LocalTimeText();
    SendAs(9, "timed\n");
    ToolRun run = listener.Finish();
    const std::string after = LocalTimeText();
    ASSERT_EQ(run.out.size(), 1u);
    const std::string& line = run.out[0];
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[9\] timed)"))) << line;
    const std::string time = line.substr(0, before.size());
    EXPECT_LE(before, time);
    EXPECT_LE(time, after);
}

TEST_F(Win32Listen, OutputIsAppendedToTheFile) {
    const std::string output = sandbox_.scratch().file("listened.txt");
    WriteWholeFile(output, "earlier\r\n");
    Listener listener({"listen", "--output", output, "--count", "2"});
    listener.WaitUntilReady();
    SendAs(1, "first\n");
    SendAs(2, "second\r\nand more\n");  // a CR LF line end is one line end
    ToolRun run = listener.Finish();
    const std::vector<std::string> lines{"[1] first", "[2] second", "[2] and more"};
    EXPECT_EQ(run.out, lines);
    EXPECT_EQ(ReadWholeFile(output), "earlier\r\n[1] first\r\n[2] second\r\n[2] and more\r\n");
}

TEST_F(Win32Listen, SecondListenerFailsInWordsAndTheFirstGoesOn) {
    Listener first({"listen", "--count", "1"});
    first.WaitUntilReady();
    ToolRun second = Listener({"listen"}).Finish();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.out.empty());
    EXPECT_EQ(second.err, std::vector<std::string>{
                              "zururedu listen: DBWIN_BUFFER_READY exists already: another listener (a debugger or a "
                              "debug output viewer) is receiving the texts, and only one can"});
    SendAs(4, "still heard\n");
    ToolRun run = first.Finish();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::vector<std::string>{"[4] still heard"});
}

TEST_F(Win32Listen, GlobalNamesAreTheServicesChannel) {
    Listener listener({"listen", "--global", "--count", "1"});
    listener.WaitUntilReady(L"Global\\");
    SendAs(12, "from a service\n", L"Global\\");
    ToolRun run = listener.Finish();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::vector<std::string>{"[12] from a service"});
    EXPECT_EQ(run.err, std::vector<std::string>{ReadyLine(
                           "the OutputDebugString texts of session 0, the services (Global\\DBWIN_BUFFER)")});
    EXPECT_FALSE(ChannelExists(L"Global\\"));
}

// A host traces two lines, each followed by a dump of 20 bytes, through
// OutputDebugString: five texts after its banner.
struct HostCase {
    const char* label;
    std::vector<std::string> options;
    std::vector<std::string> bodies;  // module column | message of each line; "?" + a line that is no trace line
};

TEST_F(Win32Listen, HostTextsArriveWholeInOrderAndFiltered) {
    RegistrySandbox::SetSetting("Trace with OutputDebugString", "yes");
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    const std::string banner =
        "trace_host.exe|------ trace_host.exe Inited ZURUREDU DConfig level=99  buflen=32  DebuggerOutput ------";
    const std::string line0 = "HOST          |thread 000 line 00000 payload-payload-payload-payload";
    const std::string line1 = "HOST          |thread 000 line 00001 payload-payload-payload-payload";
    const std::string title = "HOST          |dump @ ADDRESS (length=20):";
    const std::string row1 =
        "HOST          |\t00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00  | ................";
    const std::string row2 = "HOST          |\t00 00 00 00             -                          | ....            ";
    const std::vector<std::string> dump{title, row1, row2, "?"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const HostCase cases[] = {
        {"everything", {"--count", "5"}, join({{banner, line0}, dump, {line1}, dump})},
        {"--module, any case", {"--module", "host", "--count", "4"}, join({{line0}, dump, {line1}, dump})},
        {"--module list", {"--module", "DB, trace_host.exe HOST", "--count", "5"},
         join({{banner, line0}, dump, {line1}, dump})},
        {"--grep", {"--grep", "00 00 00 00             -", "--count", "2"}, {row2, row2}},
        {"--module and --grep", {"--module", "host", "--grep", "00 00 00 00 00 00 00 00 -", "--count", "2"},
         {row1, row1}},
    };
    const std::regex prefixed(R"(\[(\d+)\] (.*))");
    const std::regex address(R"(@ \S+ \()");
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string output = sandbox_.scratch().file("host" + std::to_string(&c - cases) + ".txt");
        std::vector<std::string> args{"listen", "--output", output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Listener listener(args);
        listener.WaitUntilReady();
        ChildResult host = RunChild("trace_host", {"1", "2", "dump"});
        EXPECT_EQ(host.exitCode, 0);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(host.out, m, std::regex(R"(pid=(\d+))"))) << host.out;
        const std::string hostPid = m[1].str();
        ToolRun run = listener.Finish();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, std::vector<std::string>{kSessionReady});
        std::vector<std::string> bodies;
        for (const std::string& line : run.out) {
            if (!std::regex_match(line, m, prefixed)) {
                bodies.push_back("!" + line);
                continue;
            }
            EXPECT_EQ(m[1].str(), hostPid);
            const std::string text = m[2].str();
            if (std::regex_match(text, m, kTraceLineHeader)) {
                EXPECT_EQ(std::stoul(m[1].str()), std::stoul(hostPid)) << text;
                bodies.push_back(m[3].str() + "|" + std::regex_replace(m[4].str(), address, "@ ADDRESS ("));
            } else {
                bodies.push_back("?" + text);
            }
        }
        EXPECT_EQ(bodies, c.bodies);
        EXPECT_EQ(FileLines(output), run.out);
    }
}

}  // namespace
