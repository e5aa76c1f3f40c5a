// What the recovery at a set-up costs (survival/buffer_recovery.h): the scan
// of a trace directory with 1,000 trace files and no buffer file, and the
// recovery of 50 buffer files left by processes killed with SIGKILL, each
// with a block and a half of 85-byte lines buffered.
//   zururedu_recovery_bench [--scratch=DIR] [--repetitions=N]
// Linux only; linked with the library's internals (zururedu_core).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "survival/buffer_recovery.h"
#include "trace/line_blocks.h"

namespace fs = std::filesystem;

namespace {
constexpr char kLine[] = "2024/07/03 09:05:01.042 [004242,004243]NETWORK        - sent 512 bytes to db01, 2 ms\n";
constexpr int kPlainFiles = 1000;
constexpr int kDeadProcesses = 50;
// At 85 bytes a line, 1150 lines come to 97,750 bytes per process.
constexpr int kLinesEach = 1150;  // a block and a half

// Set only in a forked child, whose memory is a copy, so the parent's values stay empty and each
// child starts from them.
QDFileHandle g_trace = QD_NO_FILE;
QDHeldFile g_held = {QD_NO_FILE, 0, nullptr, 0};

// The functions handed to BlockOutput carry no context argument, so they reach the trace file
// through g_trace.
WriteOutcome Write(const char* bytes, size_t count) {
    return QDTraceFileWrite(g_trace, bytes, static_cast<uint32_t>(count)) == QD_OK ? WriteOutcome::kWritten
                                                                                   : WriteOutcome::kFailed;
}
uint64_t Size() {
    uint64_t size = 0;
    QDFileGetSize(g_trace, &size);
    return size;
}
bool Cut(uint64_t) { return false; }
void Close() {}
void Nothing() {}

// A process that traces into "<dir>/dead_<i>_COMM.TRC" and is killed.
void LeaveDeadBuffer(const std::string& dir, int i) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string trace = dir + "/dead_" + std::to_string(i) + "_COMM.TRC";
        const std::string buffer = trace + kBufferFileSuffix;
        if (QDTraceFileOpen(trace.c_str(), 0, &g_trace) != QD_OK ||
            QDHeldFileCreate(buffer.c_str(), kBufferFileSize, &g_held) != QD_OK) {
            // _exit skips the atexit handlers and the stdio flush inherited from the parent.
            _exit(2);
        }
        QDFileIdentity identity{};
        QDFileGetIdentity(g_trace, &identity);
        // The header records the trace file's volume and index, which ties the buffer to that file
        // itself and not just to its name.
        WriteBufferFileHeader(*static_cast<BufferFileHeader*>(g_held.view), identity.volume, identity.index, 0);
        // The blocks are laid out in the buffer file's view, not in ordinary process memory, so
        // lines not yet written to the trace outlive the process.
        lineblocks::Start(BlockOutput{Write, Size, Cut, Close},
                          SinkMemory{RegionOfBufferFile(g_held.view), &Nothing, &Nothing});
        for (int n = 0; n < kLinesEach; ++n) lineblocks::Append(kLine, sizeof kLine - 1);
        // SIGKILL cannot be caught, so no handler or destructor gets to flush the last lines.
        raise(SIGKILL);
    }
    int status = 0;
    // Returns once the child is dead, so recovery never meets a live owner. The status goes
    // unread: a child that failed its set-up shows up as a shortfall in g_recovered.
    waitpid(child, &status, 0);
}

double SecondsOf(void (*run)(const std::string&), const std::string& dir) {
    const auto begun = std::chrono::steady_clock::now();
    run(dir);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
}

int g_recovered = 0;
void Count(const char*, const RecoveryReport& report, void*) {
    if (report.result == RecoveryResult::kRecovered) ++g_recovered;
}
void Recover(const std::string& dir) { RecoverTraceDirectory(dir.c_str(), &Count, nullptr); }

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; of an even
// number it picks the upper middle one, such as the third of four.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    std::string scratchParent = fs::temp_directory_path().string();
    int repetitions = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--scratch=", 10) == 0) {
            scratchParent = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
            // atoi gives 0 for text that is no number; raising it to 1 keeps Median from getting
            // an empty vector.
            repetitions = std::max(1, std::atoi(argv[i] + 14));
        } else {
            std::fprintf(stderr, "usage: %s [--scratch=DIR] [--repetitions=N]\n", argv[0]);
            return 2;
        }
    }
    const std::string dir = (fs::absolute(scratchParent) / ("zururedu-recovery-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    // Each temporary stream closes at the end of its statement, so the loop holds one descriptor
    // at a time.
    for (int i = 0; i < kPlainFiles; ++i) std::ofstream(dir + "/20240703_090501.042_host_" + std::to_string(i) + "_COMM.TRC") << kLine;

    std::vector<double> scans, recoveries;
    for (int r = 0; r < repetitions; ++r) {
        scans.push_back(SecondsOf(&Recover, dir));
        // Forking and filling the buffers stays outside the timed call.
        for (int i = 0; i < kDeadProcesses; ++i) LeaveDeadBuffer(dir, i);
        g_recovered = 0;
        recoveries.push_back(SecondsOf(&Recover, dir));
        if (g_recovered != kDeadProcesses) std::fprintf(stderr, "recovered %d of %d\n", g_recovered, kDeadProcesses);
        // Brings the directory back to the plain files, so the next round's scan covers the same
        // number of traces.
        for (int i = 0; i < kDeadProcesses; ++i) fs::remove(dir + "/dead_" + std::to_string(i) + "_COMM.TRC");
    }
    std::printf("set-up recovery in %s (median of %d)\n", dir.c_str(), repetitions);
    std::printf("  %d trace files, no buffer file:            %8.3f ms\n", kPlainFiles, Median(scans) * 1e3);
    // The figure for each buffer divides the whole time, scan included: 10 ms over 50 buffers
    // prints as 0.200 ms.
    std::printf("  %d trace files and %d buffer files to recover: %8.3f ms (%.3f ms each)\n", kPlainFiles, kDeadProcesses,
                Median(recoveries) * 1e3, Median(recoveries) * 1e3 / kDeadProcesses);
    fs::remove_all(dir);
    return 0;
}
