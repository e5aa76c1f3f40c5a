// The thread id is read once per thread and kept: every thread, and the
// thread of a fork child, still shows its own id.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/posix/fork_rules.h"
#include "platform/qd_platform.h"

namespace {
// The unit tests run without the library's entry routine, whose fork handler
// calls the backend's rule; the test program registers the rule itself. The
// library's own registration: ReliabilityProcess.ForkedChild* (a host's child
// shows its own thread id).
const int kForkRuleRegistered = pthread_atfork(nullptr, nullptr, &QDThreadIdForgetInForkChild);

uint32_t KernelThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

TEST(PosixThreadId, EveryThreadShowsItsOwnId) {
    const uint32_t mine = qdsys::GetCurrentThreadId();
    EXPECT_EQ(mine, KernelThreadId());
    EXPECT_EQ(qdsys::GetCurrentThreadId(), mine);
    uint32_t other = 0, otherKernel = 0;
    std::thread([&] {
        other = qdsys::GetCurrentThreadId();
        otherKernel = KernelThreadId();
    }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, mine);
}

TEST(PosixThreadId, ForkChildShowsItsOwnIdNotTheParents) {
    const uint32_t parent = qdsys::GetCurrentThreadId();  // kept before the fork
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uint32_t shown = qdsys::GetCurrentThreadId();
        _exit(shown == KernelThreadId() && shown != parent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child showed the parent's id";
}

}  // namespace
