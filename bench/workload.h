// What every contender writes: the same line, the same dump, the same files.
#ifndef ZURUREDU_BENCH_WORKLOAD_H
#define ZURUREDU_BENCH_WORKLOAD_H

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

constexpr const char* kDumpTitle = "reply";
constexpr uint32_t kDumpLength = 256;
const unsigned char* DumpBytes();  // kDumpLength bytes: 0x00 to 0xff

// Lines per timed run: one thread, and each of the threads of the shared-file case.
constexpr int64_t kLinesPerRun = 200000;
constexpr int kWriterThreads = 8;
constexpr int64_t kLinesPerWriterThread = kLinesPerRun / kWriterThreads;
constexpr int64_t kDumpsPerRun = 20000;
constexpr int kRepetitions = 5;

// Creates `scratch` when missing; every contender's file goes there.
void SetScratchDir(const std::string& scratch);
std::string ScratchFile(const std::string& name);

// Empties a file that a stream of the process keeps open in append mode, so a
// repetition does not grow it further; the stream goes on writing at the new end.
void EmptyFile(const std::string& path);

#endif  // ZURUREDU_BENCH_WORKLOAD_H
