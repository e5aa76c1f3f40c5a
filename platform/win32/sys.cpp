// The Windows calls the library makes, forwarded as they are.
#include "win32_support.h"

namespace qdsys {

void OutputDebugStringA(const char* text) { ::OutputDebugStringA(text); }

uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

// A null module names the executable of the process.
uint32_t GetModuleFileNameW(void* module, char16_t* buffer, uint32_t size) {
    return ::GetModuleFileNameW(static_cast<HMODULE>(module), AsWide(buffer), size);
}

}  // namespace qdsys
