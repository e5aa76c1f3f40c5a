/*
 * Joins a trace file's length with the pieces its buffer file still holds, so that a caller can
 * show both as one text. ReadBufferedView asks once whether the buffer file is held, then repeats
 * ReadOnce until the seal notes stand still or the attempts run out. ReadOnce lets PlanSealRepair
 * choose what counts and collects it through AddPiece. BufferStateOf answers from the same probe
 * without reading any pieces.
 */
#include "survival/buffer_view.h"

#include <cstring>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_image.h"
#include "survival/buffer_pieces.h"
#include "survival/seal_repair.h"

namespace {
// A live buffer changes under the reader: a state is taken when no change
// of phase came between its reads. A holder that hangs changes nothing.
constexpr int kViewAttempts = 1000;

struct ViewText {
    char* bytes;
    size_t size;
};

void AddPiece(const char* bytes, size_t count, void* context) {
    ViewText& text = *static_cast<ViewText*>(context);
    std::memcpy(text.bytes + text.size, bytes, count);
    text.size += count;
}

bool Live(const char* bufferPath) {
    QDFileHandle taken = QD_NO_FILE;
    const QDStatus status = QDHeldFileTake(bufferPath, &taken);
    QDFileClose(taken);
    return status != QD_OK;  // held, or not ours to take: read it as live, in order
}

// Gives 0 for a file that cannot be opened or measured, so a missing trace file counts as an empty
// one.
uint64_t SizeOf(const char* path) {
    QDFileHandle file = QD_NO_FILE;
    uint64_t size = 0;
    if (QDHeldFileOpenToRead(path, &file) == QD_OK) QDFileGetSize(file, &size);
    QDFileClose(file);
    return size;
}

// One attempt: the notes, the trace file's size, the region, the open block
// again (its commit words were read before it), the notes again.
ImageStatus ReadOnce(QDFileHandle buffer, const char* tracePath, bool live, BufferedView* view, bool* settled) {
    SealNotes before{};
    uint64_t size = 0;
    if (QDFileGetSize(buffer, &size) == QD_OK && size != kBufferFileSize) return ImageStatus::kMalformed;
    if (!ReadSealNotes(buffer, &before)) return ImageStatus::kUnreadable;
    // Taken between the two looks at the notes: the plan compares this size with the noted write,
    // so both must belong to the same phase.
    const uint64_t traceSize = SizeOf(tracePath);
    BufferImage image{};
    const ImageStatus status = ReadBufferImage(buffer, &image);
    if (status != ImageStatus::kWellFormed) return status;
    SinkRegion& region = *image.region;
    uint32_t read = 0;
    // The open block is read again because a piece may be completed between the first read of its
    // bytes and that of its commit word, which would then vouch for older bytes.
    SealNotes after{};
    *settled = QDFileReadAt(buffer, kRegionOffset + offsetof(SinkRegion, openBlock), region.openBlock,
                            sizeof region.openBlock, &read) == QD_OK &&
               ReadSealNotes(buffer, &after) && before.changes.load() == region.notes.changes.load() &&
               after.changes.load() == before.changes.load();
    if (*settled) {
        // In kWriting, with a block's 300 bytes noted at 1000, a size of 1300 means they arrived:
        // base is 1300 and no block is added. A size of 1100 means a write cut short: base is 1000
        // and the written block is added whole.
        const SealRepair repair = PlanSealRepair(region.notes, traceSize);
        ViewText text{view->pieces, 0};
        if (repair.writeBlock) AddPiece(region.writtenBlock, region.notes.packedSize.load(), &text);
        if (repair.walk) {
            // While the process lives, an uncommitted piece may still be completed, so later ones
            // wait to keep call order. After its end no gap can fill.
            WalkCommittedPieces(region, live ? WalkExtent::kCommittedPrefix : WalkExtent::kAllCommitted, &AddPiece, &text);
        }
        view->fileBytes = repair.base;
        view->size = text.size;
    }
    FreeBufferImage(&image);
    return ImageStatus::kWellFormed;
}

bool BufferPathOf(const char* tracePath, char (&bufferPath)[kBufferPathCapacity]) {
    const size_t length = std::strlen(tracePath);
    // An equal length is refused too: the terminating zero, copied with the suffix, needs the last
    // byte.
    if (length + kBufferFileSuffixLength >= sizeof bufferPath) return false;
    std::memcpy(bufferPath, tracePath, length);
    std::memcpy(bufferPath + length, kBufferFileSuffix, kBufferFileSuffixLength + 1);
    return true;
}
}  // namespace

BufferState BufferStateOf(const char* tracePath) {
    char bufferPath[kBufferPathCapacity];
    QDFileHandle buffer = QD_NO_FILE;
    if (!BufferPathOf(tracePath, bufferPath) || QDHeldFileOpenToRead(bufferPath, &buffer) != QD_OK) {
        return QDTraceFileInUse(tracePath) ? BufferState::kLiveWithout : BufferState::kNone;
    }
    QDFileClose(buffer);
    return Live(bufferPath) ? BufferState::kLive : BufferState::kEnded;
}

ViewStatus ReadBufferedView(const char* tracePath, BufferedView* view) {
    *view = BufferedView{SizeOf(tracePath), nullptr, 0};
    char bufferPath[kBufferPathCapacity];
    if (!BufferPathOf(tracePath, bufferPath)) return ViewStatus::kNoBuffer;
    const bool live = Live(bufferPath);
    QDFileHandle buffer = QD_NO_FILE;
    if (QDHeldFileOpenToRead(bufferPath, &buffer) != QD_OK) return ViewStatus::kNoBuffer;
    ViewStatus result = ViewStatus::kUnreadable;
    // Room for a full written block and a full open block, the most one plan adds; AddPiece relies
    // on this size.
    view->pieces = static_cast<char*>(QDMemAlloc(2 * kTraceBlockSize));
    for (int attempt = 0; view->pieces && attempt < kViewAttempts; ++attempt) {
        bool settled = false;
        const ImageStatus status = ReadOnce(buffer, tracePath, live, view, &settled);
        // Another attempt would not help here, whereas an unreadable or unsettled state is tried
        // again.
        if (status == ImageStatus::kMalformed || status == ImageStatus::kNeverUsed) {
            result = ViewStatus::kMalformed;
            break;
        }
        if (status == ImageStatus::kWellFormed && settled) {
            result = live ? ViewStatus::kLive : ViewStatus::kEnded;
            break;
        }
    }
    QDFileClose(buffer);
    if (result != ViewStatus::kLive && result != ViewStatus::kEnded) view->size = 0;
    return result;
}

// Needed after kMalformed and kUnreadable too, since ReadBufferedView leaves its allocation in the
// view.
void FreeBufferedView(BufferedView* view) {
    QDMemFree(view->pieces);
    view->pieces = nullptr;
    view->size = 0;
}
