// The Windows calls the library makes, forwarded as they are.
#include "win32_support.h"

namespace qdsys {

void OutputDebugStringA(const char* text) { ::OutputDebugStringA(text); }

uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

int ProcessIdToSessionId(uint32_t pid, uint32_t* session) {
    DWORD id = 0;
    if (!::ProcessIdToSessionId(pid, &id)) return 0;
    *session = id;
    return 1;
}

uint32_t GetWindowsDirectoryW(char16_t* buffer, uint32_t size) {
    return ::GetWindowsDirectoryW(AsWide(buffer), size);
}

// A null module names the executable of the process.
uint32_t GetModuleFileNameW(void* module, char16_t* buffer, uint32_t size) {
    return ::GetModuleFileNameW(static_cast<HMODULE>(module), AsWide(buffer), size);
}

}  // namespace qdsys
