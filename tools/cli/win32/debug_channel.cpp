// The debugger channel on Windows. OutputDebugStringA hands its text to the
// one listener through the 4 KiB section DBWIN_BUFFER (the sender's process
// id, then the text and its terminator) and two auto-reset events:
// DBWIN_BUFFER_READY (the listener has taken the last text) and
// DBWIN_DATA_READY (a writer has put one in). Writers serialise among
// themselves through the mutex DBWinMutex, which each creates or opens; the
// listener never takes it. Writers never create the events or the section,
// so finding one of them already there means another listener has it.
#include "tools/cli/debug_channel.h"

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <utility>

#include "tools/cli/cli_error.h"

namespace {
constexpr DWORD kSectionSize = 4096;
struct Section {
    DWORD pid;                                  // the sender's process id
    char text[kSectionSize - sizeof(DWORD)];  // terminated; the writer cuts a longer text
};
static_assert(sizeof(Section) == kSectionSize, "the section's layout");

// Services run under accounts other than the administrator's: in the global
// names everyone may send (generic read, write and wait), only the system
// and administrators may do more.
const wchar_t kGlobalAccess[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGWGX;;;WD)";

HANDLE g_stop = nullptr;  // set when the console asks the tool to end

// Ctrl-C, Ctrl-Break or the console closing: end the listening loop.
BOOL WINAPI OnConsoleControl(DWORD) {
    SetEvent(g_stop);
    return TRUE;
}

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (handle_) CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Checks what CreateEventW or CreateFileMappingW gave for `name`; the last
// error is read first, before anything can change it.
HANDLE Created(HANDLE handle, const std::string& name, bool global) {
    const DWORD error = GetLastError();
    if (handle && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle);
        throw Failure(name + " exists already: another listener (a debugger or a debug output viewer) "
                      "is receiving the texts, and only one can");
    }
    if (handle) return handle;
    if (error == ERROR_ACCESS_DENIED && global) {
        throw Failure("creating " + name + " was refused: the Global\\ names need an administrator's prompt");
    }
    if (error == ERROR_ACCESS_DENIED) {
        throw Failure("cannot create " + name + ": access denied (does another user's listener hold it?)");
    }
    throw Failure("cannot create " + name + ": error " + std::to_string(error));
}

class SecurityFor {
public:
    explicit SecurityFor(bool global) {
        if (global && !ConvertStringSecurityDescriptorToSecurityDescriptorW(kGlobalAccess, SDDL_REVISION_1,
                                                                            &descriptor_, nullptr)) {
            throw Failure("cannot build the access rules of the Global\\ names: error " +
                          std::to_string(GetLastError()));
        }
        attributes_ = {sizeof attributes_, descriptor_, FALSE};
    }
    ~SecurityFor() {
        if (descriptor_) LocalFree(descriptor_);
    }
    SecurityFor(const SecurityFor&) = delete;
    SecurityFor& operator=(const SecurityFor&) = delete;
    // Null for this session's names: the default access of the user's processes.
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// The event the loop waits on to end: set by the console's Ctrl-C and by
// `stop`, whose waker it is while this lives.
class StopEvent {
public:
    explicit StopEvent(ListenStop& stop) : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), stop_(stop) {
        if (!event_.get()) throw Failure("cannot create an event: error " + std::to_string(GetLastError()));
        g_stop = event_.get();
        SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
        const HANDLE event = event_.get();
        stop_.SetWaker([event] { SetEvent(event); });
    }
    ~StopEvent() {
        stop_.SetWaker(nullptr);  // before the event is closed
        SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
        g_stop = nullptr;
    }
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;
    HANDLE get() const { return event_.get(); }

private:
    OwnedHandle event_;
    ListenStop& stop_;
};
}  // namespace

int ListenToDebugChannel(bool global, ListenStop& stopRequest, const ListenHandlers& handlers) {
    const std::string prefix = global ? "Global\\" : "";
    SecurityFor security(global);
    StopEvent stop(stopRequest);
    // The section last: a writer looks for it first, so one that finds it
    // finds the events too.
    const std::string bufferReadyName = prefix + "DBWIN_BUFFER_READY";
    OwnedHandle bufferReady(Created(CreateEventW(security.attributes(), FALSE, FALSE, Wide(bufferReadyName).c_str()),
                                    bufferReadyName, global));
    const std::string dataReadyName = prefix + "DBWIN_DATA_READY";
    OwnedHandle dataReady(Created(CreateEventW(security.attributes(), FALSE, FALSE, Wide(dataReadyName).c_str()),
                                  dataReadyName, global));
    const std::string sectionName = prefix + "DBWIN_BUFFER";
    OwnedHandle section(Created(CreateFileMappingW(INVALID_HANDLE_VALUE, security.attributes(), PAGE_READWRITE, 0,
                                                   kSectionSize, Wide(sectionName).c_str()),
                                sectionName, global));
    const auto* view = static_cast<const Section*>(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, kSectionSize));
    if (!view) throw Failure("cannot map " + sectionName + ": error " + std::to_string(GetLastError()));
    struct Unmap {
        const void* view;
        ~Unmap() { UnmapViewOfFile(view); }
    } unmap{view};

    SetEvent(bufferReady.get());
    handlers.ready(global ? "the OutputDebugString texts of session 0, the services (" + sectionName + ")"
                          : "the OutputDebugString texts of this session (" + sectionName + ")");
    // The stop first: with both set the first is reported, so a flood of
    // texts cannot hold the loop.
    const HANDLE wakers[] = {stop.get(), dataReady.get()};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, wakers, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0) break;
        if (woke != WAIT_OBJECT_0 + 1) {
            throw Failure("waiting for texts failed: error " + std::to_string(GetLastError()));
        }
        DebugText text{view->pid, std::string(view->text, strnlen(view->text, sizeof view->text))};
        SetEvent(bufferReady.get());  // the next writer goes on while this text is queued
        handlers.received(std::move(text));
    }
    return 0;
}
