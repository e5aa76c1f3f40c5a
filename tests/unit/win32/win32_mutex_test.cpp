// Named kernel mutexes behind the layer's table handles.
#include "platform/qd_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {
// The process id keeps test processes that run at the same time apart, and `what` keeps the tests
// of one process apart: "hold" in process 1234 gives "zururedu::test.hold.1234".
std::string UniqueName(const char* what) {
    return "zururedu::test." + std::string(what) + "." + std::to_string(GetCurrentProcessId());
}

// State of the kernel mutex `name` as another thread sees it, without waiting.
DWORD ProbeFromOtherThread(const std::string& name) {
    // Stays the result when the name cannot be opened, which tells a missing mutex from a free or
    // a held one.
    DWORD result = WAIT_FAILED;
    // The owning thread can take a Windows mutex again without waiting, so a probe on the test's
    // own thread would succeed even while the mutex is held.
    std::thread probe([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        if (!mutex) return;
        result = WaitForSingleObject(mutex, 0);
        // Either result makes the probe thread the owner. Without the release its end would leave
        // the mutex abandoned for the next wait.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    probe.join();
    return result;
}
}  // namespace

TEST(Win32Mutex, AcquireHoldsTheNamedKernelMutexUntilRelease) {
    std::string name = UniqueName("hold");
    QDMutexHandle handle = QD_NO_MUTEX;
    ASSERT_EQ(QDMutexCreate(name.c_str(), 0x10000, &handle), QD_OK);
    ASSERT_NE(handle, QD_NO_MUTEX);

    EXPECT_EQ(ProbeFromOtherThread(name), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_EQ(QDMutexAcquire(handle), QD_OK);
    EXPECT_EQ(ProbeFromOtherThread(name), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_EQ(QDMutexRelease(handle), QD_OK);
    EXPECT_EQ(ProbeFromOtherThread(name), static_cast<DWORD>(WAIT_OBJECT_0));

    EXPECT_EQ(QDMutexDestroy(handle), QD_OK);
    // Windows removes a named mutex with its last handle, so the failed open shows that the
    // destroy closed the layer's handle.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr) << "last handle closed";
}

TEST(Win32Mutex, TwoHandlesOfOneNameShareTheMutex) {
    std::string name = UniqueName("shared");
    QDMutexHandle first = QD_NO_MUTEX, second = QD_NO_MUTEX;
    ASSERT_EQ(QDMutexCreate(name.c_str(), 0, &first), QD_OK);
    ASSERT_EQ(QDMutexCreate(name.c_str(), 0, &second), QD_OK);
    EXPECT_NE(first, second);

    ASSERT_EQ(QDMutexAcquire(first), QD_OK);
    QDStatus otherThreadRelease = QD_OK;
    // Ownership belongs to the thread, not to the handle, so `second` is refused here although it
    // names the mutex that `first` acquired.
    std::thread([&] { otherThreadRelease = QDMutexRelease(second); }).join();
    EXPECT_NE(otherThreadRelease, QD_OK) << "a thread that does not hold it cannot release it";
    EXPECT_EQ(QDMutexRelease(first), QD_OK);

    EXPECT_EQ(QDMutexDestroy(first), QD_OK);
    EXPECT_EQ(QDMutexDestroy(second), QD_OK);
}

TEST(Win32Mutex, MutexLeftByAnEndedThreadIsAcquired) {
    QDMutexHandle handle = QD_NO_MUTEX;
    ASSERT_EQ(QDMutexCreate(UniqueName("abandoned").c_str(), 0, &handle), QD_OK);
    // The thread ends as owner. Windows then grants the next wait with WAIT_ABANDONED, which the
    // layer has to report as QD_OK.
    std::thread([&] { ASSERT_EQ(QDMutexAcquire(handle), QD_OK); }).join();

    EXPECT_EQ(QDMutexAcquire(handle), QD_OK);
    EXPECT_EQ(QDMutexRelease(handle), QD_OK);
    EXPECT_EQ(QDMutexDestroy(handle), QD_OK);
}

TEST(Win32Mutex, HandlesTheTableDoesNotHoldFail) {
    QDMutexHandle destroyed = QD_NO_MUTEX;
    ASSERT_EQ(QDMutexCreate(UniqueName("destroyed").c_str(), 0, &destroyed), QD_OK);
    ASSERT_EQ(QDMutexDestroy(destroyed), QD_OK);

    // No mutex is created after the destroy, so `destroyed` cannot stand for a newer one here.
    for (QDMutexHandle handle : {QD_NO_MUTEX, 64u, 0x7FFFFFFFu, destroyed}) {
        SCOPED_TRACE(handle);
        EXPECT_NE(QDMutexAcquire(handle), QD_OK);
        EXPECT_NE(QDMutexRelease(handle), QD_OK);
        EXPECT_NE(QDMutexDestroy(handle), QD_OK);
    }
}
