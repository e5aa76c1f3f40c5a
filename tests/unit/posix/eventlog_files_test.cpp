// The Linux file functions of the event log and the trace file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/qd_platform.h"
#include "test_env.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

// Covers opening, writing and closing the trace file and the event log's append files, with real
// files in a scratch directory. The flag of QDTraceFileOpen decides what happens to old content: 1
// keeps it and writes behind it, 0 empties the file.
TEST(EventlogPosixFiles, TraceFileAppendsOrEmptiesAndRefusesLinks) {
    ScratchDir dir;
    std::string path = dir.file("trace.txt");
    WriteWholeFile(path, "old|");
    QDFileHandle appended = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpen(path.c_str(), 1, &appended), QD_OK);
    EXPECT_EQ(QDTraceFileWrite(appended, "more\n", 5), QD_OK);
    QDFileClose(appended);
    EXPECT_EQ(ReadWholeFile(path), "old|more\n");
    QDFileHandle emptied = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpen(path.c_str(), 0, &emptied), QD_OK);
    QDFileClose(emptied);
    EXPECT_EQ(ReadWholeFile(path), "");

    std::string link = dir.file("link.txt");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // Starts as 0 and not as QD_NO_FILE, so the check below proves that a failed open sets the
    // handle itself.
    QDFileHandle refused = 0;
    EXPECT_NE(QDTraceFileOpen(link.c_str(), 1, &refused), QD_OK);
    EXPECT_EQ(refused, QD_NO_FILE);
    EXPECT_NE(QDTraceFileOpen(dir.file("missing/x").c_str(), 1, &refused), QD_OK);
}

TEST(EventlogPosixFiles, AppendFilesWriteAtTheEnd) {
    ScratchDir dir;
    std::string path = dir.file("Z\xC3\xBCrich.log");
    QDFileHandle first = QD_NO_FILE, second = QD_NO_FILE;
    ASSERT_EQ(QDFileOpenAppendW(Wide(path).c_str(), &first), 0u);
    ASSERT_EQ(QDFileOpenAppendW(Wide(path).c_str(), &second), 0u);
    EXPECT_EQ(QDFileWrite(first, "one|", 4), 0u);
    EXPECT_EQ(QDFileWrite(second, "two|", 4), 0u);
    // The first handle has written only 4 bytes itself. If it kept its own position, "three" would
    // overwrite "two|"; appending gives 4 + 4 + 5 = 13 bytes.
    EXPECT_EQ(QDFileWrite(first, "three", 5), 0u);
    uint64_t size = 0;
    EXPECT_EQ(QDFileGetSize(second, &size), 0u);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(QDFileLock(first), 0u);
    EXPECT_EQ(QDFileUnlock(first), 0u);
    QDFileClose(first);
    QDFileClose(second);
    EXPECT_EQ(ReadWholeFile(path), "one|two|three");

    // A high surrogate without its partner has no UTF-8 form, so it cannot become a Linux path.
    const char16_t unpaired[] = {u'/', 0xD800, 0};
    QDFileHandle bad = QD_NO_FILE;
    EXPECT_NE(QDFileOpenAppendW(unpaired, &bad), 0u);
    EXPECT_EQ(QDFileOpenAppendW(Wide(dir.file("no/such")).c_str(), &bad), QD_E_NOT_FOUND);
    EXPECT_EQ(bad, QD_NO_FILE);
}

}  // namespace
