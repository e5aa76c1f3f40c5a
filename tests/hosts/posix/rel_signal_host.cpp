// Host for the tests of writes that would raise a signal. Modes:
//   stderr-gone [handler|own-pending]: standard error becomes a pipe whose
//     reader is gone, then 3 lines are traced (to standard error when the
//     store says so); then standard error becomes a live pipe and one more
//     line is traced. With "handler" a SIGPIPE handler counts its calls; with
//     "own-pending" the thread also blocks SIGPIPE, raises one of its own and
//     unblocks it after the lines. Prints "bytesAfter=N handled=N".
//   fsize LIMIT LINES: the file size limit becomes LIMIT bytes, then LINES
//     lines are traced. Prints "lived".
// A hang ends it by SIGALRM; a signal the library let through ends it too.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zururedu.h"

namespace {

volatile sig_atomic_t handled = 0;

void CountSignal(int) { handled = handled + 1; }

void TraceLines(int count) {
    for (int i = 0; i < count; ++i) {
        DebugMessage("SIGNAL", ZURUREDU_LEVEL_INFO, "line %05d of a trace that meets a limit", i);
    }
}

int StandardErrorGone(const char* variant) {
    const bool ownPending = variant && std::strcmp(variant, "own-pending") == 0;
    if (variant) signal(SIGPIPE, CountSignal);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    if (ownPending) {
        pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
        raise(SIGPIPE);
    }
    int gone[2];
    if (pipe(gone) != 0) return 3;
    close(gone[0]);
    dup2(gone[1], STDERR_FILENO);
    close(gone[1]);
    TraceLines(3);

    int live[2];
    if (pipe2(live, O_NONBLOCK) != 0) return 3;
    dup2(live[1], STDERR_FILENO);
    TraceLines(1);
    char bytes[4096];
    const ssize_t after = read(live[0], bytes, sizeof bytes);
    if (ownPending) pthread_sigmask(SIG_UNBLOCK, &pipeOnly, nullptr);
    std::printf("bytesAfter=%zd handled=%d\n", after < 0 ? 0 : after, static_cast<int>(handled));
    return 0;
}

int FileSizeLimit(const char* limit, const char* lines) {
    rlimit size;
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = std::strtoul(limit, nullptr, 10);
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 3;
    TraceLines(std::atoi(lines));
    std::printf("lived\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    alarm(60);
    if (argc >= 2 && std::strcmp(argv[1], "stderr-gone") == 0) return StandardErrorGone(argc > 2 ? argv[2] : nullptr);
    if (argc >= 4 && std::strcmp(argv[1], "fsize") == 0) return FileSizeLimit(argv[2], argv[3]);
    return 2;
}
