// Held file mappings, positioned reads and writes, file identities and
// directory listings, checked against the file system itself
// (std::filesystem and plain stream reads of the files).
#include "platform/qd_platform.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A byte pattern with no zero in it, different at every position of a page.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // The remainder is 0 to 254, so adding 1 keeps each byte nonzero. The i / 251 term shifts the
    // sequence, so it does not simply repeat every 255 bytes: position 0 gives 1, position 255
    // gives 1 + (1785 + 1) % 255 = 2.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    return bytes;
}

// What QDFileReadAt gives for `count` bytes at `offset`; a failure is reported.
std::string ReadAt(QDFileHandle file, uint64_t offset, uint32_t count) {
    std::string bytes(count, '\0');
    // Starts above any count used here, so a call that reports success without setting it fails
    // the EXPECT_LE below. The min then keeps resize from growing the string to that value.
    uint32_t read = 0xFFFFFFFFu;
    EXPECT_EQ(QDFileReadAt(file, offset, &bytes[0], count, &read), QD_OK);
    EXPECT_LE(read, count);
    bytes.resize(std::min(read, count));
    return bytes;
}

// Both fields have to match: files in one directory share the volume and differ only in the index.
bool SameIdentity(const QDFileIdentity& a, const QDFileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}
}  // namespace

TEST(HeldFile, CreatedFileIsZeroedAndWhatIsStoredInItIsInTheFile) {
    // One byte, exactly 4096, and 12305, which is not a multiple of 4096, so a size rounded up to
    // whole blocks would show in the file size.
    for (size_t size : {size_t{1}, size_t{4096}, size_t{3 * 4096 + 17}}) {
        SCOPED_TRACE(size);
        ScratchDir scratch;
        const std::string path = scratch.file("held.bin");
        QDHeldFile held;
        ASSERT_EQ(QDHeldFileCreate(path.c_str(), size, &held), QD_OK);
        // Must stop the test here, since the view is read and written through below.
        ASSERT_NE(held.view, nullptr);
        EXPECT_EQ(held.size, size);
        EXPECT_EQ(fs::file_size(path), size);
        const char* view = static_cast<const char*>(held.view);
        EXPECT_TRUE(std::all_of(view, view + size, [](char byte) { return byte == 0; }));

        // The file starts as zeros and the pattern has none, so a byte that never reached the file
        // cannot pass for a stored one.
        const std::string stored = Pattern(size);
        std::memcpy(held.view, stored.data(), size);
        QDFileHandle reader = QD_NO_FILE;
        ASSERT_EQ(QDHeldFileOpenToRead(path.c_str(), &reader), QD_OK) << "read while its creator holds it";
        // Asks for 10 bytes more than the file has. The result must still be exactly size bytes
        // long, so the end of the file is where the caller set it and not where the mapping's last
        // page ends.
        EXPECT_TRUE(ReadAt(reader, 0, static_cast<uint32_t>(size) + 10) == stored)
            << "file reads see the stores to the mapping";
        QDFileClose(reader);

        QDHeldFile second;
        // A name in use is refused even with the same size, and the refused call must give a null
        // view. The read at the end of the loop also shows that it did not clear the bytes already
        // there.
        EXPECT_EQ(QDHeldFileCreate(path.c_str(), size, &second), QD_E_ALREADY_EXISTS);
        EXPECT_EQ(second.view, nullptr);
        // A null path means let go and keep the file; passing the path here deletes it, as the
        // deletion test below relies on.
        QDHeldFileClose(&held, nullptr);
        EXPECT_TRUE(ReadWholeFile(path) == stored) << "closing keeps the file and what was stored in it";
    }
}

TEST(HeldFile, OneHolderAtATimeWhileReadersAlwaysRead) {
    ScratchDir scratch;
    const std::string path = scratch.file("held.bin");
    QDHeldFile held;
    ASSERT_EQ(QDHeldFileCreate(path.c_str(), 64, &held), QD_OK);
    // Seven bytes without the terminating zero; the rest of the 64 stays zero.
    std::memcpy(held.view, "creator", 7);
    QDFileHandle first = QD_NO_FILE, second = QD_NO_FILE, reader = QD_NO_FILE;
    // Creating counts as holding: a take is refused until the creator closes, while opening to
    // read is not refused in either state.
    EXPECT_EQ(QDHeldFileTake(path.c_str(), &first), QD_E_SHARING) << "its creator holds it";
    EXPECT_EQ(first, QD_NO_FILE);
    QDHeldFileClose(&held, nullptr);
    ASSERT_TRUE(fs::is_regular_file(path));

    ASSERT_EQ(QDHeldFileTake(path.c_str(), &first), QD_OK) << "its creator let it go";
    EXPECT_EQ(QDHeldFileTake(path.c_str(), &second), QD_E_SHARING) << "the first taker holds it";
    EXPECT_EQ(second, QD_NO_FILE);
    ASSERT_EQ(QDHeldFileOpenToRead(path.c_str(), &reader), QD_OK) << "read while a taker holds it";
    EXPECT_EQ(ReadAt(reader, 0, 7), "creator");
    // Overwrites five of the seven bytes, so "creator" becomes "taker" followed by the old "or".
    // The reader was opened before this write and must see it without reopening.
    ASSERT_EQ(QDFileWriteAt(first, 0, "taker", 5), QD_OK);
    EXPECT_EQ(ReadAt(reader, 0, 7), "takeror");
    QDFileClose(reader);
    QDFileClose(first);

    // The earlier refusal must leave nothing behind: the same path can be taken as soon as the
    // first taker's handle is closed.
    ASSERT_EQ(QDHeldFileTake(path.c_str(), &second), QD_OK) << "the first taker let it go";
    QDFileClose(second);
    // The file is still 64 bytes long, so only its start is compared.
    EXPECT_EQ(ReadWholeFile(path).substr(0, 7), "takeror") << "letting go keeps the file";
}

// Either way of deleting frees the name for a new held file.
TEST(HeldFile, DeletedByItsCreatorOrByATaker) {
    const struct {
        const char* way;
        bool byTaker;
    } cases[] = {{"closed with its path", false}, {"removed by a taker", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        ScratchDir scratch;
        const std::string path = scratch.file("held.bin");
        QDHeldFile held;
        ASSERT_EQ(QDHeldFileCreate(path.c_str(), 4096, &held), QD_OK);
        std::memset(held.view, 'x', 4096);
        if (c.byTaker) {
            // The creator has to let go first, or the take below would return QD_E_SHARING. The
            // null path leaves the file in place for the taker to remove.
            QDHeldFileClose(&held, nullptr);
            QDFileHandle taker = QD_NO_FILE;
            ASSERT_EQ(QDHeldFileTake(path.c_str(), &taker), QD_OK);
            // Removal needs the handle that holds the file, and does not close it: the taker still
            // closes its handle afterwards. Only then is the name checked to be gone.
            EXPECT_EQ(QDHeldFileRemove(path.c_str(), taker), QD_OK);
            QDFileClose(taker);
        } else {
            QDHeldFileClose(&held, path.c_str());
        }
        EXPECT_FALSE(fs::exists(path));
        // Reuses the same struct after its close, with another size. The last close deletes this
        // file too, so the empty directory check shows that neither way leaves any extra file
        // behind.
        ASSERT_EQ(QDHeldFileCreate(path.c_str(), 16, &held), QD_OK) << "the name is free again";
        QDHeldFileClose(&held, path.c_str());
        EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
}

// Every opener of an existing file uses a regular file with one link only,
// and none creates a missing one.
TEST(HeldFile, OpenersOfExistingFilesRefuseAllButARegularFile) {
    const struct {
        const char* name;
        // The three openers share this signature, so one loop can run each of them against each
        // kind of target.
        QDStatus (*open)(const char* path, QDFileHandle* handle);
    } openers[] = {{"QDHeldFileTake", QDHeldFileTake},
                   {"QDHeldFileOpenToRead", QDHeldFileOpenToRead},
                   {"QDTraceFileOpenExisting", QDTraceFileOpenExisting}};
    enum Target { kPlain, kMissing, kDirectory, kSecondLink };
    const struct {
        const char* name;
        Target target;
    } targets[] = {{"plain file", kPlain},
                   {"missing file", kMissing},
                   {"directory", kDirectory},
                   {"file with a second link", kSecondLink}};
    for (const auto& opener : openers) {
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(opener.name) + " of a " + target.name);
            // A new directory for each pair, so a link or file made for one case cannot affect the
            // next.
            ScratchDir scratch;
            const std::string path = scratch.file("target");
            if (target.target == kPlain || target.target == kSecondLink) WriteWholeFile(path, "kept");
            // The link needs an existing file, so the write above comes first. Both names then
            // refer to one file with a link count of two, which the openers must refuse even
            // though it is a regular file.
            if (target.target == kSecondLink) fs::create_hard_link(path, scratch.file("other"));
            if (target.target == kDirectory) fs::create_directory(path);

            // Deliberately not QD_NO_FILE: the check after a refusal then proves that the opener
            // itself reset the handle, and not that it left the variable alone.
            QDFileHandle handle = 12345;
            const QDStatus status = opener.open(path.c_str(), &handle);
            if (target.target == kPlain) {
                EXPECT_EQ(status, QD_OK);
                EXPECT_NE(handle, QD_NO_FILE);
                QDFileClose(handle);
            } else {
                EXPECT_NE(status, QD_OK);
                EXPECT_EQ(handle, QD_NO_FILE);
                // The expectations above do not end the test, so a handle opened against the rule
                // is still closed before the scratch directory goes away.
                if (status == QD_OK) QDFileClose(handle);
            }
            if (target.target == kMissing) {
                // Only a missing file has a fixed status here; for the directory and the second
                // link any failure will do.
                EXPECT_EQ(status, QD_E_NOT_FOUND);
                EXPECT_FALSE(fs::exists(path)) << "never created";
            }
            if (target.target == kPlain || target.target == kSecondLink) {
                // Neither a successful open nor a refused one may truncate or change the content.
                EXPECT_EQ(ReadWholeFile(path), "kept");
            }
            if (target.target == kDirectory) {
                EXPECT_TRUE(fs::is_directory(path));
            }
        }
    }
}

TEST(HeldFile, TraceFileOpenExistingAppends) {
    ScratchDir scratch;
    const std::string path = scratch.file("trace.txt");
    WriteWholeFile(path, "before\n");
    QDFileHandle file = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpenExisting(path.c_str(), &file), QD_OK);
    // The write takes no offset. The seven bytes already there must stay, so the new text begins
    // at byte 7 although the handle was only just opened.
    EXPECT_EQ(QDTraceFileWrite(file, "after\n", 6), QD_OK);
    QDFileClose(file);
    EXPECT_EQ(ReadWholeFile(path), "before\nafter\n");
}

// Each write starts from the same 16 bytes; the file is then read as a whole
// after the handle is closed.
// The hold of an open trace file is what tells a running process's file from
// a finished one: seen while any opener has it, gone with the last close.
TEST(HeldFile, TraceFileIsInUseExactlyWhileOpen) {
    ScratchDir scratch;
    const std::string path = scratch.file("trace.TRC");
    EXPECT_FALSE(QDTraceFileInUse(path.c_str())) << "a missing file";
    QDFileHandle first = QD_NO_FILE, second = QD_NO_FILE;
    ASSERT_EQ(QDTraceFileOpen(path.c_str(), 1, &first), QD_OK);
    EXPECT_TRUE(QDTraceFileInUse(path.c_str()));
    ASSERT_EQ(QDTraceFileOpen(path.c_str(), 1, &second), QD_OK) << "a second writer is not refused";
    // The first opener closes first, so what still marks the file as in use can only be the second
    // one's hold.
    QDFileClose(first);
    EXPECT_TRUE(QDTraceFileInUse(path.c_str())) << "the second writer still has it";
    QDFileClose(second);
    EXPECT_FALSE(QDTraceFileInUse(path.c_str()));
    // Asked twice on purpose: if the first look had kept the file open, this one would find it in
    // use.
    EXPECT_FALSE(QDTraceFileInUse(path.c_str())) << "the look itself left no hold";
}

TEST(FileAt, WritesLandAtTheirOffset) {
    const std::string original = "0123456789abcdef";
    const struct {
        uint64_t offset;
        std::string bytes;
        std::string file;
    } cases[] = {
        {3, "XYZ", "012XYZ6789abcdef"},
        {0, "XY", "XY23456789abcdef"},
        {14, "XYZ", "0123456789abcdXYZ"},                   // across the end
        {16, "XYZ", "0123456789abcdefXYZ"},                 // at the end
        {18, "XY", std::string("0123456789abcdef\0\0XY", 20)},  // beyond the end: a gap of zeros
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        ScratchDir scratch;
        const std::string path = scratch.file("data.bin");
        WriteWholeFile(path, original);
        QDFileHandle file = QD_NO_FILE;
        ASSERT_EQ(QDHeldFileTake(path.c_str(), &file), QD_OK);
        ASSERT_EQ(QDFileWriteAt(file, c.offset, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), QD_OK);
        // 64 is more than the longest result, 20 bytes, so this returns the whole file and would
        // show stray bytes past the expected end.
        EXPECT_EQ(ReadAt(file, 0, 64), c.file) << "read back through the same handle";
        QDFileClose(file);
        EXPECT_EQ(ReadWholeFile(path), c.file);
    }
}

TEST(FileAt, ReadsStopOnlyAtTheEnd) {
    ScratchDir scratch;
    const std::string path = scratch.file("data.bin");
    WriteWholeFile(path, "0123456789abcdef");
    QDFileHandle file = QD_NO_FILE;
    ASSERT_EQ(QDHeldFileOpenToRead(path.c_str(), &file), QD_OK);
    // Reading at or past the end is a success with zero bytes, not an error, because ReadAt
    // expects QD_OK each time. A range that crosses the end is cut: 10 bytes at 12 give the 4 that
    // remain.
    const struct {
        uint64_t offset;
        uint32_t count;
        std::string bytes;
    } cases[] = {
        {4, 5, "45678"},
        {0, 16, "0123456789abcdef"},
        {12, 10, "cdef"},  // fewer at the end
        {16, 4, ""},
        {40, 4, ""},
        {(uint64_t{1} << 32) + 2, 4, ""},  // the offset's high half counts
        {3, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(ReadAt(file, c.offset, c.count), c.bytes);
    }
    QDFileClose(file);
}

// Two names of one file (here two spellings of its path) give one identity,
// another file another.
TEST(FileIdentity, TellsOneFileFromAnother) {
    ScratchDir scratch;
    const std::string path = scratch.file("a");
    const std::string otherSpelling = scratch.path() + QD_PATH_SEPARATOR + "." + QD_PATH_SEPARATOR + "a";
    const std::string another = scratch.file("b");
    // Equal content in both files, so the identities cannot differ because of what is stored.
    WriteWholeFile(path, "same bytes");
    WriteWholeFile(another, "same bytes");
    QDFileHandle reader = QD_NO_FILE, appender = QD_NO_FILE, other = QD_NO_FILE;
    // All three handles stay open together while the identities are taken, and the first two come
    // from different openers, so the identity must depend on the file and not on how it was
    // opened.
    ASSERT_EQ(QDHeldFileOpenToRead(path.c_str(), &reader), QD_OK);
    ASSERT_EQ(QDTraceFileOpenExisting(otherSpelling.c_str(), &appender), QD_OK);
    ASSERT_EQ(QDHeldFileOpenToRead(another.c_str(), &other), QD_OK);
    QDFileIdentity ofReader{}, ofAppender{}, ofOther{};
    EXPECT_EQ(QDFileGetIdentity(reader, &ofReader), QD_OK);
    EXPECT_EQ(QDFileGetIdentity(appender, &ofAppender), QD_OK);
    EXPECT_EQ(QDFileGetIdentity(other, &ofOther), QD_OK);
    EXPECT_TRUE(SameIdentity(ofReader, ofAppender));
    EXPECT_FALSE(SameIdentity(ofReader, ofOther));
    EXPECT_EQ(ofReader.volume, ofOther.volume) << "one directory, one volume";
    QDFileClose(reader);
    QDFileClose(appender);
    QDFileClose(other);
}

namespace {
struct Listing {
    std::vector<std::string> names;
    size_t stopAfter;
};

// The context must point to a Listing. Returning true asks for the next name: with stopAfter 1 the
// first name already gives 1 < 1, which is false and ends the listing, while SIZE_MAX never ends
// it.
bool Collect(const char* name, void* context) {
    Listing* listing = static_cast<Listing*>(context);
    listing->names.push_back(name);
    return listing->names.size() < listing->stopAfter;
}
}  // namespace

TEST(DirList, ListsExactlyTheNamesInTheDirectory) {
    ScratchDir scratch;
    // A multiset, so a name reported twice would not compare equal. ".hidden" and "..two" would be
    // lost if the "." and ".." entries were skipped by their leading dots instead of by the whole
    // name.
    const std::multiset<std::string> made = {"a.txt", "b", ".hidden", "..two", "sub"};
    for (const std::string& name : made) {
        if (name != "sub") WriteWholeFile(scratch.file(name), "x");
    }
    fs::create_directory(scratch.file("sub"));
    // A file one level down, which must not appear: the listing does not descend into directories.
    WriteWholeFile(scratch.file("sub") + QD_PATH_SEPARATOR + "inner", "x");

    for (const std::string& path : {scratch.path(), scratch.path() + QD_PATH_SEPARATOR}) {
        SCOPED_TRACE(path);
        Listing listing{{}, SIZE_MAX};
        ASSERT_EQ(QDDirListA(path.c_str(), Collect, &listing), QD_OK);
        EXPECT_EQ(std::multiset<std::string>(listing.names.begin(), listing.names.end()), made);
    }

    Listing first{{}, 1};
    // Stopping early still counts as success. The order of names is not fixed, so the one received
    // only has to be among those made.
    EXPECT_EQ(QDDirListA(scratch.path().c_str(), Collect, &first), QD_OK);
    ASSERT_EQ(first.names.size(), 1u) << "stops when told";
    EXPECT_EQ(made.count(first.names[0]), 1u);

    ScratchDir empty;
    Listing none{{}, SIZE_MAX};
    EXPECT_EQ(QDDirListA(empty.path().c_str(), Collect, &none), QD_OK);
    // An empty directory is a success and a missing one an error. Both calls share one Listing,
    // which must stay empty because neither has a name to report.
    EXPECT_EQ(QDDirListA(empty.file("missing").c_str(), Collect, &none), QD_E_NOT_FOUND);
    EXPECT_TRUE(none.names.empty());
}
