// Waits on a word and thread state on Linux: futex, pthread cancellation, tgkill.
#include "platform/qd_platform.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

void QDWaitOnAddress(const void* address, uint32_t expected, uint32_t timeoutMilliseconds) {
    timespec timeout = {static_cast<time_t>(timeoutMilliseconds / 1000),
                        static_cast<long>(timeoutMilliseconds % 1000) * 1000000L};
    // Private: every waiter and waker is a thread of this process.
    syscall(SYS_futex, address, FUTEX_WAIT_PRIVATE, expected,
            timeoutMilliseconds == QD_WAIT_FOREVER ? nullptr : &timeout, nullptr, 0);
}

void QDWakeOnAddress(const void* address, bool all) {
    syscall(SYS_futex, address, FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr, nullptr, 0);
}

void QDWaitOnAddressStopUsing() {}

int QDThreadDisableCancel() {
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}

void QDThreadRestoreCancel(int previous) { pthread_setcancelstate(previous, nullptr); }

bool QDThreadIsRunning(uint32_t threadId) {
    // Signal 0 only checks: ESRCH says the thread has ended (and been joined or detached).
    return syscall(SYS_tgkill, getpid(), static_cast<pid_t>(threadId), 0) == 0 || errno != ESRCH;
}
