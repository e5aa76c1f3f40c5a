// The recovery of any buffer file. The input is laid over a valid buffer
// file (an exclusive or, so that the empty input is that file) beside a real
// trace file, and recovered. It must never crash; a file it refuses leaves
// the trace file as it was and stays; the result and the trace file's bytes
// must be what the rule of docs/sink.md §15, written again here from the
// layout, says.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "survival/buffer_file.h"
#include "survival/buffer_recovery.h"

namespace {
// The input, in order: the trace file's size (one byte), the buffer file's
// size less or more than its own (one signed byte), then what is laid over
// the header, the seal notes, the first piece ends, the first commit words,
// the last commit words, the open block.
constexpr size_t kTraceSizeAt = 0;
constexpr size_t kFileSizeAt = 1;
constexpr size_t kHeaderAt = 2;
constexpr size_t kNotesAt = kHeaderAt + sizeof(BufferFileHeader);
constexpr size_t kEndsAt = kNotesAt + sizeof(SealNotes);
constexpr size_t kEndsCovered = 64 * sizeof(uint16_t);
constexpr size_t kFirstCommitsAt = kEndsAt + kEndsCovered;
constexpr size_t kCommitsCovered = 64 * sizeof(uint32_t);
constexpr size_t kLastCommitsAt = kFirstCommitsAt + kCommitsCovered;
constexpr size_t kOpenBlockAt = kLastCommitsAt + kCommitsCovered;

constexpr size_t kRegionAt = kRegionOffset;
constexpr size_t kNotesFileAt = kRegionAt + offsetof(SinkRegion, notes);
constexpr size_t kPhaseAt = kNotesFileAt + offsetof(SealNotes, phase);
constexpr size_t kPackedSizeAt = kNotesFileAt + offsetof(SealNotes, packedSize);
constexpr size_t kPackedPiecesAt = kNotesFileAt + offsetof(SealNotes, packedPieces);
constexpr size_t kWriteIsBlockAt = kNotesFileAt + offsetof(SealNotes, writeIsBlock);
constexpr size_t kWriteStartAt = kNotesFileAt + offsetof(SealNotes, writeStart);
constexpr size_t kWriteSizeAt = kNotesFileAt + offsetof(SealNotes, writeSize);
constexpr size_t kClosedAt = kNotesFileAt + offsetof(SealNotes, closed);
constexpr size_t kOpenBlockFileAt = kRegionAt + offsetof(SinkRegion, openBlock);
constexpr size_t kCommitsFileAt = kRegionAt + offsetof(SinkRegion, commits);
constexpr size_t kWrittenBlockFileAt = kRegionAt + offsetof(SinkRegion, writtenBlock);
constexpr size_t kPieceEndsFileAt = kRegionAt + offsetof(SinkRegion, pieceEnds);

const char kTraceText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\n";

template <typename Word>
Word WordAt(const std::string& file, size_t offset) {
    Word word;
    std::memcpy(&word, file.data() + offset, sizeof word);
    return word;
}

template <typename Word>
void PutWord(std::string& file, size_t offset, Word word) {
    std::memcpy(&file[offset], &word, sizeof word);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The scratch directory with the trace file, kept for the whole run.
struct Scratch {
    std::string directory, trace, bufferName, buffer;
    Scratch() {
        char pattern[] = "/tmp/zururedu-fuzz-buffer-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        directory = pattern;
        trace = directory + "/20240703_090501.042_fuzz_77_COMM.TRC";
        bufferName = std::string("20240703_090501.042_fuzz_77_COMM.TRC") + kBufferFileSuffix;
        buffer = directory + "/" + bufferName;
    }
    ~Scratch() {
        unlink(buffer.c_str());
        unlink(trace.c_str());
        rmdir(directory.c_str());
    }
};

// A valid buffer file of the trace file: two pieces in the written block,
// three committed in the open block, a block's write noted at the file's end.
std::string Template(const struct stat& trace) {
    std::string file(kBufferFileSize, '\0');
    std::memcpy(&file[0], kBufferFileMagic, sizeof kBufferFileMagic);
    PutWord<uint32_t>(file, offsetof(BufferFileHeader, version), kBufferFileVersion);
    PutWord<uint32_t>(file, offsetof(BufferFileHeader, headerSize), kBufferFileHeaderSize);
    PutWord<uint32_t>(file, offsetof(BufferFileHeader, blockSize), kTraceBlockSize);
    PutWord<uint32_t>(file, offsetof(BufferFileHeader, granuleSize), kGranuleSize);
    PutWord<uint64_t>(file, offsetof(BufferFileHeader, regionSize), sizeof(SinkRegion));
    PutWord<uint64_t>(file, offsetof(BufferFileHeader, traceVolume), static_cast<uint64_t>(trace.st_dev));
    PutWord<uint64_t>(file, offsetof(BufferFileHeader, traceIndex), static_cast<uint64_t>(trace.st_ino));
    const std::string written = "written piece one\nwritten two\n";
    file.replace(kWrittenBlockFileAt, written.size(), written);
    PutWord<uint16_t>(file, kPieceEndsFileAt, 17);
    PutWord<uint16_t>(file, kPieceEndsFileAt + 2, 29);
    PutWord<uint32_t>(file, kPackedSizeAt, 30);
    PutWord<uint32_t>(file, kPackedPiecesAt, 2);
    const std::string pieces[] = {"open piece one, two granules\n", "o2\n", "open piece three takes three granules\n"};
    const uint32_t granules[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        file.replace(kOpenBlockFileAt + granules[i] * kGranuleSize, pieces[i].size(), pieces[i]);
        PutWord<uint32_t>(file, kCommitsFileAt + granules[i] * 4, static_cast<uint32_t>(pieces[i].size()));
    }
    PutWord<uint32_t>(file, kWriteIsBlockAt, 1);
    PutWord<uint64_t>(file, kWriteStartAt, static_cast<uint64_t>(trace.st_size));
    PutWord<uint64_t>(file, kWriteSizeAt, 30);
    return file;
}

// The input's bytes from `from` on, laid over `file` at `at`, `count` at most.
void Overlay(std::string& file, size_t at, const uint8_t* data, size_t size, size_t from, size_t count) {
    for (size_t i = 0; from + i < size && i < count && at + i < file.size(); ++i) file[at + i] ^= data[from + i];
}

// What the recovery must do with `file` beside the trace file `trace`.
struct Expected {
    RecoveryResult result;
    std::string trace;  // the trace file afterwards
    uint64_t appended;  // ... of which the recovery appended this many bytes at its end
};

bool PackedRecordIsSound(const std::string& file) {
    const uint32_t size = WordAt<uint32_t>(file, kPackedSizeAt), pieces = WordAt<uint32_t>(file, kPackedPiecesAt);
    if (size > kTraceBlockSize || pieces > kGranules || (size == 0) != (pieces == 0)) return false;
    uint32_t end = 0;
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint32_t next = WordAt<uint16_t>(file, kPieceEndsFileAt + 2 * i) + 1u;
        if (next <= end || next > size) return false;
        end = next;
    }
    return end == size;
}

bool RegionIsSound(const std::string& file) {
    const uint32_t phase = WordAt<uint32_t>(file, kPhaseAt);
    if (phase > kWriting) return false;
    // The written block's record counts from its packing on; before, it is
    // the last block's, which a packing under way overwrites.
    const bool packed = phase == kPacked || phase == kCleared ||
                        (phase == kWriting && WordAt<uint32_t>(file, kWriteIsBlockAt) != 0);
    if (packed && !PackedRecordIsSound(file)) return false;
    for (uint32_t at = 0; at < kGranules;) {
        const uint32_t piece = WordAt<uint32_t>(file, kCommitsFileAt + 4 * at);
        if (piece > kMaxBufferedPiece || at + (piece + kGranuleSize - 1) / kGranuleSize > kGranules) return false;
        at += piece == 0 ? 1 : (piece + kGranuleSize - 1) / kGranuleSize;
    }
    return true;
}

Expected Rule(const std::string& file, const std::string& trace, const struct stat& traceInfo) {
    const Expected refused{RecoveryResult::kMalformed, trace, 0};
    // No mark, and no longer than a buffer file: its maker died making it.
    static const char kNoMark[sizeof kBufferFileMagic] = {};
    const bool marked = file.size() >= sizeof kNoMark && std::memcmp(file.data(), kNoMark, sizeof kNoMark) != 0;
    if (file.size() <= kBufferFileSize && !marked) return {RecoveryResult::kNeverUsed, trace, 0};
    if (file.size() != kBufferFileSize) return refused;
    if (std::memcmp(file.data(), kBufferFileMagic, sizeof kBufferFileMagic) != 0 ||
        WordAt<uint32_t>(file, offsetof(BufferFileHeader, version)) != kBufferFileVersion ||
        WordAt<uint32_t>(file, offsetof(BufferFileHeader, headerSize)) != kBufferFileHeaderSize ||
        WordAt<uint32_t>(file, offsetof(BufferFileHeader, blockSize)) != kTraceBlockSize ||
        WordAt<uint32_t>(file, offsetof(BufferFileHeader, granuleSize)) != kGranuleSize ||
        WordAt<uint64_t>(file, offsetof(BufferFileHeader, regionSize)) != sizeof(SinkRegion) || !RegionIsSound(file)) {
        return refused;
    }
    if (WordAt<uint64_t>(file, offsetof(BufferFileHeader, traceVolume)) != static_cast<uint64_t>(traceInfo.st_dev) ||
        WordAt<uint64_t>(file, offsetof(BufferFileHeader, traceIndex)) != static_cast<uint64_t>(traceInfo.st_ino)) {
        return {RecoveryResult::kNoTraceFile, trace, 0};
    }
    // The plan: a noted one, else the table of the phases.
    const size_t notes = offsetof(BufferFileHeader, recovery);
    uint64_t base = trace.size();
    bool writeBlock = false, walk = true;
    if (WordAt<uint32_t>(file, notes + offsetof(RecoveryNotes, begun)) == 1) {
        base = WordAt<uint64_t>(file, notes + offsetof(RecoveryNotes, base));
        writeBlock = WordAt<uint32_t>(file, notes + offsetof(RecoveryNotes, writeBlock)) != 0;
        walk = WordAt<uint32_t>(file, notes + offsetof(RecoveryNotes, walk)) != 0;
    } else if (WordAt<uint32_t>(file, kClosedAt) != 0) {
        walk = false;
    } else {
        const uint32_t phase = WordAt<uint32_t>(file, kPhaseAt);
        writeBlock = phase == kPacked || phase == kCleared;
        walk = phase != kPacked;
        const uint64_t start = WordAt<uint64_t>(file, kWriteStartAt);
        if (phase == kWriting && trace.size() != start + WordAt<uint64_t>(file, kWriteSizeAt)) {
            base = start;
            writeBlock = WordAt<uint32_t>(file, kWriteIsBlockAt) != 0;
        }
    }
    if (base > trace.size() || (writeBlock && !PackedRecordIsSound(file))) return refused;
    std::string after = trace.substr(0, base);
    if (writeBlock) after += file.substr(kWrittenBlockFileAt, WordAt<uint32_t>(file, kPackedSizeAt));
    for (uint32_t at = 0; walk && at < kGranules;) {
        const uint32_t piece = WordAt<uint32_t>(file, kCommitsFileAt + 4 * at);
        if (piece != 0) after += file.substr(kOpenBlockFileAt + size_t{at} * kGranuleSize, piece);
        at += piece == 0 ? 1 : (piece + kGranuleSize - 1) / kGranuleSize;
    }
    return {RecoveryResult::kRecovered, after, after.size() - base};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    const size_t traceSize = size > kTraceSizeAt ? data[kTraceSizeAt] : 0;
    std::string trace;
    while (trace.size() < traceSize) trace += kTraceText;
    trace.resize(traceSize);
    WriteFile(scratch.trace, trace);
    struct stat traceInfo;
    if (stat(scratch.trace.c_str(), &traceInfo) != 0) std::abort();

    std::string file = Template(traceInfo);
    Overlay(file, 0, data, size, kHeaderAt, sizeof(BufferFileHeader));
    Overlay(file, kRegionAt, data, size, kNotesAt, sizeof(SealNotes));
    Overlay(file, kPieceEndsFileAt, data, size, kEndsAt, kEndsCovered);
    Overlay(file, kCommitsFileAt, data, size, kFirstCommitsAt, kCommitsCovered);
    Overlay(file, kCommitsFileAt + kGranules * 4 - kCommitsCovered, data, size, kLastCommitsAt, kCommitsCovered);
    Overlay(file, kOpenBlockFileAt, data, size, kOpenBlockAt, kTraceBlockSize);
    const int sizeChange = size > kFileSizeAt ? static_cast<int8_t>(data[kFileSizeAt]) : 0;
    file.resize(static_cast<size_t>(static_cast<long>(kBufferFileSize) + sizeChange), '\0');
    WriteFile(scratch.buffer, file);

    const Expected expected = Rule(file, trace, traceInfo);
    const RecoveryReport report = RecoverBufferFile(scratch.directory.c_str(), scratch.bufferName.c_str());
    if (report.result != expected.result || report.bytes != expected.appended) std::abort();
    if (ReadFile(scratch.trace) != expected.trace) std::abort();
    const bool removed = expected.result == RecoveryResult::kRecovered || expected.result == RecoveryResult::kNeverUsed;
    if (Exists(scratch.buffer) == removed) std::abort();  // a refused file stays
    return 0;
}
