// Child processes on Windows: CreateProcessW with the parent's environment plus
// the extra entries, both output streams read through pipes. Narrow text
// (program, arguments, environment) is in the ANSI code page. The child's
// text-mode streams end lines in CR LF; they are given back as the "\n" the
// child wrote, so that tests compare the same output on every platform.
#include "child_process.h"
#include "win32/command_line.h"

#include <windows.h>

#include <algorithm>
#include <thread>

namespace {
std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                     0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], length,
                        nullptr, nullptr);
    return narrow;
}

std::wstring NameOf(const std::wstring& entry) {
    // Entries such as "=C:=C:\dir" keep their leading '=' in the name.
    size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

// The parent's environment with `extra` set on top, sorted by name without
// regard to case, as a double-terminated block.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::wstring> entries;
    wchar_t* parent = GetEnvironmentStringsW();
    for (const wchar_t* entry = parent; *entry; entry += wcslen(entry) + 1) entries.emplace_back(entry);
    FreeEnvironmentStringsW(parent);
    for (const auto& [name, value] : extra) {
        std::wstring wideName = WidenAnsi(name);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& entry) {
                                         return _wcsicmp(NameOf(entry).c_str(), wideName.c_str()) == 0;
                                     }),
                      entries.end());
        entries.push_back(wideName + L"=" + WidenAnsi(value));
    }
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(NameOf(a).c_str(), NameOf(b).c_str()) < 0;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    block += L'\0';
    return block;
}

std::string ReadAll(HANDLE pipe) {
    std::string data;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) data.append(chunk, got);
    return data;
}

// "\r\n" becomes "\n"; a lone CR stays.
std::string WithoutCarriageReturns(const std::string& text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    return lines;
}

// A pipe whose write end the child inherits.
bool MakeOutputPipe(HANDLE& read, HANDLE& write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, 0)) return false;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
}
}  // namespace

std::string TestBinDir() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    std::wstring dir(path, length);
    return Narrow(dir.substr(0, dir.find_last_of(L"\\/") + 1));
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
    return RunProgram(TestBinDir() + program + ".exe", args, options);
}

ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                       const ChildOptions& options) {
    ChildResult result;
    std::wstring executable = WidenAnsi(path);
    std::wstring commandLine;
    AppendQuotedArgument(commandLine, executable);
    for (const std::string& arg : args) {
        AppendQuotedArgument(commandLine, options.utf8Arguments ? Widen(arg, CP_UTF8) : WidenAnsi(arg));
    }
    std::wstring environment = EnvironmentBlock(options.env);

    HANDLE outRead, outWrite, errRead, errWrite;
    if (!MakeOutputPipe(outRead, outWrite)) return result;
    if (!MakeOutputPipe(errRead, errWrite)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return result;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.detached ? DETACHED_PROCESS | CREATE_NO_WINDOW : 0);
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(executable.c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags,
                                  &environment[0], nullptr, &startup, &process);
    // Only the child holds the write ends now, so the reads end when it does.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (started) {
        std::thread outReader([&] { result.out = WithoutCarriageReturns(ReadAll(outRead)); });
        std::thread errReader([&] { result.err = WithoutCarriageReturns(ReadAll(errRead)); });
        const DWORD limit = options.timeoutSeconds > 0 ? static_cast<DWORD>(options.timeoutSeconds) * 1000 : INFINITE;
        if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            result.timedOut = true;
        }
        outReader.join();  // the pipes close with the child
        errReader.join();
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}
