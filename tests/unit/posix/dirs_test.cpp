// Directory probe and creation statuses on Linux, and the errno mapping that
// the directory and the store calls share.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/posix/syscalls.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "test_env.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

TEST(PosixDirs, OpenSucceedsOnlyForAnExistingDirectory) {
    ScratchDir scratch;
    const std::string file = scratch.file("plain.txt");
    WriteWholeFile(file, "x");
    const struct {
        std::string path;
        QDStatus status;
    } cases[] = {
        {scratch.path(), QD_OK},
        {scratch.file("missing"), QD_E_NOT_FOUND},
        {scratch.file("missing/deeper"), QD_E_NOT_FOUND},
        {file, QD_E_NOT_FOUND},  // not a directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QDDirHandle handle = nullptr;
        EXPECT_EQ(QDDirOpen(Wide(c.path).c_str(), &handle), c.status);
        // A handle comes back exactly when the open succeeds, so a failed open leaves nothing to
        // close.
        EXPECT_EQ(handle != nullptr, c.status == QD_OK);
        if (handle) QDDirClose(handle);
    }
}

TEST(PosixDirs, CreateReportsExistingNamesAndMissingParents) {
    ScratchDir scratch;
    const std::string dir = scratch.file("logs");
    EXPECT_EQ(QDDirCreate(Wide(dir).c_str(), 0770), QD_OK);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(QDDirCreate(Wide(dir).c_str(), 0770), QD_E_ALREADY_EXISTS);
    // Only the last part of a path is created; the missing parent "a" is not made on the way.
    EXPECT_EQ(QDDirCreate(Wide(scratch.file("a/b")).c_str(), 0770), QD_E_NOT_FOUND);
    const std::string file = scratch.file("taken");
    WriteWholeFile(file, "x");
    // A plain file takes the name just as a directory does, and the status does not tell them
    // apart.
    EXPECT_EQ(QDDirCreate(Wide(file).c_str(), 0770), QD_E_ALREADY_EXISTS);
}

int g_errno = 0;
int MkdirFailing(const char*, mode_t) {
    errno = g_errno;
    return -1;
}
ssize_t WriteFailing(int, const void*, size_t) {
    errno = g_errno;
    return -1;
}

// A directory that cannot be made and a store that cannot be written give
// the same status for the same reason; a read-only file system refuses
// access, as a permission does.
TEST(PosixDirs, CreateAndStoreWriteMapTheSystemsReasonAlike) {
    RegistrySandbox sandbox;
    const std::string dir = sandbox.scratch().file("new");
    // Several errors share a status, and EIO shows the general failure.
    const struct {
        int error;
        QDStatus status;
    } cases[] = {
        {EROFS, QD_E_ACCESS_DENIED},  {EACCES, QD_E_ACCESS_DENIED}, {EPERM, QD_E_ACCESS_DENIED},
        {ENOSPC, QD_E_DISK_FULL},     {EDQUOT, QD_E_DISK_FULL},     {ENOENT, QD_E_NOT_FOUND},
        {ENOTDIR, QD_E_NOT_FOUND},    {EIO, QD_E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        g_errno = c.error;
        qdsyscall::SetSystemCall("mkdir", reinterpret_cast<qdsyscall::Pointer>(&MkdirFailing));
        EXPECT_EQ(QDDirCreate(Wide(dir).c_str(), 0770), c.status);
        qdsyscall::SetSystemCall("mkdir", nullptr);
        EXPECT_FALSE(std::filesystem::exists(dir));

        // The real mkdir is back by now, so the write is the only call made to fail.
        qdsyscall::SetSystemCall("write", reinterpret_cast<qdsyscall::Pointer>(&WriteFailing));
        EXPECT_EQ(QDRegistrySetValue(QD_ROOT_MACHINE, u"Software\\Test", u"Name", QD_REG_STRING, u"v", 4),
                  c.status);
        qdsyscall::SetSystemCall("write", nullptr);
    }
}

}  // namespace
