// Live children on Windows: CreateProcessW with three pipes, in a process
// group of their own (for Interrupt's Ctrl-Break). The arguments are
// quoted so that the child's parser gives them back unchanged; narrow text
// is in the ANSI code page.
#include <windows.h>

#include "child_process.h"
#include "win32/command_line.h"
#include "tests/unit/live_child.h"

namespace live_child_os {
namespace {
// A pipe whose end `childEnd` (0: read, 1: write) the child inherits.
bool MakePipe(HANDLE (&ends)[2], int childEnd) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) return false;
    SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
    return true;
}

intptr_t AsInt(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }
HANDLE AsHandle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
}  // namespace

Process Start(const std::string& program, const std::vector<std::string>& args) {
    Process child;
    HANDLE in[2] = {}, out[2] = {}, err[2] = {};
    if (!MakePipe(in, 0) || !MakePipe(out, 1) || !MakePipe(err, 1)) {
        for (HANDLE end : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (end) CloseHandle(end);
        return child;
    }
    const std::wstring executable = WidenAnsi(TestBinDir() + program + ".exe");
    std::wstring commandLine;
    AppendQuotedArgument(commandLine, executable);
    for (const std::string& arg : args) AppendQuotedArgument(commandLine, WidenAnsi(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in[0];
    startup.hStdOutput = out[1];
    startup.hStdError = err[1];
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(executable.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process);
    for (HANDLE end : {in[0], out[1], err[1]}) CloseHandle(end);
    if (!started) {
        for (HANDLE end : {in[1], out[0], err[0]}) CloseHandle(end);
        return child;
    }
    CloseHandle(process.hThread);
    child.process = AsInt(process.hProcess);
    child.input = AsInt(in[1]);
    child.output = AsInt(out[0]);
    child.error = AsInt(err[0]);
    return child;
}

size_t Read(intptr_t pipe, char* bytes, size_t count) {
    DWORD got = 0;
    if (!ReadFile(AsHandle(pipe), bytes, static_cast<DWORD>(count), &got, nullptr)) return 0;
    return got;
}

bool Write(intptr_t pipe, const std::string& bytes) {
    DWORD put = 0;
    return WriteFile(AsHandle(pipe), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
           put == bytes.size();
}

void Close(intptr_t pipe) {
    if (pipe != -1) CloseHandle(AsHandle(pipe));
}

void Kill(intptr_t process) { TerminateProcess(AsHandle(process), 137); }

// To the child's process group alone; it needs a console the test shares.
bool Interrupt(intptr_t process) {
    return GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetProcessId(AsHandle(process))) != 0;
}

int Wait(intptr_t process) {
    WaitForSingleObject(AsHandle(process), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(AsHandle(process), &code);
    CloseHandle(AsHandle(process));
    return static_cast<int>(code);
}

}  // namespace live_child_os
