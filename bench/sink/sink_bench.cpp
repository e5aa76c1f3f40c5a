// The trace file's sink alone (trace/line_blocks.h), driven through
// lineblocks::Start, Append and Stop: no settings, no formatting, no clock.
//   cpu    85-byte lines from 1 to 256 threads, pinned to 2 cores and on all
//          cores, into a file and into an output whose every write takes
//          1 ms; lines per second (wall) and CPU seconds (user + system of the
//          whole process) per million lines.
//   dumps  a fixed number of dumps from up to 20,000 threads into an output
//          that keeps only a count, whose first write takes 100 ms; the wall
//          time of all of them.
//   zururedu_sink_bench cpu|dumps [--repetitions=N] [--threads=A,B,...]
//       cpu:   [--scratch=DIR] [--lines=N] [--slow-lines=N] [--pin=CPU,CPU] [--memory=heap|file]
//              (file: the region in a buffer file's mapping beside the output, as the library runs it)
//       dumps: [--dumps=N] [--sizes=A,B,...] [--slow-ms=N] [--stack-kib=N] [--limit-s=N]
// Linux only; linked with the library's internals (zururedu_core).
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qd_platform.h"
#include "survival/buffer_file.h"
#include "trace/line_blocks.h"

namespace {
// A trace line as the library writes it: header, module, message, 85 bytes.
constexpr char kLine[] = "2024/07/03 09:05:01.042 [004242,004243]NETWORK        - sent 512 bytes to db01, 2 ms\n";
constexpr size_t kLineLength = sizeof kLine - 1;
static_assert(kLineLength == 85, "the line of the measurements is 85 bytes");
constexpr unsigned kSlowWriteMs = 1;  // every write of the slow output
constexpr size_t kLineStackBytes = 256 * 1024;
constexpr double kNoLimitSeconds = 1e6;
constexpr unsigned kStopCopyMs = 500;
constexpr unsigned kStopWriteMs = 5000;

// ---------------------------------------------------------------- the output

// kFile: a file in the scratch directory. kSlowEach: every write sleeps
// kSlowWriteMs, then the bytes are counted and dropped. kSlowFirst: the first
// write sleeps g_firstWriteMs, every write is counted and dropped.
enum class OutputKind { kFile, kSlowEach, kSlowFirst };

OutputKind g_kind = OutputKind::kFile;
int g_fd = -1;
unsigned g_firstWriteMs = 0;
// Written under the sink's output lock only; atomic so that the reads after a run need no reasoning.
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_writes{0};

void SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool OutputWrite(const char* bytes, size_t count) {
    const uint64_t index = g_writes.fetch_add(1, std::memory_order_relaxed);
    if (g_kind == OutputKind::kSlowEach) SleepMs(kSlowWriteMs);
    if (g_kind == OutputKind::kSlowFirst && index == 0) SleepMs(g_firstWriteMs);
    if (g_kind == OutputKind::kFile) {
        for (size_t done = 0; done < count;) {
            const ssize_t n = ::write(g_fd, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
            g_bytes.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        }
        return true;
    }
    g_bytes.fetch_add(count, std::memory_order_relaxed);
    return true;
}

uint64_t OutputSize() { return g_bytes.load(std::memory_order_relaxed); }

bool OutputCut(uint64_t size) {
    if (g_kind == OutputKind::kFile &&
        (::ftruncate(g_fd, static_cast<off_t>(size)) != 0 || ::lseek(g_fd, static_cast<off_t>(size), SEEK_SET) < 0)) {
        return false;
    }
    g_bytes.store(size, std::memory_order_relaxed);
    return true;
}

void OutputClose() {
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
}

// The sink's interface of this tree. Built with ZURUREDU_SINK_BENCH_CHUNK_API
// the program drives the chunk sink before it (commit 92d4e85), whose write
// tells only whether the output goes on, whose cut returns nothing and whose
// Stop takes one wait.
#ifdef ZURUREDU_SINK_BENCH_CHUNK_API
bool SinkWrite(const char* bytes, size_t count) { return OutputWrite(bytes, count); }
void SinkCut(uint64_t size) { OutputCut(size); }
bool StopSink() { return lineblocks::Stop(kStopCopyMs, false); }
constexpr size_t kLargestBufferedPiece = kMaxChunkedPiece;
#else
WriteOutcome SinkWrite(const char* bytes, size_t count) {
    return OutputWrite(bytes, count) ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}
bool SinkCut(uint64_t size) { return OutputCut(size); }
bool StopSink() { return lineblocks::Stop(StopBudget{kStopCopyMs, kStopWriteMs, false}); }
constexpr size_t kLargestBufferedPiece = kMaxBufferedPiece;

// --memory=file: the region in a buffer file beside the output file.
bool g_fileMemory = false;
QDHeldFile g_held = {QD_NO_FILE, 0, nullptr, 0};
std::string g_heldPath;
void ReleaseHeld() { QDHeldFileClose(&g_held, g_heldPath.c_str()); }
void ForgetHeld() { QDHeldFileForgetInForkChild(&g_held); }

SinkMemory RunMemory(const std::string& file) {
    g_heldPath = file + kBufferFileSuffix;
    if (!g_fileMemory || QDHeldFileCreate(g_heldPath.c_str(), kBufferFileSize, &g_held) != QD_OK) return SinkMemory{};
    return SinkMemory{RegionOfBufferFile(g_held.view), &ReleaseHeld, &ForgetHeld};
}
#endif

// Opens the output of a run (the file truncated) and starts the sink on it.
bool StartSink(OutputKind kind, const std::string& file) {
    g_kind = kind;
    g_bytes.store(0, std::memory_order_relaxed);
    g_writes.store(0, std::memory_order_relaxed);
    if (kind == OutputKind::kFile) {
        g_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (g_fd < 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), std::strerror(errno));
            return false;
        }
    }
#ifdef ZURUREDU_SINK_BENCH_CHUNK_API
    return lineblocks::Start(BlockOutput{SinkWrite, OutputSize, SinkCut, OutputClose});
#else
    return lineblocks::Start(BlockOutput{SinkWrite, OutputSize, SinkCut, OutputClose}, RunMemory(file));
#endif
}

// --------------------------------------------------------------- the threads

// Holds the writers until every one of them has started, so that a run's
// time and CPU time leave their creation out.
// Arrivals wake only the main thread, so that 20,000 of them cost no storm.
class StartGate {
public:
    void arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        arrivedChanged_.notify_one();
        opened_.wait(lock, [this] { return open_; });
    }
    void waitForArrivals(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrivedChanged_.wait(lock, [&] { return arrived_ >= count; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrivedChanged_;  // only the main thread waits on it
    std::condition_variable opened_;
    size_t arrived_ = 0;
    bool open_ = false;
};

// Counts the writers that are done, so that a run can be cut short at its
// time limit: the writers then stop before their next piece.
class FinishLine {
public:
    void finished() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        changed_.notify_one();  // only the main thread waits
    }
    // False when `limit` passed first.
    bool waitForAll(size_t count, std::chrono::steady_clock::time_point limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_until(lock, limit, [&] { return finished_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t finished_ = 0;
};

struct Writer {
    StartGate* gate;
    FinishLine* finish;
    const char* text;
    size_t length;
    uint64_t pieces;
};

// One writer's count of appended pieces, on a cache line of its own.
struct alignas(64) Progress {
    const Writer* writer;
    std::atomic<uint64_t> appended{0};
};

std::atomic<bool> g_stopWriting{false};

void* RunWriter(void* argument) {
    Progress& progress = *static_cast<Progress*>(argument);
    const Writer& writer = *progress.writer;
    writer.gate->arrive();
    for (uint64_t i = 0; i < writer.pieces && !g_stopWriting.load(std::memory_order_relaxed); ++i) {
        lineblocks::Append(writer.text, writer.length);
        progress.appended.store(i + 1, std::memory_order_relaxed);
    }
    writer.finish->finished();
    return nullptr;
}

uint64_t Appended(const std::vector<Progress>& progress, size_t threads) {
    uint64_t sum = 0;
    for (size_t i = 0; i < threads; ++i) sum += progress[i].appended.load(std::memory_order_relaxed);
    return sum;
}

double CpuSeconds(long* switches) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    *switches = usage.ru_nvcsw + usage.ru_nivcsw;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct RunResult {
    bool ran = false;             // every thread was created and every appended piece reached the output
    bool cutShort = false;        // the time limit passed: the writers stopped before their next piece
    uint64_t pieces = 0;          // appended in all
    uint64_t piecesAtLimit = 0;   // appended when the limit passed
    size_t threadsMade = 0;       // when not every thread could be created
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double switches = 0;          // context switches of the process, voluntary and not
};

// `threads` threads append `piecesEach` copies of `text` each, from one
// opening of the gate to the last one's end, or until `limitSeconds` have
// passed; the sink is stopped after the clock and the CPU time are read.
// Threads get stacks of `stackBytes`. When the writers have not all finished
// their last piece `limitSeconds` after the limit, the program ends: they are
// still inside the sink, which cannot be stopped under them.
RunResult RunWriters(size_t threads, uint64_t piecesEach, const char* text, size_t length, OutputKind kind,
                     const std::string& file, size_t stackBytes, double limitSeconds) {
    RunResult result;
    if (!StartSink(kind, file)) {
        std::fprintf(stderr, "the sink did not start\n");
        return result;
    }
    StartGate gate;
    FinishLine finish;
    g_stopWriting.store(false);
    const Writer writer{&gate, &finish, text, length, piecesEach};
    std::vector<Progress> progress(threads);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    std::vector<pthread_t> made;
    made.reserve(threads);
    int failure = 0;
    for (size_t i = 0; i < threads; ++i) {
        pthread_t thread;
        progress[i].writer = &writer;
        failure = pthread_create(&thread, &attributes, RunWriter, &progress[i]);
        if (failure != 0) break;
        made.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    gate.waitForArrivals(made.size());

    long switchesBefore = 0;
    long switchesAfter = 0;
    const double cpuBefore = CpuSeconds(&switchesBefore);
    const auto begun = std::chrono::steady_clock::now();
    gate.open();
    const auto limit = begun + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(limitSeconds));
    result.cutShort = !finish.waitForAll(made.size(), limit);
    if (result.cutShort) {
        g_stopWriting.store(true);
        result.piecesAtLimit = Appended(progress, made.size());
        if (!finish.waitForAll(made.size(), limit + (limit - begun))) {
            std::printf("abandoned: %llu pieces appended at the limit of %.0f s, %llu %.0f s later; some writers "
                        "are still inside the sink, so the program ends here\n",
                        static_cast<unsigned long long>(result.piecesAtLimit), limitSeconds,
                        static_cast<unsigned long long>(Appended(progress, made.size())), limitSeconds);
            std::fflush(stdout);
            std::_Exit(3);
        }
    }
    for (pthread_t thread : made) pthread_join(thread, nullptr);
    const auto ended = std::chrono::steady_clock::now();
    const double cpuAfter = CpuSeconds(&switchesAfter);
    const bool closed = StopSink();

    result.threadsMade = made.size();
    if (failure != 0) {
        std::fprintf(stderr, "thread %zu of %zu could not be created: %s\n", made.size() + 1, threads,
                     std::strerror(failure));
        return result;
    }
    result.pieces = Appended(progress, made.size());
    const uint64_t expected = result.pieces * length;
    if (!closed || g_bytes.load() != expected) {
        std::fprintf(stderr, "the output got %llu bytes of %llu (stop %s)\n",
                     static_cast<unsigned long long>(g_bytes.load()), static_cast<unsigned long long>(expected),
                     closed ? "closed it" : "did not close it");
        return result;
    }
    result.ran = true;
    result.wallSeconds = std::chrono::duration<double>(ended - begun).count();
    result.cpuSeconds = cpuAfter - cpuBefore;
    result.switches = static_cast<double>(switchesAfter - switchesBefore);
    return result;
}

double MedianOf(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ----------------------------------------------------------------- options

struct Options {
    std::string mode;
    std::string scratchParent = std::filesystem::temp_directory_path().string();
    int repetitions = 3;
    std::vector<size_t> threads;
    uint64_t lines = 2000000;      // cpu, the file output: lines per run over all threads
    uint64_t slowLines = 300000;   // cpu, the slow output
    std::vector<int> pin;          // cpu: the two cores; the first two the process may use when empty
    uint64_t dumps = 60000;        // dumps: per run over all threads
    double limitSeconds = 120;     // dumps: a run is cut short after this
    std::vector<size_t> sizes = {2048, 16640};
    unsigned slowMs = 100;
    size_t stackKib = 64;
    std::string memory = "heap";  // cpu: heap or file
};

std::vector<size_t> ParseList(const char* text) {
    std::vector<size_t> values;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        values.push_back(std::strtoull(at, &end, 10));
        if (end == at) break;
        at = *end == ',' ? end + 1 : end;
    }
    return values;
}

bool Parse(int argc, char** argv, Options& options) {
    if (argc < 2) return false;
    options.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) != 0 || eq == std::string::npos) return false;
        const std::string name = arg.substr(2, eq - 2);
        const char* value = argv[i] + eq + 1;
        if (name == "scratch") {
            options.scratchParent = value;
        } else if (name == "repetitions") {
            options.repetitions = std::max(1, std::atoi(value));
        } else if (name == "threads") {
            options.threads = ParseList(value);
        } else if (name == "lines") {
            options.lines = std::strtoull(value, nullptr, 10);
        } else if (name == "slow-lines") {
            options.slowLines = std::strtoull(value, nullptr, 10);
        } else if (name == "pin") {
            for (size_t cpu : ParseList(value)) options.pin.push_back(static_cast<int>(cpu));
        } else if (name == "dumps") {
            options.dumps = std::strtoull(value, nullptr, 10);
        } else if (name == "sizes") {
            options.sizes = ParseList(value);
        } else if (name == "slow-ms") {
            options.slowMs = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (name == "limit-s") {
            options.limitSeconds = std::strtod(value, nullptr);
        } else if (name == "stack-kib") {
            options.stackKib = std::strtoull(value, nullptr, 10);
        } else if (name == "memory") {
            options.memory = value;
        } else {
            return false;
        }
    }
    if (options.threads.empty()) {
        options.threads = options.mode == "dumps" ? std::vector<size_t>{16, 1000, 5000, 20000}
                                                  : std::vector<size_t>{1, 2, 16, 64, 256};
    }
#ifndef ZURUREDU_SINK_BENCH_CHUNK_API
    g_fileMemory = options.memory == "file";
#endif
    return (options.mode == "cpu" || options.mode == "dumps") && (options.memory == "heap" || options.memory == "file");
}

// ---------------------------------------------------------------- cpu mode

struct Placement {
    const char* name;
    bool pinned;
};

// Pins the calling thread, and so every thread it starts from now on (none
// runs beside it), to `cpus`; the whole process's set when empty.
bool Pin(const cpu_set_t& cpus) { return sched_setaffinity(0, sizeof cpus, &cpus) == 0; }

int RunCpu(const Options& options, const std::string& scratch) {
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    std::vector<int> pin = options.pin;
    for (int cpu = 0; pin.size() < 2 && cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) pin.push_back(cpu);
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu : pin) CPU_SET(cpu, &two);
    std::printf("cores: %d in the process's set; pinned runs on cores %d and %d\n", CPU_COUNT(&all), pin[0],
                pin.size() > 1 ? pin[1] : pin[0]);
    std::printf("line: %zu bytes; file output: %llu lines a run in %s; slow output (every write %u ms, then "
                "dropped): %llu lines a run; %d runs each, the median\n\n",
                kLineLength, static_cast<unsigned long long>(options.lines), scratch.c_str(), kSlowWriteMs,
                static_cast<unsigned long long>(options.slowLines), options.repetitions);

    // One run first, untimed: the heap, the file's pages and the code are warm for the first timed run.
    RunWriters(1, options.lines, kLine, kLineLength, OutputKind::kFile, scratch + "/lines.trc", kLineStackBytes,
               kNoLimitSeconds);
    std::filesystem::remove(scratch + "/lines.trc");

    const Placement placements[] = {{"2 cores", true}, {"all cores", false}};
    const OutputKind kinds[] = {OutputKind::kFile, OutputKind::kSlowEach};
    bool allRan = true;
    for (OutputKind kind : kinds) {
        const bool slow = kind == OutputKind::kSlowEach;
        const uint64_t lines = slow ? options.slowLines : options.lines;
        std::printf("%s output\n", slow ? "slow (1 ms a write)" : "file");
        std::printf("%-10s %8s %12s %16s %14s %16s\n", "placement", "threads", "M lines/s", "CPU s / M lines",
                    "x one thread", "switches / 1k");
        for (const Placement& placement : placements) {
            double oneThreadCpu = -1;
            for (size_t threads : options.threads) {
                const uint64_t each = lines / threads;
                std::vector<double> rates, cpus, switches;
                for (int r = 0; r < options.repetitions; ++r) {
                    if (!Pin(placement.pinned ? two : all)) {
                        std::fprintf(stderr, "sched_setaffinity: %s\n", std::strerror(errno));
                        return 1;
                    }
                    const RunResult run = RunWriters(threads, each, kLine, kLineLength, kind, scratch + "/lines.trc",
                                                     kLineStackBytes, kNoLimitSeconds);
                    Pin(all);
                    std::filesystem::remove(scratch + "/lines.trc");
                    if (!run.ran) {
                        allRan = false;
                        continue;
                    }
                    const double total = static_cast<double>(each * threads);
                    rates.push_back(total / run.wallSeconds);
                    cpus.push_back(run.cpuSeconds / total * 1e6);
                    switches.push_back(run.switches / total * 1e3);
                }
                const double rate = MedianOf(rates);
                const double cpu = MedianOf(cpus);
                if (threads == 1) oneThreadCpu = cpu;
                std::printf("%-10s %8zu %12.3f %16.3f", placement.name, threads, rate / 1e6, cpu);
                if (oneThreadCpu > 0) {
                    std::printf(" %13.2fx", cpu / oneThreadCpu);
                } else {
                    std::printf(" %14s", "");
                }
                std::printf(" %16.2f\n", MedianOf(switches));
                if (placement.pinned && threads == 64 && oneThreadCpu > 0) {
                    std::printf("%-10s %8s CPU time per line, 64 threads on 2 cores <= 2 x one thread: %.2fx %s\n", "",
                                "", cpu / oneThreadCpu, cpu <= 2 * oneThreadCpu ? "met" : "MISSED");
                }
            }
        }
        std::printf("\n");
    }
    return allRan ? 0 : 1;
}

// -------------------------------------------------------------- dumps mode

// `size` bytes of a dump's rows: an offset, 16 bytes in hex and a column of
// text per row of 77 bytes, the last byte a line end.
std::string DumpText(size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t row = 0; text.size() < size; ++row) {
        char line[80];
        int n = std::snprintf(line, sizeof line, "%08zx  ", row * 16);
        for (int i = 0; i < 16; ++i) {
            const unsigned byte = static_cast<unsigned>(row * 16 + static_cast<size_t>(i)) & 0xff;
            line[n++] = kHex[byte >> 4];
            line[n++] = kHex[byte & 15];
            line[n++] = ' ';
        }
        line[n++] = ' ';
        for (int i = 0; i < 16; ++i) line[n++] = '.';
        line[n++] = '\n';
        text.append(line, static_cast<size_t>(n));
    }
    text.resize(size);
    text.back() = '\n';
    return text;
}

int RunDumps(const Options& options) {
    g_firstWriteMs = options.slowMs;
    std::printf("dumps: %llu a run over all threads; the output counts the bytes and drops them, its first write "
                "sleeps %u ms; %zu KiB stacks; %d runs each, the median; a run is cut short after %.0f s\n",
                static_cast<unsigned long long>(options.dumps), options.slowMs, options.stackKib,
                options.repetitions, options.limitSeconds);
    std::printf("pieces larger than %zu bytes are written by themselves\n\n", kLargestBufferedPiece);
    std::printf("%-8s %8s %8s %12s %10s %14s   %s\n", "bytes", "threads", "each", "seconds", "CPU s", "switches",
                "every run, s");
    bool allRan = true;
    for (size_t size : options.sizes) {
        const std::string text = DumpText(size);
        for (size_t threads : options.threads) {
            const uint64_t each = std::max<uint64_t>(1, options.dumps / threads);
            std::vector<double> walls, cpus, switches;
            for (int r = 0; r < options.repetitions; ++r) {
                const RunResult run = RunWriters(threads, each, text.data(), text.size(), OutputKind::kSlowFirst, "",
                                                 options.stackKib * 1024, options.limitSeconds);
                if (!run.ran) {
                    std::printf("%-8zu %8zu   did not run: %zu threads created\n", size, threads, run.threadsMade);
                    allRan = false;
                    break;
                }
                if (run.cutShort) {
                    // Not repeated: the time is the limit's. The rate until then gives an estimate.
                    const double all = static_cast<double>(each * threads);
                    std::printf("%-8zu %8zu %8llu   cut short: %llu of %.0f dumps at the limit of %.0f s, %llu when "
                                "the last writer finished, at %.1f s (CPU %.1f s, %.0f switches)\n",
                                size, threads, static_cast<unsigned long long>(each),
                                static_cast<unsigned long long>(run.piecesAtLimit), all, options.limitSeconds,
                                static_cast<unsigned long long>(run.pieces), run.wallSeconds, run.cpuSeconds,
                                run.switches);
                    break;
                }
                walls.push_back(run.wallSeconds);
                cpus.push_back(run.cpuSeconds);
                switches.push_back(run.switches);
            }
            if (walls.size() != static_cast<size_t>(options.repetitions)) continue;
            std::printf("%-8zu %8zu %8llu %12.3f %10.2f %14.0f  ", size, threads, static_cast<unsigned long long>(each),
                        MedianOf(walls), MedianOf(cpus), MedianOf(switches));
            for (double wall : walls) std::printf(" %.3f", wall);
            std::printf("\n");
        }
    }
    return allRan ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s cpu|dumps [--repetitions=N] [--threads=A,B,...]\n"
                     "  cpu:   [--scratch=DIR] [--lines=N] [--slow-lines=N] [--pin=CPU,CPU] [--memory=heap|file]\n"
                     "  dumps: [--dumps=N] [--sizes=A,B,...] [--slow-ms=N] [--stack-kib=N] [--limit-s=N]\n",
                     argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (options.mode == "dumps") return RunDumps(options);

    // A directory of the program's own in the parent, removed afterwards.
    std::string pattern = std::filesystem::absolute(options.scratchParent).string() + "/zururedu-sink-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a scratch directory in %s: %s\n", options.scratchParent.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const int status = RunCpu(options, pattern);
    std::filesystem::remove_all(pattern);
    return status;
}
