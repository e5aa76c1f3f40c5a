// In-process mutexes: handles are indices into a fixed table.
#include "platform/qd_platform.h"

#include <pthread.h>

namespace {
constexpr uint32_t kMaxMutexes = 64;

struct MutexSlot {
    pthread_mutex_t mutex;  // valid while `used`
    bool used;
};

MutexSlot g_slots[kMaxMutexes];
pthread_mutex_t g_tableLock = PTHREAD_MUTEX_INITIALIZER;  // guards `used`

MutexSlot* SlotOf(QDMutexHandle handle) {
    if (handle >= kMaxMutexes || !g_slots[handle].used) return nullptr;
    return &g_slots[handle];
}
}  // namespace

// `name` is taken as the interface asks and not kept: these mutexes are private to the process.
QDStatus QDMutexCreate(const char* /*name*/, uint32_t /*flags*/, QDMutexHandle* handle) {
    if (!handle) return QD_E_INVALID_ARG;
    pthread_mutex_lock(&g_tableLock);
    for (uint32_t i = 0; i < kMaxMutexes; ++i) {
        if (g_slots[i].used) continue;
        pthread_mutex_init(&g_slots[i].mutex, nullptr);
        g_slots[i].used = true;
        *handle = i;
        pthread_mutex_unlock(&g_tableLock);
        return QD_OK;
    }
    pthread_mutex_unlock(&g_tableLock);
    return QD_E_FAIL;
}

QDStatus QDMutexAcquire(QDMutexHandle handle) {
    MutexSlot* slot = SlotOf(handle);
    if (!slot) return QD_E_FAIL;
    return pthread_mutex_lock(&slot->mutex) == 0 ? QD_OK : QD_E_FAIL;
}

QDStatus QDMutexRelease(QDMutexHandle handle) {
    MutexSlot* slot = SlotOf(handle);
    if (!slot) return QD_E_FAIL;
    return pthread_mutex_unlock(&slot->mutex) == 0 ? QD_OK : QD_E_FAIL;
}

QDStatus QDMutexDestroy(QDMutexHandle handle) {
    pthread_mutex_lock(&g_tableLock);
    MutexSlot* slot = SlotOf(handle);
    QDStatus status = QD_E_FAIL;
    if (slot) {
        pthread_mutex_destroy(&slot->mutex);
        slot->used = false;
        status = QD_OK;
    }
    pthread_mutex_unlock(&g_tableLock);
    return status;
}
