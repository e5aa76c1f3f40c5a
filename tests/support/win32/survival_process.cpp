/*
 * Starts a host program, tracks it until it ends, and looks at files another process may have
 * open. The process handle stays open from the constructor to the destructor; Wait stores the exit
 * status once and sets ended_, after which Running, Kill and Wait no longer touch the handle.
 */
#include "survival_process.h"

#include <windows.h>

#include "child_process.h"
#include "win32/command_line.h"

namespace {
HANDLE HandleOf(intptr_t process) { return reinterpret_cast<HANDLE>(process); }
}  // namespace

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& args) {
    const std::wstring executable = WidenAnsi(TestBinDir() + program + ".exe");
    std::wstring line;
    AppendQuotedArgument(line, executable);
    for (const std::string& arg : args) AppendQuotedArgument(line, WidenAnsi(arg));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nowhere;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line buffer, so it gets the string's own storage.
    // The child inherits the NUL handle as its output and keeps its copy when the parent closes
    // this one.
    started_ = CreateProcessW(executable.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &process) != 0;
    if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
    if (!started_) return;
    CloseHandle(process.hThread);
    process_ = reinterpret_cast<intptr_t>(process.hProcess);
}

HostProcess::~HostProcess() {
    if (!started_) return;
    if (Running()) Kill();
    // TerminateProcess returns before the process is gone, so the wait comes before the handle is
    // closed.
    Wait();
    CloseHandle(HandleOf(process_));
}

bool HostProcess::Running() {
    if (!started_ || ended_) return false;
    // A zero timeout only polls; if the process has ended, Wait collects its status at once.
    if (WaitForSingleObject(HandleOf(process_), 0) == WAIT_TIMEOUT) return true;
    Wait();
    return false;
}

void HostProcess::Kill() {
    if (started_ && !ended_) TerminateProcess(HandleOf(process_), kHostKilledStatus);
}

int HostProcess::Wait() {
    if (!started_ || ended_) return status_;
    WaitForSingleObject(HandleOf(process_), INFINITE);
    DWORD code = 0;
    status_ = GetExitCodeProcess(HandleOf(process_), &code) ? static_cast<int>(code) : -1;
    ended_ = true;
    return status_;
}

bool FileIsHeld(const std::string& path) {
    // Asking for DELETE access clashes with a handle opened without FILE_SHARE_DELETE. A missing
    // file fails with another error and counts as not held.
    HANDLE probe = CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    return probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string ReadHeldFile(const std::string& path) {
    // Sharing reads, writes and deletion lets this open succeed beside a writer. A failed open and
    // an empty file both give "".
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}
