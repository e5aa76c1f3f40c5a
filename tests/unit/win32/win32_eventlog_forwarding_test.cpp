// Events that also go to the operating system's event log: the real
// RegisterEventSourceW / ReportEventW calls are made, and the product event
// log file still receives exactly its own lines. A recording replacement of
// the three advapi32 calls shows what each event passes to Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32_test_paths.h"  // qd_platform.h before <windows.h>

#include <winternl.h>

#include "eventlog/event_log.h"
#include "eventlog/event_logger.h"
#include "eventlog/tarv_log_writer.h"
#include "platform/win32/eventsource_hook.h"
#include "registry_sandbox.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

// Follows events on their way to the system's event log. The first test lets the real Windows
// calls run and checks that the log file holds its own lines and nothing else. The later ones
// install a RecordingEventLog, send an entry through TarvLogWriter with FormatEntry or through the
// EventLog calls, and compare what Take() returns with the reports expected. The recorder's state
// is static and shared, so one may live at a time. ExecutablePathOverride changes the executable's
// path as the process sees it, for the long path cases.
TEST(Win32EventlogForwarding, ForwardedEventsLeaveTheFileToItsOwnLines) {
    RegistrySandbox sandbox;
    const struct {
        int32_t level;
        LogTarget target;  // 0: none (errors are forwarded)
        std::u16string type;
        std::u16string message;
    } cases[] = {
        {4, LOG_OS, u"E     ", u"disk full"},
        {2, LOG_ALL, u"W     ", u"slow"},
        {1, LOG_ALL, u"I     ", u"up"},
        {4, 0, u"E     ", u"lost"},
    };
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, nullptr, u"Server", nullptr), 0u);
    // One handle writes all rows, and the file is read after the close.
    for (const auto& c : cases) EXPECT_EQ(EventLogWrite(handle, c.level, c.message.c_str(), c.target), 0u);
    EXPECT_EQ(EventLogClose(&handle), 0u);

    const std::string file = ReadWholeFile(LogFileIn(sandbox.logDir()));
    ASSERT_EQ(file.compare(0, kEventLogHeader.size(), kEventLogHeader), 0) << file;
    const std::vector<std::string> lines = SplitLines(file.substr(kEventLogHeader.size()));
    // One line per event, so an event sent to LOG_OS is in the file as well.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        // The time of writing is not known beforehand, so it is taken from the line itself and the
        // rest is compared exactly.
        EXPECT_EQ(lines[i], ExpectedLine({LeadingTimestamp(lines[i]), u"Server    ", cases[i].type, cases[i].message},
                                         OwnExecutableName()));
    }
}

// One ReportEventW call as Windows would receive it.
struct ReportedEvent {
    WORD type;
    WORD category;
    DWORD eventId;
    std::u16string text;  // the only string
    // Lets EXPECT_EQ compare whole vectors of events; the operator<< below makes a mismatch
    // readable.
    bool operator==(const ReportedEvent& other) const {
        return type == other.type && category == other.category && eventId == other.eventId && text == other.text;
    }
};

std::ostream& operator<<(std::ostream& out, const ReportedEvent& e) {
    return out << "{type " << e.type << ", category " << e.category << ", id " << e.eventId << ", \""
               << Utf8(e.text) << "\"}";
}

// Takes the place of the three calls for as long as it lives. Every source it
// registers is a fake handle of its own; a report or deregistration on any
// other handle, and a call without the library's fixed arguments (the local
// computer, source "Kolvane Vesk", no user, one string, no data), fails the test.
class RecordingEventLog {
public:
    // The replacements are plain function pointers with no object passed to them, so they work on
    // static members. These are cleared before the calls are installed, since an earlier recorder
    // may have left values in them.
    explicit RecordingEventLog(bool registerFails = false) {
        registerFails_ = registerFails;
        registered_ = deregistered_ = 0;
        events_.clear();
        qdsys::SetEventLogCall("RegisterEventSourceW", reinterpret_cast<qdsys::EventLogCallPointer>(&Register));
        qdsys::SetEventLogCall("ReportEventW", reinterpret_cast<qdsys::EventLogCallPointer>(&Report));
        qdsys::SetEventLogCall("DeregisterEventSource", reinterpret_cast<qdsys::EventLogCallPointer>(&Deregister));
    }
    ~RecordingEventLog() {
        // A null pointer ends the replacement of a call. Without this, later tests would still
        // reach the recorder.
        for (const char* name : {"RegisterEventSourceW", "ReportEventW", "DeregisterEventSource"})
            qdsys::SetEventLogCall(name, nullptr);
    }
    // The events since the previous call. Each came from a source of its own,
    // registered and deregistered once.
    std::vector<ReportedEvent> Take() {
        // A source that was registered but reported nothing fails here, as does one left open.
        // When registration is made to fail, all three counts stay at 0.
        EXPECT_EQ(registered_, static_cast<int>(events_.size())) << "registrations";
        EXPECT_EQ(deregistered_, static_cast<int>(events_.size())) << "deregistrations";
        std::vector<ReportedEvent> events;
        // The swap empties the shared list, and with the counters at 0 the next call starts
        // afresh, so a table of cases can use one recorder.
        events.swap(events_);
        registered_ = deregistered_ = 0;
        return events;
    }

private:
    // A different non-null value for each registration: the first is 0x5154, the second 0x5158.
    static HANDLE FakeHandle(int n) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5150 + 4 * n)); }

    static HANDLE WINAPI Register(LPCWSTR server, LPCWSTR source) {
        EXPECT_EQ(server, nullptr);
        EXPECT_EQ(std::wstring(source), L"Kolvane Vesk");
        // Null is how the real call reports failure. The attempt is not counted, as there is no
        // source to close.
        if (registerFails_) return nullptr;
        ++registered_;
        return FakeHandle(registered_);
    }
    static BOOL WINAPI Report(HANDLE source, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
                              DWORD dataSize, LPCWSTR* strings, LPVOID rawData) {
        // The handle must be that of the latest registration, so a report sent to an earlier
        // source fails.
        EXPECT_EQ(source, FakeHandle(registered_));
        EXPECT_EQ(userSid, nullptr);
        EXPECT_EQ(dataSize, 0u);
        EXPECT_EQ(rawData, nullptr);
        EXPECT_EQ(numStrings, 1);
        // A failed EXPECT does not stop the function, so this keeps the next line from reading a
        // string that is not there.
        if (numStrings != 1 || strings == nullptr || strings[0] == nullptr) return FALSE;
        // wchar_t has 16 bits on Windows, so the cast keeps the UTF-16 units unchanged. The text
        // is copied, and the caller's buffer need not outlive the call.
        events_.push_back({type, category, eventId, reinterpret_cast<const char16_t*>(strings[0])});
        return TRUE;
    }
    static BOOL WINAPI Deregister(HANDLE source) {
        EXPECT_EQ(source, FakeHandle(registered_));
        ++deregistered_;
        return TRUE;
    }

    static inline bool registerFails_ = false;
    static inline int registered_ = 0;
    static inline int deregistered_ = 0;
    static inline std::vector<ReportedEvent> events_;
};

// Fixed, so that the whole formatted line can be predicted.
const std::u16string kTimestamp = u"2026-12-22 14:55:43.123";

// The line the log writer makes of one entry.
std::string FormatEntry(const std::u16string& component, const std::u16string& level, const std::u16string& message,
                        const char16_t* logTo) {
    std::vector<std::pair<std::u16string, std::u16string>> fields = {
        {u"name", component}, {u"text", message}, {u"level", level}, {u"timestamp", kTimestamp}};
    // A null logTo leaves the field out altogether, which is a case of its own: errors are then
    // still forwarded, warnings and information are not.
    if (logTo) fields.emplace_back(u"logTo", logTo);
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<TarvLogWriter> writer(new TarvLogWriter(sink));
    // Formatting an entry is also what forwards it, so this one call gives both the line for the
    // file and the report to the system.
    return Utf8(Text(writer->formatEntry(MakeEntry(fields).get())));
}

constexpr WORD kError = EVENTLOG_ERROR_TYPE;
constexpr WORD kWarning = EVENTLOG_WARNING_TYPE;
constexpr WORD kInformation = EVENTLOG_INFORMATION_TYPE;

TEST(Win32EventlogForwarding, EachForwardedEventIsOneReportOfItsOwnSource) {
    RecordingEventLog log;
    const std::u16string server = u"Server    ";
    // Levels 4, 2 and 1 become error, warning and information; level 3 has no type and is not
    // reported, nor is an empty message. The category is 1 for exactly "LicenseMgr" and 2 for the
    // other components, including the same name with a space or in lower case. The event id is
    // 1000 in all reports.
    const struct {
        const char* what;
        std::u16string component;
        const char16_t* level;
        const char16_t* logTo;  // null: no field
        std::u16string message;
        std::vector<ReportedEvent> expected;
    } cases[] = {
        {"file only", server, u"4", u"LOG_TARV", u"disk full", {}},
        {"error to the system", server, u"4", u"LOG_OS", u"disk full", {{kError, 2, 1000, u"disk full"}}},
        {"warning to the system", server, u"2", u"LOG_OS", u"slow", {{kWarning, 2, 1000, u"slow"}}},
        {"information to both", server, u"1", u"LOG_ALL", u"up", {{kInformation, 2, 1000, u"up"}}},
        {"no target, error", server, u"4", nullptr, u"lost", {{kError, 2, 1000, u"lost"}}},
        {"no target, warning", server, u"2", nullptr, u"w", {}},
        {"no target, information", server, u"1", nullptr, u"i", {}},
        {"no type", server, u"3", u"LOG_ALL", u"odd", {}},
        {"empty message", server, u"4", u"LOG_OS", u"", {}},
        {"LicenseMgr", u"LicenseMgr", u"4", u"LOG_OS", u"key", {{kError, 1, 1000, u"key"}}},
        {"padded LicenseMgr", u"LicenseMgr ", u"4", u"LOG_OS", u"key", {{kError, 2, 1000, u"key"}}},
        {"other case", u"licensemgr", u"4", u"LOG_OS", u"key", {{kError, 2, 1000, u"key"}}},
        {"non-ASCII, passed as UTF-16", server, u"1", u"LOG_OS", u"Z\u00fcrich \U0001F600",
         {{kInformation, 2, 1000, u"Z\u00fcrich \U0001F600"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The returned line is ignored, because just the report matters here.
        FormatEntry(c.component, c.level, c.message, c.logTo);
        EXPECT_EQ(log.Take(), c.expected);
    }
}

TEST(Win32EventlogForwarding, ASourceThatCannotBeRegisteredReportsNothing) {
    RecordingEventLog log(/*registerFails=*/true);
    const std::string line = FormatEntry(u"Server    ", u"4", u"disk full", u"LOG_OS");
    // A failed registration costs the report alone; the line for the file is complete.
    EXPECT_EQ(line, ExpectedLine({kTimestamp, u"Server    ", u"E     ", u"disk full"}, OwnExecutableName()));
    EXPECT_TRUE(log.Take().empty());
}

TEST(Win32EventlogForwarding, AMixedSeparatorDirectoryIsCreatedAndItsEventsReported) {
    RegistrySandbox sandbox;
    RecordingEventLog log;
    // Windows takes both separators; the directory is made level by level.
    const std::string mixed = sandbox.scratch().file("mixed") + "/a\\b";
    // Three levels are missing below the scratch directory: mixed, a and b. The setting has to be
    // there before EventLogOpen for the log to land in them.
    ASSERT_TRUE(RegistrySandbox::Set(4, kEventLogKey, "EventLogDirectory", mixed));
    EventLogContext* handle = nullptr;
    ASSERT_EQ(EventLogOpen(&handle, nullptr, u"Server", nullptr), 0u);
    EXPECT_EQ(EventLogWrite(handle, 4, u"disk full", LOG_OS), 0u);
    EXPECT_EQ(EventLogClose(&handle), 0u);

    const std::string file = ReadWholeFile(sandbox.scratch().file("mixed") + "\\a\\b\\vesk.log");
    ASSERT_EQ(file.compare(0, kEventLogHeader.size(), kEventLogHeader), 0) << file;
    const std::vector<std::string> lines = SplitLines(file.substr(kEventLogHeader.size()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], ExpectedLine({LeadingTimestamp(lines[0]), u"Server    ", u"E     ", u"disk full"},
                                     OwnExecutableName()));
    EXPECT_EQ(log.Take(), (std::vector<ReportedEvent>{{kError, 2, 1000, u"disk full"}}));
}

// Makes GetModuleFileNameW name `path` as the executable for as long as it
// lives, by pointing the executable's entry in the loader's module list (which
// the call reads) at it. Windows cannot start a program from a path this long.
class ExecutablePathOverride {
public:
    // Keeps its own copy of the path, because the loader's entry will point into it until the
    // destructor runs.
    explicit ExecutablePathOverride(const std::wstring& path) : path_(path) {
        PPEB_LDR_DATA loader = OwnProcessEnvironmentBlock()->Ldr;
        void* executable = GetModuleHandleW(nullptr);
        // The list is circular and its head belongs to no module, so the walk ends on coming back
        // to the head.
        for (LIST_ENTRY* link = loader->InMemoryOrderModuleList.Flink; link != &loader->InMemoryOrderModuleList;
             link = link->Flink) {
            auto* entry = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
            // The executable is the module whose base address is the handle GetModuleHandleW
            // returns for null. If none matches, entry_ stays null, nothing is changed and
            // active() is false.
            if (entry->DllBase == executable) entry_ = entry;
        }
        if (!entry_) return;
        // Saved before the overwrite, so that the destructor can put back the original buffer and
        // both lengths.
        saved_ = entry_->FullDllName;
        entry_->FullDllName.Buffer = &path_[0];
        // Lengths are in bytes, and the first leaves out the terminator: 300 characters give 600
        // here and 602 for the maximum.
        entry_->FullDllName.Length = static_cast<USHORT>(path_.size() * sizeof(wchar_t));
        entry_->FullDllName.MaximumLength = static_cast<USHORT>(entry_->FullDllName.Length + sizeof(wchar_t));
    }
    ~ExecutablePathOverride() {
        if (entry_) entry_->FullDllName = saved_;
    }
    // A copy would write the saved name back a second time, so copying is ruled out.
    ExecutablePathOverride(const ExecutablePathOverride&) = delete;
    ExecutablePathOverride& operator=(const ExecutablePathOverride&) = delete;
    bool active() const { return entry_ != nullptr; }

private:
    static PEB* OwnProcessEnvironmentBlock() {
        using Query = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
        // The function is looked up in ntdll.dll at run time, so the test needs no import library
        // for it.
        const Query query = reinterpret_cast<Query>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
        PROCESS_BASIC_INFORMATION information{};
        query(GetCurrentProcess(), ProcessBasicInformation, &information, sizeof information, nullptr);
        return information.PebBaseAddress;
    }

    std::wstring path_;
    LDR_DATA_TABLE_ENTRY* entry_ = nullptr;
    UNICODE_STRING saved_{};
};

// "C:\<levels>\host.exe" of exactly `length` characters.
std::wstring ExecutablePathOfLength(size_t length) {
    const std::wstring name = L"\\host.exe";
    std::wstring path = L"C:";
    // Adds levels of up to 40 letters and shortens the last to fit. For 259, the name takes 9 and
    // "C:" 2; six full levels of 41 bring the path to 248, and a final "\p" makes it 250, so the
    // total is 259. The shortest path possible is "C:\host.exe", 11 characters.
    while (path.size() + name.size() < length) {
        path += L"\\" + std::wstring(std::min<size_t>(40, length - name.size() - path.size() - 1), L'p');
    }
    return path + name;
}

TEST(Win32EventlogForwarding, AnExecutablePathLongerThan260CharactersLeavesTheNameBlank) {
    RecordingEventLog log;
    // The limit lies between 260, which still shows the name, and 261, which leaves it blank.
    const struct {
        size_t length;
        std::u16string shown;
    } cases[] = {{259, u"host.exe"}, {260, u"host.exe"}, {261, u""}, {300, u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::wstring path = ExecutablePathOfLength(c.length);
        ASSERT_EQ(path.size(), c.length);
        ExecutablePathOverride executable(path);
        ASSERT_TRUE(executable.active());
        wchar_t seen[1024];
        // Proves with a large enough buffer that the override took effect; otherwise a blank name
        // below could have another cause.
        ASSERT_EQ(GetModuleFileNameW(nullptr, seen, 1024), c.length);
        EXPECT_EQ(FormatEntry(u"Server    ", u"4", u"disk full", u"LOG_OS"),
                  ExpectedLine({kTimestamp, u"Server    ", u"E     ", u"disk full"}, c.shown));
        // The event is reported unchanged even when the name in the line is blank.
        EXPECT_EQ(log.Take(), (std::vector<ReportedEvent>{{kError, 2, 1000, u"disk full"}}));
    }
}

}  // namespace
