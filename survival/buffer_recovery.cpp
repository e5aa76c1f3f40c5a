/*
 * Brings the pieces left in a buffer file into the trace file it belongs to, then removes the
 * buffer file. RecoverBufferFile takes the file, has it read and checked, and hands the image to
 * Apply, which makes sure of the trace file, settles a plan, cuts the trace file to the plan's
 * base and appends the pieces. The plan is in the buffer file before the trace file changes, so an
 * interrupted recovery can be repeated from the same base. RecoverTraceDirectory does this for
 * each buffer file name the directory listing gives it.
 */
#include "survival/buffer_recovery.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_image.h"
#include "survival/buffer_pieces.h"
#include "survival/seal_repair.h"

namespace {
// Appends to the trace file a block at a time.
struct Appender {
    QDFileHandle file;
    char* block;
    size_t used;
    uint64_t bytes;
    uint32_t pieces;
    bool failed;

    void flush() {
        // A failure sticks: later flushes write nothing, so no piece lands after a gap. The block
        // is emptied even then, which keeps later pieces within its bounds.
        if (used != 0 && !failed && QDTraceFileWrite(file, block, static_cast<uint32_t>(used)) != QD_OK) failed = true;
        used = 0;
    }
    // A piece must not exceed kTraceBlockSize, since one flush frees one block and no more. A
    // piece that does not fit goes whole into the next block, so it is not split between two
    // writes.
    void add(const char* bytesIn, size_t count) {
        if (used + count > kTraceBlockSize) flush();
        std::memcpy(block + used, bytesIn, count);
        used += count;
        bytes += count;
        ++pieces;
    }
};

void AddPiece(const char* bytes, size_t count, void* context) { static_cast<Appender*>(context)->add(bytes, count); }

// A file of the same name may have replaced the one that was traced; volume and index tell the two
// apart where the path cannot.
bool SameFile(const QDFileIdentity& identity, const BufferFileHeader& header) {
    return identity.volume == header.traceVolume && identity.index == header.traceIndex;
}

enum class Plan { kSettled, kMalformed, kFailed };

// The recovery's plan, noted in the buffer file before the trace file
// changes (begun last), or the plan an earlier recovery noted. A plan that
// would cut the trace file beyond its end is refused before anything is
// noted.
Plan SettlePlan(QDFileHandle buffer, BufferImage& image, uint64_t traceSize, RecoveryNotes* plan) {
    // The trace file may already hold part of what the earlier recovery appended, so its present
    // size is no basis for a new plan.
    if (image.header.recovery.begun == 1) {
        *plan = image.header.recovery;
        // RegionIsWellFormed checks the written block only in some phases, while a noted plan may
        // ask for it in any, so it is checked here again.
        const bool sound = plan->base <= traceSize && (plan->writeBlock == 0 || PackedBlockIsWellFormed(*image.region));
        return sound ? Plan::kSettled : Plan::kMalformed;
    }
    const SealRepair repair = PlanSealRepair(image.region->notes, traceSize);
    if (repair.base > traceSize) return Plan::kMalformed;
    RecoveryNotes notes{0, repair.writeBlock ? 1u : 0u, repair.walk ? 1u : 0u, 0, repair.base};
    const uint64_t at = offsetof(BufferFileHeader, recovery);
    if (QDFileWriteAt(buffer, at, &notes, sizeof notes) != QD_OK) return Plan::kFailed;
    notes.begun = 1;
    // begun is the first member of the notes, so the same offset serves. If the process ends
    // before this write, begun is still 0 and the next recovery plans afresh, with the trace file
    // untouched.
    if (QDFileWriteAt(buffer, at, &notes.begun, sizeof notes.begun) != QD_OK) return Plan::kFailed;
    *plan = notes;
    return Plan::kSettled;
}

RecoveryReport Apply(const char* tracePath, QDFileHandle buffer, BufferImage& image) {
    RecoveryReport report{RecoveryResult::kFailed, 0, 0};
    QDFileHandle trace = QD_NO_FILE;
    QDFileIdentity identity{};
    if (QDTraceFileOpenExisting(tracePath, &trace) != QD_OK || QDFileGetIdentity(trace, &identity) != QD_OK ||
        !SameFile(identity, image.header)) {
        QDFileClose(trace);
        report.result = RecoveryResult::kNoTraceFile;
        return report;
    }
    // Only a trace file's own process writes its buffer file: one of another
    // owner was put there by someone else.
    if (!QDFileSameOwner(trace, buffer)) {
        QDFileClose(trace);
        report.result = RecoveryResult::kNotOpened;
        return report;
    }
    uint64_t size = 0;
    RecoveryNotes plan{};
    char* block = static_cast<char*>(QDMemAlloc(kTraceBlockSize));
    if (block && QDFileGetSize(trace, &size) == QD_OK) {
        const Plan planned = SettlePlan(buffer, image, size, &plan);
        if (planned == Plan::kMalformed) {
            report.result = RecoveryResult::kMalformed;  // the file is shorter than its pieces' place
        } else if (planned == Plan::kSettled &&
                   (size == plan.base || QDTraceFileCut(tracePath, trace, plan.base) == QD_OK)) {
            // The trace file now ends at the base. With base 1000, a run that stopped after
            // growing the file to 1600 is cut back to 1000 and its pieces are appended anew, not
            // doubled.
            Appender out{trace, block, 0, 0, 0, false};
            const SinkRegion& region = *image.region;
            if (plan.writeBlock) {
                const uint32_t pieces = region.notes.packedPieces.load(std::memory_order_relaxed);
                // The step reads the end of piece i before raising i. Ends 9 and 24 give 10 bytes
                // from offset 0, then 15 bytes from offset 10.
                for (uint32_t i = 0, start = 0; i < pieces; start = uint32_t{region.pieceEnds[i++]} + 1) {
                    out.add(region.writtenBlock + start, uint32_t{region.pieceEnds[i]} + 1 - start);
                }
            }
            if (plan.walk) WalkCommittedPieces(region, WalkExtent::kAllCommitted, &AddPiece, &out);
            // The last, partly filled block is still only in memory, so the failure flag means
            // nothing until this flush is done.
            out.flush();
            if (!out.failed) report = RecoveryReport{RecoveryResult::kRecovered, out.bytes, out.pieces};
        }
    }
    QDMemFree(block);
    QDFileClose(trace);
    return report;
}
}  // namespace

RecoveryReport RecoverBufferFile(const char* directory, const char* name) {
    RecoveryReport report{RecoveryResult::kNotOpened, 0, 0};
    const size_t nameLength = std::strlen(name);
    char bufferPath[kBufferPathCapacity];
    char tracePath[kBufferPathCapacity];
    // Less its suffix, the name is that of the trace file: "run1.buffer" leads to "run1" in the
    // same directory.
    if (!IsBufferFileName(name) || !JoinBufferPath(directory, name, nameLength, bufferPath) ||
        !JoinBufferPath(directory, name, nameLength - kBufferFileSuffixLength, tracePath)) {
        return report;
    }
    QDFileHandle buffer = QD_NO_FILE;
    const QDStatus taken = QDHeldFileTake(bufferPath, &buffer);
    if (taken != QD_OK) {
        report.result = taken == QD_E_SHARING ? RecoveryResult::kLive : RecoveryResult::kNotOpened;
        return report;
    }
    BufferImage image{};
    switch (ReadBufferImage(buffer, &image)) {
        case ImageStatus::kWellFormed:
            report = Apply(tracePath, buffer, image);
            break;
        case ImageStatus::kNeverUsed: report.result = RecoveryResult::kNeverUsed; break;
        case ImageStatus::kMalformed: report.result = RecoveryResult::kMalformed; break;
        case ImageStatus::kUnreadable: report.result = RecoveryResult::kFailed; break;
    }
    FreeBufferImage(&image);
    // After any other result the buffer file stays, so its pieces are still there for another
    // attempt. When the removal fails only the result is replaced; the byte and piece counts of
    // the recovery remain.
    if ((report.result == RecoveryResult::kRecovered || report.result == RecoveryResult::kNeverUsed) &&
        QDHeldFileRemove(bufferPath, buffer) != QD_OK) {
        // Its noted plan makes a later recovery append the same once more.
        report.result = RecoveryResult::kNotRemoved;
    }
    QDFileClose(buffer);
    return report;
}

namespace {
struct DirectoryRecovery {
    const char* directory;
    void (*report)(const char* name, const RecoveryReport& outcome, void* context);
    void* context;
};

bool RecoverListed(const char* name, void* context) {
    const DirectoryRecovery& recovery = *static_cast<const DirectoryRecovery*>(context);
    if (!IsBufferFileName(name)) return true;
    const RecoveryReport outcome = RecoverBufferFile(recovery.directory, name);
    if (recovery.report) recovery.report(name, outcome, recovery.context);
    // The listing gets the same answer for a skipped name, a recovery and a failure; an outcome
    // reaches the caller only through the report function, which may be null.
    return true;
}
}  // namespace

void RecoverTraceDirectory(const char* directory,
                           void (*report)(const char* name, const RecoveryReport& outcome, void* context),
                           void* context) {
    DirectoryRecovery recovery{directory, report, context};
    QDDirListA(directory, &RecoverListed, &recovery);
}
