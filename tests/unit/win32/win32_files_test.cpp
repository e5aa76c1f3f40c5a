// The trace file and the event log's append-only byte files.
#include "test_env.h"
#include "win32_test_paths.h"

#include <io.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
// Checks the trace file and append-file calls by writing short texts into a scratch directory and
// comparing the whole file, byte for byte, with what was sent. Each trace write here is a full
// open, write and close, so the append flag is tested against what earlier calls left behind. The
// append-file tests keep several handles open on one path, to show how writes and locks interact
// between them.
void WriteTrace(const std::string& path, int append, const char* text) {
    QDFileHandle file = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpen(path.c_str(), append, &file), QD_OK);
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(file), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << "child processes must not inherit the trace file";
    EXPECT_EQ(QDTraceFileWrite(file, text, static_cast<uint32_t>(std::strlen(text))), QD_OK);
    QDFileClose(file);
}

QDStatus Write(QDFileHandle file, const char* text) {
    return QDFileWrite(file, text, static_cast<uint32_t>(std::strlen(text)));
}
}  // namespace

TEST(Win32Files, TraceFileIsAppendedOrEmptied) {
    ScratchDir scratch;
    std::string path = scratch.file("trace.txt");
    WriteTrace(path, 1, "a\r\nb\r\n");
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\n");
    WriteTrace(path, 1, "c\r\n");
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\nc\r\n");
    // With append 0 the nine bytes already in the file are dropped, leaving only the three written
    // here.
    WriteTrace(path, 0, "d\r\n");
    EXPECT_EQ(ReadWholeFile(path), "d\r\n");
}

TEST(Win32Files, TraceFileCannotBeADirectory) {
    ScratchDir scratch;
    QDFileHandle file = QD_NO_FILE;
    EXPECT_NE(QDTraceFileOpen(scratch.path().c_str(), 1, &file), QD_OK);
    // The handle starts as QD_NO_FILE, so this shows that the failed open left no handle behind.
    EXPECT_EQ(file, QD_NO_FILE);
}

TEST(Win32Files, EveryHandleWritesAtTheEnd) {
    ScratchDir scratch;
    std::string path = scratch.file("events.log");
    QDFileHandle first = QD_NO_FILE, second = QD_NO_FILE;
    ASSERT_EQ(QDFileOpenAppendW(AsU16(WidePath(path)), &first), QD_OK);
    ASSERT_EQ(QDFileOpenAppendW(AsU16(WidePath(path)), &second), QD_OK);

    EXPECT_EQ(Write(first, "one\n"), QD_OK);
    // A handle that kept its own position would still be at offset 0 here and would overwrite
    // "one\n".
    EXPECT_EQ(Write(second, "two\n"), QD_OK);
    EXPECT_EQ(Write(first, "three\n"), QD_OK);
    // A null pointer is accepted with length 0 and adds nothing, so the size below stays 4 + 4 + 6
    // = 14.
    EXPECT_EQ(QDFileWrite(second, nullptr, 0), QD_OK);

    uint64_t size = 0;
    EXPECT_EQ(QDFileGetSize(second, &size), QD_OK);
    EXPECT_EQ(size, 14u);
    QDFileClose(first);
    QDFileClose(second);
    EXPECT_EQ(ReadWholeFile(path), "one\ntwo\nthree\n") << "byte file: no CR is added";

    ASSERT_EQ(QDFileOpenAppendW(AsU16(WidePath(path)), &first), QD_OK) << "an existing file is continued";
    EXPECT_EQ(Write(first, "four\n"), QD_OK);
    QDFileClose(first);
    EXPECT_EQ(ReadWholeFile(path), "one\ntwo\nthree\nfour\n");
}

// The lock excludes a second handle (as it would a second process) but not
// readers of the data.
TEST(Win32Files, LockIsExclusiveBetweenHandlesAndLeavesTheDataReadable) {
    ScratchDir scratch;
    std::string path = scratch.file("events.log");
    QDFileHandle holder = QD_NO_FILE, other = QD_NO_FILE;
    ASSERT_EQ(QDFileOpenAppendW(AsU16(WidePath(path)), &holder), QD_OK);
    ASSERT_EQ(QDFileOpenAppendW(AsU16(WidePath(path)), &other), QD_OK);

    ASSERT_EQ(QDFileLock(holder), QD_OK);
    EXPECT_EQ(Write(holder, "locked\n"), QD_OK);
    EXPECT_EQ(ReadWholeFile(path), "locked\n");

    // What QDFileLock(other) would wait for, asked without waiting.
    OVERLAPPED range{};
    // The lock conflicts only if this one-byte range overlaps what QDFileLock holds. It starts at
    // offset 0x7FFFFFFF00000000, far beyond the data, because Windows byte-range locks also block
    // reads of the bytes they cover.
    range.OffsetHigh = 0x7FFFFFFFu;
    EXPECT_FALSE(LockFileEx(reinterpret_cast<HANDLE>(other),
                            LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));

    ASSERT_EQ(QDFileUnlock(holder), QD_OK);
    // Must follow the unlock: this thread owns both handles, so waiting here while holder had the
    // lock would never end.
    EXPECT_EQ(QDFileLock(other), QD_OK);
    EXPECT_EQ(Write(other, "next\n"), QD_OK);
    EXPECT_EQ(QDFileUnlock(other), QD_OK);
    EXPECT_NE(QDFileUnlock(other), QD_OK) << "not held any more";

    QDFileClose(holder);
    QDFileClose(other);
    EXPECT_EQ(ReadWholeFile(path), "locked\nnext\n");
}

TEST(Win32Files, OpenFailsInAMissingDirectory) {
    ScratchDir scratch;
    QDFileHandle file = 0;
    // The HRESULT form of Win32 error 3, ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(QDFileOpenAppendW(AsU16(WidePath(scratch.file("missing\\events.log"))), &file), 0x80070003u);
    EXPECT_EQ(file, QD_NO_FILE);
}

// Appends of concurrent writers never overwrite each other, also where the
// file system (here Wine's) does not append atomically by itself.
TEST(Win32Files, ConcurrentAppendsThroughSeparateHandlesAreAllKept) {
    ScratchDir scratch;
    std::string path = scratch.file("events.log");
    const int writers = 4, records = 500;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The loop variable is copied because it changes while the threads run; the references
        // stay valid because the threads are joined before the locals go away.
        threads.emplace_back([&, w] {
            QDFileHandle file = QD_NO_FILE;
            ASSERT_EQ(QDFileOpenAppendW(AsU16(WidePath(path)), &file), QD_OK);
            std::string record = "writer " + std::to_string(w) + "\n";
            for (int r = 0; r < records; ++r) ASSERT_EQ(Write(file, record.c_str()), QD_OK);
            QDFileClose(file);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::string content = ReadWholeFile(path);
    // Each record is 7 + 1 + 1 = 9 bytes, 18000 in total; this holds only while the writer number
    // has one digit.
    EXPECT_EQ(content.size(), size_t(writers * records * 9));
    for (int w = 0; w < writers; ++w) {
        std::string record = "writer " + std::to_string(w) + "\n";
        size_t count = 0;
        // Records cannot overlap, so 500 hits per writer together with the exact size leave no
        // room for torn or stray bytes.
        for (size_t at = content.find(record); at != std::string::npos; at = content.find(record, at + 1)) ++count;
        EXPECT_EQ(count, size_t(records)) << record;
    }
}
