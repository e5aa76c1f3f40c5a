/*
 * Copies a buffer file into memory in stages, each checked before the next relies on it: the mark
 * and the file size, then the header, then the region. Memory for the region is taken only once
 * the header agrees with this build's sizes. On kWellFormed the caller owns the region; on every
 * other status none is left in the image.
 */
#include "survival/buffer_image.h"

#include <cstring>
#include <new>

#include "survival/buffer_pieces.h"

namespace {
bool ReadExactly(QDFileHandle file, uint64_t offset, void* bytes, uint32_t count) {
    uint32_t read = 0;
    return QDFileReadAt(file, offset, bytes, count, &read) == QD_OK && read == count;
}

bool HeaderMatchesBuild(const BufferFileHeader& header) {
    return header.version == kBufferFileVersion && header.headerSize == kBufferFileHeaderSize &&
           header.blockSize == kTraceBlockSize && header.granuleSize == kGranuleSize &&
           header.regionSize == sizeof(SinkRegion);
}
}  // namespace

ImageStatus ReadBufferImage(QDFileHandle file, BufferImage* image) {
    image->region = nullptr;
    uint64_t size = 0;
    if (QDFileGetSize(file, &size) != QD_OK) return ImageStatus::kUnreadable;
    // Its maker stores the mark last, after the file has its whole size: a
    // file without a mark, of any size up to that, was never in use.
    static const char kNoMagic[sizeof kBufferFileMagic] = {};
    // Zeroed first, so that a read that succeeds with fewer bytes, as from an empty file, still
    // compares as no mark.
    char magic[sizeof kBufferFileMagic] = {};
    uint32_t read = 0;
    if (QDFileReadAt(file, 0, magic, sizeof magic, &read) != QD_OK) return ImageStatus::kUnreadable;
    if (size <= kBufferFileSize && std::memcmp(magic, kNoMagic, sizeof kNoMagic) == 0) return ImageStatus::kNeverUsed;
    if (size != kBufferFileSize) return ImageStatus::kMalformed;
    if (!ReadExactly(file, 0, &image->header, sizeof image->header)) return ImageStatus::kUnreadable;
    // The mark is judged again from this copy, so that it and the sizes come from the same read.
    if (std::memcmp(image->header.magic, kBufferFileMagic, sizeof kBufferFileMagic) != 0 ||
        !HeaderMatchesBuild(image->header)) {
        return ImageStatus::kMalformed;
    }
    void* memory = QDMemAlloc(sizeof(SinkRegion));
    if (!memory) return ImageStatus::kUnreadable;
    image->region = static_cast<SinkRegion*>(memory);
    if (!ReadExactly(file, kRegionOffset, memory, sizeof(SinkRegion))) {
        FreeBufferImage(image);
        return ImageStatus::kUnreadable;
    }
    if (!RegionIsWellFormed(*image->region)) {
        FreeBufferImage(image);
        return ImageStatus::kMalformed;
    }
    return ImageStatus::kWellFormed;
}

void FreeBufferImage(BufferImage* image) {
    QDMemFree(image->region);
    // RecoverBufferFile frees the image whatever its status, even after a failed read has freed it
    // here; the null keeps the block from being freed twice.
    image->region = nullptr;
}

bool ReadSealNotes(QDFileHandle file, SealNotes* notes) {
    // Reading at the region's own offset needs SealNotes to stay the first member of SinkRegion.
    return ReadExactly(file, kRegionOffset, static_cast<void*>(notes), sizeof *notes);
}
