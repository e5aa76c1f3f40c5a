// What every contender writes: the same line, the same dump, the same files.
#ifndef ZURUREDU_BENCH_WORKLOAD_H
#define ZURUREDU_BENCH_WORKLOAD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kModule = "NETWORK";
constexpr uint32_t kLevel = 10;  // info
constexpr const char* kFormat = "sent %d bytes to %s";
constexpr const char* kFmtFormat = "sent {} bytes to {}";  // the same message for fmt-style loggers
constexpr int kByteCount = 512;
constexpr const char* kPeer = "db01";

// The module list of the module-filter case: three names, none of them kModule.
constexpr const char* kOtherModules = "STORAGE, SECURITY,UI";
// A list of three names that admits kModule as its second entry.
constexpr const char* kListedModules = "HOST, NETWORK, SQL";

constexpr const char* kDumpTitle = "reply";
constexpr uint32_t kDumpLength = 256;
const unsigned char* DumpBytes();  // kDumpLength bytes: 0x00 to 0xff

// Lines per timed run: one thread, and each of the threads of the shared-file case.
constexpr int64_t kLinesPerRun = 200000;
constexpr int kWriterThreads = 8;
constexpr int64_t kLinesPerWriterThread = kLinesPerRun / kWriterThreads;
// The thread counts of the scaling runs; each run writes kLinesPerRun lines over all its threads.
constexpr int kScalingThreads[] = {1, 2, 4, kWriterThreads, 16};

// The trace file's stream buffer, which the stdio contenders give their streams.
constexpr size_t kStreamBufferSize = 65536;
// A trace line's header with a fixed time, for the contenders that format no
// clock: the process id, the thread id and the module are its arguments.
constexpr const char* kFixedHeaderFormat = "2024/07/03 09:05:01.042 [%06lu,%06lu]%-14.14s - ";
constexpr int64_t kDumpsPerRun = 20000;
constexpr int kRepetitions = 5;

// Creates `scratch` when missing; every contender's file goes there.
void SetScratchDir(const std::string& scratch);
std::string ScratchFile(const std::string& name);

// Empties a file that a stream of the process keeps open in append mode, so a
// repetition does not grow it further; the stream goes on writing at the new end.
void EmptyFile(const std::string& path);

#endif  // ZURUREDU_BENCH_WORKLOAD_H
