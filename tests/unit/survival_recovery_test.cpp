// The recovery of buffer files made here field by field from the layout, as
// a dead process would have left them: what each seal phase adds to the
// trace file, exactly once; what is refused with nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_recovery.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {
constexpr char kTraceName[] = "20240703_090501.042_host_77_COMM.TRC";
constexpr char kBufferName[] = "20240703_090501.042_host_77_COMM.TRC.buffer";

// What the trace file held when its process died.
const std::string kEarlier = "already in the file\n";
// The last packed block: 18 and 12 bytes.
const std::string kW1 = "written piece one\n";
const std::string kW2 = "written two\n";
// The open block: 29 bytes at granule 0, 3 at granule 2, 38 at granule 3.
const std::string kO1 = "open piece one, two granules\n";
const std::string kO2 = "o2\n";
const std::string kO3 = "open piece three takes three granules\n";
// A piece too large to buffer, written by itself.
const std::string kLarge = std::string(19999, 'L') + "\n";

// The identity of the file at `path`, from the system.
QDFileIdentity IdentityOf(const std::string& path) {
    QDFileHandle file = QD_NO_FILE;
    QDFileIdentity identity{};
    EXPECT_EQ(QDTraceFileOpenExisting(path.c_str(), &file), QD_OK) << path;
    EXPECT_EQ(QDFileGetIdentity(file, &identity), QD_OK) << path;
    QDFileClose(file);
    return identity;
}

// A buffer file as its process left it, field by field.
struct BufferFile {
    BufferFileHeader header{};
    std::unique_ptr<SinkRegion> region{new SinkRegion()};

    explicit BufferFile(const QDFileIdentity& trace) {
        std::memcpy(header.magic, kBufferFileMagic, sizeof header.magic);
        header.version = kBufferFileVersion;
        header.headerSize = kBufferFileHeaderSize;
        header.blockSize = kTraceBlockSize;
        header.granuleSize = kGranuleSize;
        header.regionSize = sizeof(SinkRegion);
        header.traceVolume = trace.volume;
        header.traceIndex = trace.index;
        header.pid = 77;
    }

    // The written block as a seal packed `pieces`: back to back, each end noted.
    void pack(const std::vector<std::string>& pieces) {
        uint32_t size = 0, count = 0;
        for (const std::string& piece : pieces) {
            std::memcpy(region->writtenBlock + size, piece.data(), piece.size());
            size += static_cast<uint32_t>(piece.size());
            region->pieceEnds[count++] = static_cast<uint16_t>(size - 1);
        }
        region->notes.packedSize.store(size);
        region->notes.packedPieces.store(count);
    }

    // `piece` copied into the open block at `granule`; its commit word is
    // set unless its copy was still in flight.
    void place(uint32_t granule, const std::string& piece, bool committed = true) {
        std::memcpy(region->openBlock + size_t{granule} * kGranuleSize, piece.data(), piece.size());
        if (committed) region->commits[granule].store(static_cast<uint32_t>(piece.size()));
    }

    void noteWrite(uint32_t isBlock, uint64_t start, uint64_t size) {
        region->notes.phase.store(kWriting);
        region->notes.writeIsBlock.store(isBlock);
        region->notes.writeStart.store(start);
        region->notes.writeSize.store(size);
    }

    std::string bytes() const {
        std::string file(kBufferFileSize, '\0');
        std::memcpy(&file[0], &header, sizeof header);
        std::memcpy(&file[kRegionOffset], static_cast<const void*>(region.get()), sizeof(SinkRegion));
        return file;
    }
};

// W1 and W2 in the written block, O1, O2 and O3 committed in the open block.
void AddCommonPieces(BufferFile& buffer) {
    buffer.pack({kW1, kW2});
    buffer.place(0, kO1);
    buffer.place(2, kO2);
    buffer.place(3, kO3);
}

class Survival : public ::testing::Test {
protected:
    std::string TracePath() const { return scratch_.file(kTraceName); }
    std::string BufferPath() const { return scratch_.file(kBufferName); }
    // The trace file as the dead process left it, and its buffer file's header.
    BufferFile Pair(const std::string& traceBytes) const {
        WriteWholeFile(TracePath(), traceBytes);
        return BufferFile(IdentityOf(TracePath()));
    }
    RecoveryReport Recover() const { return RecoverBufferFile(scratch_.path().c_str(), kBufferName); }
    bool BufferFileExists() const { return fs::exists(fs::symlink_status(BufferPath())); }

    ScratchDir scratch_;
};

// The common pieces under the seal notes of one phase.
struct PhaseCase {
    const char* name;
    SealPhase phase;
    uint32_t closed;
    uint32_t writeIsBlock;  // kWriting: the write noted at kEarlier's end is the written block's, else a large piece's
    uint64_t writeSize;
    std::string before;  // the trace file when its process died
    std::string after;   // ... after the recovery
    uint64_t cutTo;      // its size once cut back, before the pieces are appended
    uint32_t pieces;
};

const uint64_t kEarlierSize = kEarlier.size();
const uint64_t kBlockSize = kW1.size() + kW2.size();

const std::vector<PhaseCase> kPhaseCases = {
    {"Idle", kIdle, 0, 0, 0, kEarlier, kEarlier + kO1 + kO2 + kO3, kEarlierSize, 3},
    {"PackingNeverFinished", kPacking, 0, 0, 0, kEarlier, kEarlier + kO1 + kO2 + kO3, kEarlierSize, 3},
    {"Packed", kPacked, 0, 0, 0, kEarlier, kEarlier + kW1 + kW2, kEarlierSize, 2},
    {"Cleared", kCleared, 0, 0, 0, kEarlier, kEarlier + kW1 + kW2 + kO1 + kO2 + kO3, kEarlierSize, 5},
    {"WritingTheBlockComplete", kWriting, 0, 1, kBlockSize, kEarlier + kW1 + kW2,
     kEarlier + kW1 + kW2 + kO1 + kO2 + kO3, kEarlierSize + kBlockSize, 3},
    {"WritingTheBlockCutShort", kWriting, 0, 1, kBlockSize, kEarlier + "writ",
     kEarlier + kW1 + kW2 + kO1 + kO2 + kO3, kEarlierSize, 5},
    {"WritingTheBlockNotBegun", kWriting, 0, 1, kBlockSize, kEarlier, kEarlier + kW1 + kW2 + kO1 + kO2 + kO3,
     kEarlierSize, 5},
    {"WritingALargePieceComplete", kWriting, 0, 0, kLarge.size(), kEarlier + kLarge,
     kEarlier + kLarge + kO1 + kO2 + kO3, kEarlierSize + kLarge.size(), 3},
    {"WritingALargePieceCutShort", kWriting, 0, 0, kLarge.size(), kEarlier + kLarge.substr(0, 4096),
     kEarlier + kO1 + kO2 + kO3, kEarlierSize, 3},
    {"ClosedIdle", kIdle, 1, 0, 0, kEarlier, kEarlier, kEarlierSize, 0},
    {"ClosedAfterPacking", kPacked, 1, 0, 0, kEarlier, kEarlier, kEarlierSize, 0},
    {"ClosedWithAWriteNotedCutShort", kWriting, 1, 1, kBlockSize, kEarlier + "writ", kEarlier + "writ",
     kEarlierSize + 4, 0},
};

class SurvivalPhase : public Survival, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(SurvivalPhase, AppendsWhatThePhaseLeftOutOnceAndRemovesTheBufferFile) {
    const PhaseCase& c = GetParam();
    BufferFile buffer = Pair(c.before);
    AddCommonPieces(buffer);
    if (c.phase == kWriting) buffer.noteWrite(c.writeIsBlock, kEarlierSize, c.writeSize);
    buffer.region->notes.phase.store(c.phase);
    buffer.region->notes.closed.store(c.closed);
    WriteWholeFile(BufferPath(), buffer.bytes());

    const RecoveryReport report = Recover();
    EXPECT_EQ(report.result, RecoveryResult::kRecovered);
    EXPECT_EQ(report.bytes, c.after.size() - c.cutTo);
    EXPECT_EQ(report.pieces, c.pieces);
    EXPECT_EQ(ReadWholeFile(TracePath()), c.after);
    EXPECT_FALSE(BufferFileExists());

    const RecoveryReport again = Recover();
    EXPECT_EQ(again.result, RecoveryResult::kNotOpened) << "there is no buffer file any more";
    EXPECT_EQ(ReadWholeFile(TracePath()), c.after) << "a second recovery adds nothing";
}

INSTANTIATE_TEST_SUITE_P(Phases, SurvivalPhase, ::testing::ValuesIn(kPhaseCases),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

// Region contents beyond the common pieces, each with the file they give.
struct RegionCase {
    const char* name;
    SealPhase phase;
    void (*fill)(BufferFile& buffer);
    std::string after;  // kEarlier, then what the recovery appends
    uint32_t pieces;
};

const std::string kFirstInFlight = "in flight at the start\n";                  // 23 bytes: 2 granules
const std::string kLastInFlight = "in flight at the end of the walk, 3 granules\n";  // 45 bytes

const std::vector<RegionCase> kRegionCases = {
    {"NothingBuffered", kIdle, [](BufferFile&) {}, kEarlier, 0},
    // Copies in flight at granules 0, 3 and 6: each left out entire, the
    // committed pieces after them kept.
    {"CopiesInFlightAreLeftOutEntire", kIdle,
     [](BufferFile& b) {
         b.place(0, kFirstInFlight, false);
         b.place(2, kO2);
         b.place(3, "half", false);
         b.place(4, kO1);
         b.place(6, kLastInFlight, false);
     },
     kEarlier + kO2 + kO1, 2},
    {"PiecesAtTheBlocksEdges", kCleared,
     [](BufferFile& b) {
         b.pack({"x"});
         b.place(0, "a");
         b.place(kGranules - 1, "0123456789abcdef");
     },
     kEarlier + "x" + "a" + "0123456789abcdef", 3},
    {"FullBlocks", kCleared,
     [](BufferFile& b) {
         b.pack({std::string(16384, 'A'), std::string(16384, 'B'), std::string(16384, 'C'), std::string(16384, 'D')});
         for (uint32_t i = 0; i < 4; ++i) b.place(i * 1024, std::string(16384, static_cast<char>('e' + i)));
     },
     kEarlier + std::string(16384, 'A') + std::string(16384, 'B') + std::string(16384, 'C') +
         std::string(16384, 'D') + std::string(16384, 'e') + std::string(16384, 'f') + std::string(16384, 'g') +
         std::string(16384, 'h'),
     8},
};

class SurvivalRegion : public Survival, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(SurvivalRegion, AppendsTheCommittedPiecesInGranuleOrder) {
    const RegionCase& c = GetParam();
    BufferFile buffer = Pair(kEarlier);
    c.fill(buffer);
    buffer.region->notes.phase.store(c.phase);
    WriteWholeFile(BufferPath(), buffer.bytes());

    const RecoveryReport report = Recover();
    EXPECT_EQ(report.result, RecoveryResult::kRecovered);
    EXPECT_EQ(report.bytes, c.after.size() - kEarlierSize);
    EXPECT_EQ(report.pieces, c.pieces);
    const std::string after = ReadWholeFile(TracePath());
    EXPECT_TRUE(after == c.after) << "the file has " << after.size() << " bytes, " << c.after.size() << " expected";
    EXPECT_FALSE(BufferFileExists());
}

INSTANTIATE_TEST_SUITE_P(Contents, SurvivalRegion, ::testing::ValuesIn(kRegionCases),
                         [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

// A plan an earlier recovery noted before it died: the trace file as it
// left it, and what the next recovery makes of it. The notes say idle, so a
// plan made anew would append only the open block's pieces.
struct NotedPlanCase {
    const char* name;
    RecoveryNotes plan;
    std::string before;
    std::string after;
    uint32_t pieces;
};

const std::string kAllPieces = kW1 + kW2 + kO1 + kO2 + kO3;

const std::vector<NotedPlanCase> kNotedPlanCases = {
    {"DiedRightAfterNotingIt", {1, 1, 1, 0, kEarlierSize}, kEarlier, kEarlier + kAllPieces, 5},
    {"DiedHalfwayThroughItsAppends", {1, 1, 1, 0, kEarlierSize}, kEarlier + kW1 + "wr", kEarlier + kAllPieces, 5},
    {"DiedBeforeRemovingTheBufferFile", {1, 1, 1, 0, kEarlierSize}, kEarlier + kAllPieces, kEarlier + kAllPieces, 5},
    {"OnlyTheOpenBlock", {1, 0, 1, 0, kEarlierSize}, kEarlier + kO1, kEarlier + kO1 + kO2 + kO3, 3},
    {"NothingToAppend", {1, 0, 0, 0, kEarlierSize}, kEarlier + "stray", kEarlier, 0},
    // Its last word not yet stored: no plan, one is made from the notes.
    {"HalfNoted", {0, 1, 0, 0, 3}, kEarlier, kEarlier + kO1 + kO2 + kO3, 3},
};

class SurvivalNotedPlan : public Survival, public ::testing::WithParamInterface<NotedPlanCase> {};

TEST_P(SurvivalNotedPlan, IsFollowedSoThatEachPieceIsAppendedOnce) {
    const NotedPlanCase& c = GetParam();
    BufferFile buffer = Pair(c.before);
    AddCommonPieces(buffer);
    buffer.header.recovery = c.plan;
    WriteWholeFile(BufferPath(), buffer.bytes());

    const RecoveryReport report = Recover();
    EXPECT_EQ(report.result, RecoveryResult::kRecovered);
    EXPECT_EQ(report.pieces, c.pieces);
    EXPECT_EQ(report.bytes, c.after.size() - kEarlierSize);
    EXPECT_EQ(ReadWholeFile(TracePath()), c.after);
    EXPECT_FALSE(BufferFileExists());
}

INSTANTIATE_TEST_SUITE_P(Plans, SurvivalNotedPlan, ::testing::ValuesIn(kNotedPlanCases),
                         [](const ::testing::TestParamInfo<NotedPlanCase>& info) { return info.param.name; });

// Buffer files that are refused: kMalformed, nothing written anywhere,
// the buffer file left as it was.
struct HostileCase {
    const char* name;
    std::string (*make)(BufferFile& valid);  // from a valid buffer file of the common pieces
};

// The written block's record as a seal that has packed it leaves it (before
// its packing the record is the last block's and is not read).
std::string WithEnds(BufferFile& b, std::vector<uint16_t> ends, uint32_t size) {
    b.region->notes.phase.store(kCleared);
    for (size_t i = 0; i < ends.size(); ++i) b.region->pieceEnds[i] = ends[i];
    b.region->notes.packedPieces.store(static_cast<uint32_t>(ends.size()));
    b.region->notes.packedSize.store(size);
    return b.bytes();
}

const std::vector<HostileCase> kHostileCases = {
    {"Garbage", [](BufferFile&) { return std::string(kBufferFileSize, '\xA5'); }},
    {"Text", [](BufferFile&) { return std::string("this is not a buffer file\n"); }},
    {"CutByOneByte", [](BufferFile& b) { return b.bytes().substr(0, kBufferFileSize - 1); }},
    {"HeaderOnly", [](BufferFile& b) { return b.bytes().substr(0, kBufferFileHeaderSize); }},
    {"OneByteTooMany", [](BufferFile& b) { return b.bytes() + '\0'; }},
    {"OnePageTooMany", [](BufferFile& b) { return b.bytes() + std::string(4096, '\0'); }},
    {"OtherMagic", [](BufferFile& b) { b.header.magic[7] = '2'; return b.bytes(); }},
    {"OtherVersion", [](BufferFile& b) { b.header.version = kBufferFileVersion + 1; return b.bytes(); }},
    {"OtherHeaderSize", [](BufferFile& b) { b.header.headerSize = 2 * kBufferFileHeaderSize; return b.bytes(); }},
    {"OtherBlockSize", [](BufferFile& b) { b.header.blockSize = kTraceBlockSize / 2; return b.bytes(); }},
    {"OtherGranuleSize", [](BufferFile& b) { b.header.granuleSize = 2 * kGranuleSize; return b.bytes(); }},
    {"OtherRegionSize", [](BufferFile& b) { b.header.regionSize = sizeof(SinkRegion) + 64; return b.bytes(); }},
    {"PhaseOutOfRange", [](BufferFile& b) { b.region->notes.phase.store(kSealPhases); return b.bytes(); }},
    {"PhaseAllBitsSet", [](BufferFile& b) { b.region->notes.phase.store(0xFFFFFFFFu); return b.bytes(); }},
    {"PackedSizeOverTheBlock", [](BufferFile& b) { return WithEnds(b, {0xFFFF}, kTraceBlockSize + 1); }},
    {"MorePiecesThanGranules",
     [](BufferFile& b) {
         b.region->notes.phase.store(kCleared);
         b.region->notes.packedPieces.store(kGranules + 1);
         return b.bytes();
     }},
    {"PiecesWithoutSize", [](BufferFile& b) { return WithEnds(b, {17, 29}, 0); }},
    {"SizeWithoutPieces", [](BufferFile& b) { return WithEnds(b, {}, 30); }},
    {"PieceEndsEqual", [](BufferFile& b) { return WithEnds(b, {17, 17, 29}, 30); }},
    {"PieceEndsFalling", [](BufferFile& b) { return WithEnds(b, {17, 9, 29}, 30); }},
    {"LastPieceEndShortOfTheSize", [](BufferFile& b) { return WithEnds(b, {17, 28}, 30); }},
    {"PieceEndPastTheSize", [](BufferFile& b) { return WithEnds(b, {17, 40}, 30); }},
    // A plan noted by an earlier recovery that writes the written block: its
    // record is checked although the phase alone would not read it.
    {"NotedPlanOverAGarbledBlock",
     [](BufferFile& b) {
         b.header.recovery = RecoveryNotes{1, 1, 1, 0, 0};
         b.region->notes.packedPieces.store(2);
         b.region->notes.packedSize.store(kTraceBlockSize + 100);
         return b.bytes();
     }},
    {"CommitRunsPastTheBlock",
     [](BufferFile& b) {
         b.region->commits[kGranules - 1].store(kGranuleSize + 1);
         return b.bytes();
     }},
    {"CommitTwoGranulesFromTheEndRunsPast",
     [](BufferFile& b) {
         b.region->commits[kGranules - 2].store(2 * kGranuleSize + 1);
         return b.bytes();
     }},
    {"CommitLargerThanABufferedPiece",
     [](BufferFile& b) {
         b.region->commits[0].store(kMaxBufferedPiece + 1);
         return b.bytes();
     }},
    {"CommitAllBitsSet",
     [](BufferFile& b) {
         b.region->commits[3].store(0xFFFFFFFFu);
         return b.bytes();
     }},
    {"NotedPlanCutsBackBeyondTheFile",
     [](BufferFile& b) {
         b.header.recovery = RecoveryNotes{1, 1, 1, 0, kEarlierSize + 1};
         return b.bytes();
     }},
    {"WriteNotedBeyondTheFile",
     [](BufferFile& b) {
         b.noteWrite(1, kEarlierSize + 100, kBlockSize);
         return b.bytes();
     }},
};

class SurvivalHostile : public Survival, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(SurvivalHostile, IsRefusedWithNothingWritten) {
    BufferFile buffer = Pair(kEarlier);
    AddCommonPieces(buffer);
    const std::string hostile = GetParam().make(buffer);
    WriteWholeFile(BufferPath(), hostile);

    const RecoveryReport report = Recover();
    EXPECT_EQ(report.result, RecoveryResult::kMalformed);
    EXPECT_EQ(report.bytes, 0u);
    EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier);
    EXPECT_TRUE(ReadWholeFile(BufferPath()) == hostile) << "the buffer file was changed";
}

INSTANTIATE_TEST_SUITE_P(Files, SurvivalHostile, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// The trace file at the buffer file's name is not the one its header names.
struct IdentityCase {
    const char* name;
    void (*change)(BufferFile& buffer, const std::string& tracePath);
};

const std::vector<IdentityCase> kIdentityCases = {
    {"HeaderNamesAnotherIndex", [](BufferFile& b, const std::string&) { ++b.header.traceIndex; }},
    {"HeaderNamesAnotherVolume", [](BufferFile& b, const std::string&) { ++b.header.traceVolume; }},
    // Made before the original goes, so that it cannot get its index.
    {"AnotherFileMovedToItsName",
     [](BufferFile&, const std::string& tracePath) {
         WriteWholeFile(tracePath + ".new", kEarlier);
         fs::rename(tracePath + ".new", tracePath);
     }},
    {"TraceFileGone", [](BufferFile&, const std::string& tracePath) { fs::remove(tracePath); }},
};

class SurvivalIdentity : public Survival, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(SurvivalIdentity, LeavesBothFilesAlone) {
    BufferFile buffer = Pair(kEarlier);
    AddCommonPieces(buffer);
    GetParam().change(buffer, TracePath());
    const bool traceThere = fs::exists(TracePath());
    WriteWholeFile(BufferPath(), buffer.bytes());

    const RecoveryReport report = Recover();
    EXPECT_EQ(report.result, RecoveryResult::kNoTraceFile);
    EXPECT_EQ(report.bytes, 0u);
    EXPECT_EQ(fs::exists(TracePath()), traceThere);
    if (traceThere) {
        EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier);
    }
    EXPECT_TRUE(ReadWholeFile(BufferPath()) == buffer.bytes()) << "the buffer file was changed";
}

INSTANTIATE_TEST_SUITE_P(TraceFiles, SurvivalIdentity, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

TEST_F(Survival, BufferFileWithoutItsMarkWasNeverUsedAndIsRemoved) {
    BufferFile unmarked = Pair(kEarlier);
    AddCommonPieces(unmarked);
    std::memset(unmarked.header.magic, 0, sizeof unmarked.header.magic);
    for (const std::string& bytes : {std::string(kBufferFileSize, '\0'), unmarked.bytes()}) {
        WriteWholeFile(BufferPath(), bytes);
        const RecoveryReport report = Recover();
        EXPECT_EQ(report.result, RecoveryResult::kNeverUsed);
        EXPECT_EQ(report.bytes, 0u);
        EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier);
        EXPECT_FALSE(BufferFileExists());
    }
}

// Its holder lives: nothing is touched; once it lets go without removing
// it, as at its death, the recovery takes it.
TEST_F(Survival, HeldBufferFileIsLeftAloneUntilItsHolderLetsGo) {
    BufferFile buffer = Pair(kEarlier);
    AddCommonPieces(buffer);
    const std::string bytes = buffer.bytes();
    QDHeldFile held;
    ASSERT_EQ(QDHeldFileCreate(BufferPath().c_str(), bytes.size(), &held), QD_OK);
    std::memcpy(held.view, bytes.data(), bytes.size());

    const RecoveryReport live = Recover();
    EXPECT_EQ(live.result, RecoveryResult::kLive);
    EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier);

    QDHeldFileClose(&held, nullptr);  // read after: a Windows holder lets no reader in that does not share deletion
    EXPECT_TRUE(ReadWholeFile(BufferPath()) == bytes) << "the live buffer file was changed";
    EXPECT_EQ(Recover().result, RecoveryResult::kRecovered);
    EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier + kO1 + kO2 + kO3);
    EXPECT_FALSE(BufferFileExists());
}

// Each buffer file of a directory, by name; other names are not looked at.
TEST_F(Survival, DirectoryRecoveryTakesEachBufferFileAndReportsIt) {
    BufferFile idle = Pair(kEarlier);
    AddCommonPieces(idle);
    WriteWholeFile(BufferPath(), idle.bytes());
    const std::string second = "20240703_090502.000_other_78_COMM.TRC";
    WriteWholeFile(scratch_.file(second), "");
    BufferFile packed(IdentityOf(scratch_.file(second)));
    AddCommonPieces(packed);
    packed.region->notes.phase.store(kPacked);
    WriteWholeFile(scratch_.file(second + ".buffer"), packed.bytes());
    WriteWholeFile(scratch_.file("20240703_090503.000_bad_79_COMM.TRC"), kEarlier);
    WriteWholeFile(scratch_.file("20240703_090503.000_bad_79_COMM.TRC.buffer"), "garbage");
    WriteWholeFile(scratch_.file("notes.txt"), "not a buffer file");
    WriteWholeFile(scratch_.file(".buffer"), "a suffix without a name");

    using Heard = std::map<std::string, std::vector<uint64_t>>;  // name: result, bytes, pieces
    auto recoverAll = [&] {
        Heard heard;
        RecoverTraceDirectory(
            scratch_.path().c_str(),
            [](const char* name, const RecoveryReport& outcome, void* context) {
                (*static_cast<Heard*>(context))[name] = {static_cast<uint64_t>(outcome.result), outcome.bytes,
                                                         outcome.pieces};
            },
            &heard);
        return heard;
    };
    const uint64_t recovered = static_cast<uint64_t>(RecoveryResult::kRecovered);
    const uint64_t malformed = static_cast<uint64_t>(RecoveryResult::kMalformed);
    EXPECT_EQ(recoverAll(), (Heard{{kBufferName, {recovered, kO1.size() + kO2.size() + kO3.size(), 3}},
                                   {second + ".buffer", {recovered, kBlockSize, 2}},
                                   {"20240703_090503.000_bad_79_COMM.TRC.buffer", {malformed, 0, 0}}}));
    EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier + kO1 + kO2 + kO3);
    EXPECT_EQ(ReadWholeFile(scratch_.file(second)), kW1 + kW2);
    EXPECT_EQ(ReadWholeFile(scratch_.file("20240703_090503.000_bad_79_COMM.TRC")), kEarlier);
    EXPECT_EQ(ReadWholeFile(scratch_.file("notes.txt")), "not a buffer file");
    EXPECT_EQ(ReadWholeFile(scratch_.file(".buffer")), "a suffix without a name");

    EXPECT_EQ(recoverAll(), (Heard{{"20240703_090503.000_bad_79_COMM.TRC.buffer", {malformed, 0, 0}}}))
        << "only the refused one is left";
    EXPECT_EQ(ReadWholeFile(TracePath()), kEarlier + kO1 + kO2 + kO3);
    EXPECT_EQ(ReadWholeFile(scratch_.file(second)), kW1 + kW2);
}

}  // namespace
