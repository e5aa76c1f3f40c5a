// A directory opened for clean-up: what a look at a name says, and that a
// removal takes only the regular file that was looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/qd_platform.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// Exercises the calls that act on a directory already held open. The fixture opens a scratch
// directory into dir_; its tests then make files there by full path but look, list and remove by
// bare name through that handle. The identity a look returns is what ties it to a later removal,
// so a name that has since passed to another file must be left alone. The last test stands apart
// from the fixture because it needs opens that fail.
class OpenedDir : public ::testing::Test {
protected:
    void SetUp() override {
        QDEntryKind found = QDEntryKind::kOther;
        ASSERT_EQ(QDOpenedDirOpen((scratch_.path() + QD_PATH_SEPARATOR).c_str(), &dir_, &found), QD_OK);
        EXPECT_EQ(found, QDEntryKind::kDirectory);
    }
    void TearDown() override { QDOpenedDirClose(dir_); }

    // A failed look is recorded against the name and returns a zeroed entry, since a fatal
    // assertion cannot be used in a function that returns a value.
    QDEntryInfo Look(const std::string& name) {
        QDEntryInfo info{};
        EXPECT_EQ(QDOpenedDirLook(dir_, name.c_str(), &info), QD_OK) << name;
        return info;
    }

    ScratchDir scratch_;
    QDOpenedDir dir_ = nullptr;
};

int64_t SecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(OpenedDir, LooksAtEachKindWithItsLinksAndItsLastModification) {
    WriteWholeFile(scratch_.file("file"), "bytes");
    // An age of 50 hours (180000 seconds) shows that the file's own time is reported and not the
    // present one. It is set on the file clock but compared on the system clock, so a wrong epoch
    // would show too.
    fs::last_write_time(scratch_.file("file"), fs::file_time_type::clock::now() - std::chrono::hours(50));
    fs::create_directory(scratch_.file("dir"));
    WriteWholeFile(scratch_.file("first"), "bytes");
    fs::create_hard_link(scratch_.file("first"), scratch_.file("second"));

    const QDEntryInfo file = Look("file");
    EXPECT_EQ(file.kind, QDEntryKind::kFile);
    EXPECT_EQ(file.links, 1u);
    EXPECT_LE(std::abs(file.modified - (SecondsNow() - 50 * 3600)), 2) << "seconds since 1970, UTC";
    EXPECT_EQ(Look("dir").kind, QDEntryKind::kDirectory);
    const QDEntryInfo second = Look("second");
    EXPECT_EQ(second.kind, QDEntryKind::kFile);
    EXPECT_EQ(second.links, 2u);
    EXPECT_EQ(Look("first").identity.index, second.identity.index);
    QDEntryInfo missing{};
    EXPECT_EQ(QDOpenedDirLook(dir_, "missing", &missing), QD_E_NOT_FOUND);

    std::set<std::string> names;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the set
    // travels through the context argument.
    ASSERT_EQ(QDOpenedDirList(
                  dir_,
                  [](const char* name, void* context) {
                      static_cast<std::set<std::string>*>(context)->insert(name);
                      return true;
                  },
                  &names),
              QD_OK);
    EXPECT_EQ(names, (std::set<std::string>{"dir", "file", "first", "second"}));
}

TEST_F(OpenedDir, RemovesOnlyTheFileThatWasLookedAt) {
    WriteWholeFile(scratch_.file("file"), "first");
    const QDEntryInfo first = Look("file");
    fs::rename(scratch_.file("file"), scratch_.file("moved"));  // kept: the new file cannot reuse its index
    WriteWholeFile(scratch_.file("file"), "second");
    // The name exists again but belongs to another file, and the answer is the same as for a name
    // that is gone.
    EXPECT_EQ(QDOpenedDirRemoveFile(dir_, "file", first.identity), QD_E_NOT_FOUND);
    EXPECT_EQ(ReadWholeFile(scratch_.file("file")), "second");

    EXPECT_EQ(QDOpenedDirRemoveFile(dir_, "file", Look("file").identity), QD_OK);
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch_.file("file"))));
    EXPECT_EQ(QDOpenedDirRemoveFile(dir_, "file", first.identity), QD_E_NOT_FOUND) << "already gone";
    EXPECT_EQ(ReadWholeFile(scratch_.file("moved")), "first");

    fs::create_directory(scratch_.file("dir"));
    // The identity matches here, so the refusal can only come from the entry being a directory.
    EXPECT_NE(QDOpenedDirRemoveFile(dir_, "dir", Look("dir").identity), QD_OK);
    EXPECT_TRUE(fs::is_directory(scratch_.file("dir")));
}

TEST(OpenedDirOpen, RefusesWhatIsNoDirectorySayingWhatIsThere) {
    ScratchDir scratch;
    WriteWholeFile(scratch.file("file"), "bytes");
    struct Case {
        const char* what;
        std::string path;
        QDStatus status;
        QDEntryKind found;
    };
    const Case cases[] = {
        {"a file", scratch.file("file"), QD_E_ACCESS_DENIED, QDEntryKind::kFile},
        {"nothing", scratch.file("missing"), QD_E_NOT_FOUND, QDEntryKind::kDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDOpenedDir dir = nullptr;
        // Starts as a value that neither case expects, so a match proves that the call wrote it on
        // failure too.
        QDEntryKind found = QDEntryKind::kOther;
        EXPECT_EQ(QDOpenedDirOpen(c.path.c_str(), &dir, &found), c.status);
        EXPECT_EQ(dir, nullptr);
        EXPECT_EQ(found, c.found);
    }
}

}  // namespace
