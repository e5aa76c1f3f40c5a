// Named kernel mutexes behind 32-bit handles: a handle is an index into the
// layer's table of mutex HANDLEs, so core code never holds a Windows handle.
#include "win32_support.h"

namespace {
constexpr uint32_t kMaxMutexes = 64;

HANDLE g_mutexes[kMaxMutexes];          // null = free slot
SRWLOCK g_tableLock = SRWLOCK_INIT;     // guards g_mutexes; usable from DllMain

// The kernel handle of `handle`, or null for a handle the table does not hold.
HANDLE MutexOf(QDMutexHandle handle) {
    if (handle >= kMaxMutexes) return nullptr;
    AcquireSRWLockShared(&g_tableLock);
    HANDLE mutex = g_mutexes[handle];
    ReleaseSRWLockShared(&g_tableLock);
    return mutex;
}
}  // namespace

// `flags` is not used on Windows. A mutex of the same name in another
// process is opened rather than created, so the name serialises processes.
QDStatus QDMutexCreate(const char* name, uint32_t /*flags*/, QDMutexHandle* handle) {
    if (!handle) return QD_E_INVALID_ARG;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (!mutex) return QDStatusFromLastError();
    AcquireSRWLockExclusive(&g_tableLock);
    for (uint32_t i = 0; i < kMaxMutexes; ++i) {
        if (g_mutexes[i]) continue;
        g_mutexes[i] = mutex;
        ReleaseSRWLockExclusive(&g_tableLock);
        *handle = i;
        return QD_OK;
    }
    ReleaseSRWLockExclusive(&g_tableLock);
    CloseHandle(mutex);
    return QDStatusFromWin32(ERROR_TOO_MANY_OPEN_FILES);
}

// A mutex left by a thread that ended while holding it is acquired all the same.
QDStatus QDMutexAcquire(QDMutexHandle handle) {
    HANDLE mutex = MutexOf(handle);
    if (!mutex) return QDStatusFromWin32(ERROR_INVALID_HANDLE);
    switch (WaitForSingleObject(mutex, INFINITE)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED: return QD_OK;
        case WAIT_FAILED: return QDStatusFromLastError();
        default: return QD_E_FAIL;
    }
}

QDStatus QDMutexRelease(QDMutexHandle handle) {
    HANDLE mutex = MutexOf(handle);
    if (!mutex) return QDStatusFromWin32(ERROR_INVALID_HANDLE);
    return ReleaseMutex(mutex) ? QD_OK : QDStatusFromLastError();
}

QDStatus QDMutexDestroy(QDMutexHandle handle) {
    if (handle >= kMaxMutexes) return QDStatusFromWin32(ERROR_INVALID_HANDLE);
    AcquireSRWLockExclusive(&g_tableLock);
    HANDLE mutex = g_mutexes[handle];
    g_mutexes[handle] = nullptr;
    ReleaseSRWLockExclusive(&g_tableLock);
    if (!mutex) return QDStatusFromWin32(ERROR_INVALID_HANDLE);
    return CloseHandle(mutex) ? QD_OK : QDStatusFromLastError();
}
