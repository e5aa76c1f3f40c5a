#include "quiet_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "syscalls.h"

namespace {

// Takes `signal` if this thread's write raised it: it was not pending before.
// Both signals are sent to the writing thread, and a thread's own pending
// signals are taken before the process's.
void TakeRaisedSignal(int signal, const sigset_t& pendingBefore) {
    if (sigismember(&pendingBefore, signal)) return;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    const timespec noWait = {0, 0};
    while (sigtimedwait(&only, nullptr, &noWait) < 0 && errno == EINTR) {
    }
}

// SIGPIPE and SIGXFSZ blocked in this thread while it lives; the one the
// call raised is taken before the mask is restored.
class QuietSignals {
public:
    QuietSignals() {
        sigset_t quiet;
        sigemptyset(&quiet);
        sigaddset(&quiet, SIGPIPE);
        sigaddset(&quiet, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &quiet, &previousMask_);
        sigpending(&pendingBefore_);
    }
    // `error`: the errno the call failed with, or 0.
    int done(int error) {
        if (error == EPIPE) TakeRaisedSignal(SIGPIPE, pendingBefore_);
        if (error == EFBIG) TakeRaisedSignal(SIGXFSZ, pendingBefore_);
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        if (error != 0) errno = error;
        return error;
    }

private:
    sigset_t previousMask_;
    sigset_t pendingBefore_;
};

}  // namespace

int WriteAllQuietly(int fd, const void* bytes, size_t count) {
    QuietSignals quiet;
    const char* next = static_cast<const char*>(bytes);
    int error = 0;
    while (count > 0) {
        const ssize_t written = qdsyscall::Write(fd, next, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        next += written;
        count -= static_cast<size_t>(written);
    }
    return quiet.done(error);
}

int AllocateQuietly(int fd, off_t size) {
    QuietSignals quiet;
    int error;
    while ((error = posix_fallocate(fd, 0, size)) == EINTR) {
    }
    return quiet.done(error);
}
