// Waits on a word and thread state on Windows: WaitOnAddress where the system
// has it (Windows 8 and later, Wine), found at run time so that the DLL still
// loads without it; there a wait is a short sleep and a wake does nothing.
#include "win32_support.h"

#include <atomic>

namespace {

using WaitOnAddressCall = BOOL(WINAPI*)(volatile VOID*, PVOID, SIZE_T, DWORD);
using WakeByAddressCall = VOID(WINAPI*)(PVOID);

struct AddressWaits {
    WaitOnAddressCall wait;
    WakeByAddressCall wakeOne;
    WakeByAddressCall wakeAll;
};

// Looked up once; kernelbase.dll is loaded in every process that has the calls.
const AddressWaits& Waits() {
    static const AddressWaits waits = [] {
        AddressWaits found = {nullptr, nullptr, nullptr};
        HMODULE module = GetModuleHandleW(L"kernelbase.dll");
        if (!module) return found;
        found.wait = reinterpret_cast<WaitOnAddressCall>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "WaitOnAddress")));
        found.wakeOne = reinterpret_cast<WakeByAddressCall>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "WakeByAddressSingle")));
        found.wakeAll = reinterpret_cast<WakeByAddressCall>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "WakeByAddressAll")));
        if (!found.wait || !found.wakeOne || !found.wakeAll) found = AddressWaits{nullptr, nullptr, nullptr};
        return found;
    }();
    return waits;
}

}  // namespace

void QDWaitOnAddress(const void* address, uint32_t expected, uint32_t timeoutMilliseconds) {
    const AddressWaits& waits = Waits();
    if (!waits.wait) {
        Sleep(timeoutMilliseconds < 1 ? timeoutMilliseconds : 1);
        return;
    }
    waits.wait(const_cast<void*>(address), &expected, sizeof expected,
               timeoutMilliseconds == QD_WAIT_FOREVER ? INFINITE : timeoutMilliseconds);
}

void QDWakeOnAddress(const void* address, bool all) {
    const AddressWaits& waits = Waits();
    if (waits.wakeAll) (all ? waits.wakeAll : waits.wakeOne)(const_cast<void*>(address));
}

int QDThreadDisableCancel() { return 0; }

void QDThreadRestoreCancel(int /*previous*/) {}

bool QDThreadIsRunning(uint32_t threadId) {
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (!thread) return false;  // no such thread any more
    const bool running = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    CloseHandle(thread);
    return running;
}
