// Waits on a word and thread state on Windows: WaitOnAddress where the system
// has it (Windows 8 and later, Wine), found at run time so that the DLL still
// loads without it; there a wait is a short sleep and a wake does nothing.
#include "win32_support.h"

#include <atomic>

namespace {

using WaitOnAddressCall = BOOL(WINAPI*)(volatile VOID*, PVOID, SIZE_T, DWORD);
using WakeByAddressCall = VOID(WINAPI*)(PVOID);

template <typename Call>
Call Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Looked up without a lock, since every thread finds the same calls: a
// thread that the system ends at process end inside a guarded initialisation
// would leave it locked for the waits of the process detach.
std::atomic<WaitOnAddressCall> g_wait{nullptr};  // stored after the two wakes
std::atomic<WakeByAddressCall> g_wakeOne{nullptr};
std::atomic<WakeByAddressCall> g_wakeAll{nullptr};
std::atomic<bool> g_missing{false};  // no calls, or no longer used

// The wait call, looked up at the first use; null without one, or once
// the process stopped using them.
WaitOnAddressCall WaitCall() {
    if (g_missing.load(std::memory_order_acquire)) return nullptr;
    if (const WaitOnAddressCall wait = g_wait.load(std::memory_order_acquire)) return wait;
    // kernelbase.dll is loaded in every process that has the calls.
    HMODULE module = GetModuleHandleW(L"kernelbase.dll");
    const WaitOnAddressCall wait = module ? Lookup<WaitOnAddressCall>(module, "WaitOnAddress") : nullptr;
    const WakeByAddressCall wakeOne = module ? Lookup<WakeByAddressCall>(module, "WakeByAddressSingle") : nullptr;
    const WakeByAddressCall wakeAll = module ? Lookup<WakeByAddressCall>(module, "WakeByAddressAll") : nullptr;
    if (!wait || !wakeOne || !wakeAll) {
        g_missing.store(true, std::memory_order_release);
        return nullptr;
    }
    g_wakeOne.store(wakeOne, std::memory_order_relaxed);
    g_wakeAll.store(wakeAll, std::memory_order_relaxed);
    g_wait.store(wait, std::memory_order_release);
    return wait;
}

}  // namespace

void QDWaitOnAddressStopUsing() { g_missing.store(true, std::memory_order_release); }

void QDWaitOnAddress(const void* address, uint32_t expected, uint32_t timeoutMilliseconds) {
    const WaitOnAddressCall wait = WaitCall();
    if (!wait) {
        Sleep(timeoutMilliseconds < 1 ? timeoutMilliseconds : 1);
        return;
    }
    wait(const_cast<void*>(address), &expected, sizeof expected,
         timeoutMilliseconds == QD_WAIT_FOREVER ? INFINITE : timeoutMilliseconds);
}

void QDWakeOnAddress(const void* address, bool all) {
    if (!WaitCall()) return;
    (all ? g_wakeAll : g_wakeOne).load(std::memory_order_relaxed)(const_cast<void*>(address));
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
