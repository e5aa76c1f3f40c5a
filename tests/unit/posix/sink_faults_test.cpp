// The trace file's buffer in processes of their own that meet a fault: the
// process exits while a copy is stopped or a block's write is slow, a writer
// is cancelled inside its write, the disk fills up, a fork child traces.
// Each child reports through memory shared before the fork; the parent reads
// the files and checks every piece whose call returned: once, whole, in its
// thread's order.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "lifecycle/unload_budget.h"
#include "os_threads.h"
#include "platform/qd_platform.h"
#include "test_env.h"
#include "trace/dconfig.h"
#include "trace/line_blocks.h"
#include "trace/sink_checks.h"
#include "trace/trace_sink.h"

namespace {

constexpr int kMaxThreads = 32;
constexpr int kChildWaitSeconds = 20;              // a child's own waits for its threads
constexpr int kChildLimitSeconds = 60;             // the parent kills a child still running then

// What a child and its parent share: mapped before the fork.
struct Shared {
    std::atomic<int64_t> lastReturned[kMaxThreads];  // per thread: its last piece whose call returned; -1 none
    int64_t returnedAtUnload[kMaxThreads];           // the same, read as the unload began
    std::atomic<int> held;                           // a thread is held at its step
    std::atomic<int64_t> heldSequence;
    std::atomic<int> sealsLocked;  // seals that took the output lock
    std::atomic<int> sealsPacked;  // seals that packed their block
    std::atomic<int> inWrite;      // the chosen write has begun
    std::atomic<int> stopResult;   // -1: Stop has not returned; else whether nothing was left out
    std::atomic<int> closes;
    std::atomic<int> cancelled;      // the writer that was cancelled ended as cancelled
    std::atomic<int> startedAgain;   // a Start after the unload's Stop took pieces again
    std::atomic<int> forkChildEnd;   // the fork child's wait status
    std::atomic<int64_t> firstLineAfterFree;
    std::atomic<int64_t> linesPerThread;
    char failure[512];  // why the child gave up; empty if it did not
    char skip[512];     // why the child could not set up what the test needs
};

// Anonymous shared memory holding one Shared, gone with the object.
class SharedPage {
public:
    SharedPage() {
        void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) std::abort();
        shared_ = new (page) Shared();
        for (auto& last : shared_->lastReturned) last.store(-1);
        for (auto& last : shared_->returnedAtUnload) last = -1;
        shared_->stopResult.store(-1);
        shared_->heldSequence.store(-1);
        shared_->forkChildEnd.store(-1);
    }
    ~SharedPage() { munmap(shared_, sizeof(Shared)); }
    SharedPage(const SharedPage&) = delete;
    SharedPage& operator=(const SharedPage&) = delete;
    Shared* operator->() const { return shared_; }
    Shared* get() const { return shared_; }
    Shared& operator*() const { return *shared_; }

private:
    Shared* shared_;
};

// The child's view of the shared page, and the thread's part in the child.
Shared* g_shared = nullptr;
thread_local int t_thread = -1;  // -1: the child's main thread
thread_local int64_t t_sequence = -1;

// Ends the child with `why` for the parent to report.
[[noreturn]] void GiveUp(const std::string& why) {
    std::snprintf(g_shared->failure, sizeof g_shared->failure, "%s", why.c_str());
    _exit(1);
}

// Waits until `done` holds; false after `seconds`.
bool WaitUntil(const std::function<bool()>& done, int seconds = kChildWaitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct ChildEnd {
    bool forked = false;
    bool timedOut = false;
    int status = 0;  // the wait status
};

// Runs `body` in a forked child, which ends with status 0 when `body`
// returns; kills it once `seconds` have passed.
ChildEnd RunForked(Shared* shared, const std::function<void()>& body, int seconds = kChildLimitSeconds) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        g_shared = shared;
        // Whatever an earlier test left in the buffer belongs to this process's parent.
        lineblocks::ForgetInForkChild();
        body();
        _exit(0);
    }
    ChildEnd end;
    if (pid < 0) return end;
    end.forked = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &end.status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &end.status, 0);
            end.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return end;
}

void ExpectCleanEnd(const ChildEnd& end, const Shared& shared) {
    ASSERT_TRUE(end.forked) << "fork failed: " << std::strerror(errno);
    ASSERT_FALSE(end.timedOut) << "the child hung; killed after " << kChildLimitSeconds << " s";
    ASSERT_TRUE(WIFEXITED(end.status)) << "the child ended by signal " << WTERMSIG(end.status);
    ASSERT_EQ(WEXITSTATUS(end.status), 0) << "the child gave up: " << shared.failure;
}

// Piece `sequence` of `thread`: a first line naming both and the size, then
// filler lines of one letter, every line ending in '\n'. The sizes cycle
// through short lines, lines of a granule's multiple and not, pieces of
// several KiB and the largest piece the buffer holds; every 41st piece is
// too large to buffer.
size_t PieceSize(int thread, int64_t sequence) {
    static const size_t kSizes[] = {85, 400, 1024, 512, 1023, 3000, 85, 9000, 60, 200, 16384, 64, 700};
    if (sequence % 41 == 40) return kMaxBufferedPiece + 3616;
    return kSizes[static_cast<size_t>(sequence + thread) % (sizeof kSizes / sizeof kSizes[0])];
}

// How large a thread's pieces are, by thread and sequence.
using SizeRule = size_t (*)(int thread, int64_t sequence);

std::string Piece(int thread, int64_t sequence, SizeRule sizeOf = &PieceSize) {
    const size_t size = sizeOf(thread, sequence);
    std::string piece =
        "T" + std::to_string(thread) + " S" + std::to_string(sequence) + " L" + std::to_string(size) + "\n";
    while (piece.size() < size) {
        const size_t line = std::min<size_t>(size - piece.size(), 80);
        piece += std::string(line - 1, static_cast<char>('a' + piece.size() % 26)) + "\n";
    }
    return piece;
}

void TracePiece(int thread, int64_t sequence, SizeRule sizeOf = &PieceSize) {
    t_sequence = sequence;
    const std::string piece = Piece(thread, sequence, sizeOf);
    lineblocks::Append(piece.data(), piece.size());
    g_shared->lastReturned[thread].store(sequence, std::memory_order_release);
}

// What a file of pieces holds: for each thread of [first, first + count),
// how many of its pieces, and the first fault met.
struct PieceWalk {
    std::vector<int64_t> pieces;
    std::string failure;  // empty: every piece whole and the next of its thread
};

PieceWalk WalkPieces(const std::string& bytes, int first, int count, SizeRule sizeOf = &PieceSize) {
    PieceWalk walk;
    walk.pieces.assign(static_cast<size_t>(count), 0);
    for (size_t at = 0; at < bytes.size();) {
        int thread = -1;
        int64_t sequence = -1;
        if (std::sscanf(bytes.c_str() + at, "T%d S%" SCNd64, &thread, &sequence) != 2) {
            walk.failure = "no piece starts at byte " + std::to_string(at) + ": " + bytes.substr(at, 60);
            return walk;
        }
        if (thread < first || thread >= first + count) {
            walk.failure = "byte " + std::to_string(at) + ": a piece of thread " + std::to_string(thread) +
                           ", which did not trace into this file";
            return walk;
        }
        int64_t& found = walk.pieces[static_cast<size_t>(thread - first)];
        if (sequence != found) {
            walk.failure = "byte " + std::to_string(at) + ": thread " + std::to_string(thread) + " piece " +
                           std::to_string(sequence) + " where piece " + std::to_string(found) + " was due";
            return walk;
        }
        const std::string expected = Piece(thread, sequence, sizeOf);
        if (bytes.compare(at, expected.size(), expected) != 0) {
            walk.failure = "byte " + std::to_string(at) + ": thread " + std::to_string(thread) + " piece " +
                           std::to_string(sequence) + " is not whole: " +
                           bytes.substr(at, std::min<size_t>(expected.size(), 200));
            return walk;
        }
        ++found;
        at += expected.size();
    }
    return walk;
}

// The trace file's real output on `path`, as the library opens it.
void OpenTraceFile(const std::string& path) {
    QDFileHandle file = QD_NO_FILE;
    if (QDTraceFileOpen(path.c_str(), 0, &file) != QD_OK) GiveUp("cannot open " + path);
    std::snprintf(DConfig.traceFile, sizeof DConfig.traceFile, "%s", path.c_str());
    DConfig.toDebugger = 0;
    if (!TraceSinkOpenFile(path.c_str(), file, DConfig.pid)) GiveUp("the buffer did not start");
}

// An output on a file of its own, with a hook into its writes. The write
// runs under the buffer's output lock, so its state needs no lock.
int g_outputFile = -1;
void (*g_onWrite)() = nullptr;  // runs before each write

bool WriteAllOf(const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(g_outputFile, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

WriteOutcome HookedWrite(const char* bytes, size_t count) {
    if (g_onWrite) g_onWrite();
    return WriteAllOf(bytes, count) ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}
uint64_t HookedSize() {
    struct stat info;
    return fstat(g_outputFile, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}
bool HookedCut(uint64_t size) {
    const off_t at = static_cast<off_t>(size);
    return ftruncate(g_outputFile, at) == 0 && lseek(g_outputFile, at, SEEK_SET) >= 0;
}
void HookedClose() {
    close(g_outputFile);
    g_outputFile = -1;
    g_shared->closes.fetch_add(1);
}

void StartHookedOutput(const std::string& path) {
    g_outputFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (g_outputFile < 0) GiveUp("cannot open " + path);
    if (!lineblocks::Start(BlockOutput{&HookedWrite, &HookedSize, &HookedCut, &HookedClose})) {
        GiveUp("the buffer did not start");
    }
}

// What the library's unload does at exit(), registered before any thread
// traces: the calls returned by now are the ones that must be written.
void StopAsTheUnloadDoes() {
    for (int t = 0; t < kMaxThreads; ++t) {
        g_shared->returnedAtUnload[t] = g_shared->lastReturned[t].load(std::memory_order_acquire);
    }
    g_shared->stopResult.store(lineblocks::Stop(kUnloadBudget.sink) ? 1 : 0);
}

constexpr int kExitThreads = 16;

[[noreturn]] void TraceForever(int thread) {
    // Its pieces are alive when the process exits under it: no leak of theirs.
    IgnoreLeaksOfCallingThread();
    t_thread = thread;
    for (int64_t sequence = 0;; ++sequence) TracePiece(thread, sequence);
}

void StartTracingForever() {
    for (int t = 0; t < kExitThreads; ++t) std::thread(TraceForever, t).detach();
}

// Every piece whose call had returned when the unload began is in the file:
// each thread's pieces from 0 on, whole, unbroken.
void ExpectEveryReturnedPiece(const std::string& bytes, const Shared& shared, int threads = kExitThreads,
                              SizeRule sizeOf = &PieceSize) {
    const PieceWalk walk = WalkPieces(bytes, 0, threads, sizeOf);
    ASSERT_EQ(walk.failure, "");
    for (int t = 0; t < threads; ++t) {
        EXPECT_GE(walk.pieces[t], shared.returnedAtUnload[t] + 1)
            << "thread " << t << ": its piece " << walk.pieces[t] << " had returned before the unload";
    }
}

// exit() while a thread is stopped inside its copy -------------------------

constexpr int kHeldThread = 5;
constexpr int64_t kHeldFrom = 30;  // the held thread's first piece that goes through the step

struct HeldCopyCase {
    const char* what;
    SinkStep step;
    bool whileItsSealWaits;  // exit once the seal of the held piece's block waits for it
};
SinkStep g_heldStep = SinkStep::kCopied;

void HoldOneCopyForever(SinkStep step) {
    if (step == SinkStep::kSealLocked) g_shared->sealsLocked.fetch_add(1);
    if (step == SinkStep::kSealPacked) g_shared->sealsPacked.fetch_add(1);
    if (step != g_heldStep || t_thread != kHeldThread || t_sequence < kHeldFrom) return;
    g_shared->heldSequence.store(t_sequence);
    g_shared->held.store(1);
    for (;;) pause();
}

TEST(SinkFaults, ExitWhileAThreadIsStoppedInsideItsCopy) {
    const HeldCopyCase cases[] = {
        {"held after its copy, exit at once", SinkStep::kCopied, false},
        {"held after its copy, exit while its seal waits", SinkStep::kCopied, true},
        {"held before its copy, exit while its seal waits", SinkStep::kReserved, true},
    };
    for (const HeldCopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("trace.TRC");
        SharedPage shared;
        const ChildEnd end = RunForked(shared.get(), [&] {
            OpenTraceFile(path);
            g_heldStep = c.step;
            SetSinkStepHook(&HoldOneCopyForever);
            std::atexit(&StopAsTheUnloadDoes);
            StartTracingForever();
            if (!WaitUntil([] { return g_shared->held.load() != 0; })) GiveUp("the thread never reached its step");
            // Seals before the held piece's block packed before it was added: a
            // seal that locked and cannot pack is that block's.
            if (c.whileItsSealWaits &&
                !WaitUntil([] { return g_shared->sealsLocked.load() > g_shared->sealsPacked.load(); })) {
                GiveUp("the held piece's block was never sealed");
            }
            std::exit(0);
        });
        ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(end, *shared));
        EXPECT_EQ(shared->stopResult.load(), 0) << "Stop must say that it left the held piece out";
        EXPECT_EQ(shared->returnedAtUnload[kHeldThread], shared->heldSequence.load() - 1);
        ExpectEveryReturnedPiece(ReadWholeFile(path), *shared);
    }
}

// exit() while a block's write takes 2 s ----------------------------------

// The first write once every thread has had three calls return.
void SleepInAWriteOnceAllTrace() {
    static bool slept = false;
    if (slept) return;
    for (int t = 0; t < kExitThreads; ++t) {
        if (g_shared->lastReturned[t].load() < 2) return;
    }
    slept = true;
    g_shared->inWrite.store(1);
    timespec left = {2, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

TEST(SinkFaults, ExitWhileABlocksWriteTakesTwoSeconds) {
    ScratchDir dir;
    const std::string path = dir.file("trace.TRC");
    SharedPage shared;
    const ChildEnd end = RunForked(shared.get(), [&] {
        g_onWrite = &SleepInAWriteOnceAllTrace;
        StartHookedOutput(path);
        std::atexit(&StopAsTheUnloadDoes);
        StartTracingForever();
        if (!WaitUntil([] { return g_shared->inWrite.load() != 0; })) GiveUp("the slow write never began");
        std::exit(0);
    });
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(end, *shared));
    EXPECT_EQ(shared->stopResult.load(), 1) << "Stop must say that it wrote every piece";
    EXPECT_EQ(shared->closes.load(), 1);
    ExpectEveryReturnedPiece(ReadWholeFile(path), *shared);
}

// exit() while the next block's sealer waits for the output lock -----------

// One thread fills a block exactly with pieces of 256 granules and seals it
// with its next piece, which opens the next block; it is held inside that
// write. The other thread's 64-byte piece and fourteen of 4096 bytes leave
// that block 252 granules short, so its sixteenth piece crosses the end: it
// is the block's sealer, and waits for the output lock. It is parked in a
// signal handler there, the holder finishes, and the process exits. The
// sealer is let go 1.5 s into the unload, past the copy budget: the unload
// writes the sealer's block without it (docs/sink.md §10), every piece of
// it committed, so nothing counts as left out and the buffer may start again.
constexpr int kHolderThread = 0, kSealerThread = 1;
constexpr int64_t kHolderPieces = 17, kSealerPieces = 16;

size_t GranulePieceSize(int thread, int64_t sequence) { return thread == kSealerThread && sequence == 0 ? 64 : 4096; }

std::atomic<bool> g_holderHeld{false}, g_letHolderGo{false};
std::atomic<bool> g_parked{false}, g_unpark{false}, g_stopExchanged{false};
std::atomic<pid_t> g_sealerTid{0};

void HoldTheHolderInItsWrite(SinkStep step) {
    if (step == SinkStep::kStopExchanged) g_stopExchanged = true;
    if (step != SinkStep::kWriting || t_thread != kHolderThread || g_holderHeld.exchange(true)) return;
    while (!g_letHolderGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ParkInTheHandler(int) {
    g_parked = true;
    const timespec slice = {0, 1000000};
    while (!g_unpark) nanosleep(&slice, nullptr);
}

// The state letter of one of this process's threads in /proc ('S': asleep).
char ThreadState(pid_t tid) {
    char buffer[512] = {};
    const int fd = open(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return '?';
    const ssize_t length = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    const std::string stat(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    const size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// The unload, then a start of the buffer on a new output once the sealer's
// call is over.
void StopThenStartAgain() {
    StopAsTheUnloadDoes();
    if (!WaitUntil([] { return g_shared->lastReturned[kSealerThread].load() == kSealerPieces - 1; })) {
        GiveUp("the sealer's call never returned");
    }
    g_outputFile = open("/dev/null", O_WRONLY | O_CLOEXEC);
    g_shared->startedAgain.store(
        lineblocks::Start(BlockOutput{&HookedWrite, &HookedSize, &HookedCut, &HookedClose}) ? 1 : 0);
    lineblocks::Stop(kUnloadBudget.sink);
}

TEST(SinkFaults, ExitWhileTheNextBlocksSealerWaitsForTheLock) {
    ScratchDir dir;
    const std::string path = dir.file("trace.TRC");
    SharedPage shared;
    const ChildEnd end = RunForked(shared.get(), [&] {
        StartHookedOutput(path);
        SetSinkStepHook(&HoldTheHolderInItsWrite);
        struct sigaction park = {};
        park.sa_handler = &ParkInTheHandler;
        sigemptyset(&park.sa_mask);
        if (sigaction(SIGUSR1, &park, nullptr) != 0) GiveUp("no handler");
        std::atexit(&StopThenStartAgain);
        std::thread([] {
            t_thread = kHolderThread;
            for (int64_t sequence = 0; sequence < kHolderPieces; ++sequence) {
                TracePiece(kHolderThread, sequence, &GranulePieceSize);
            }
        }).detach();
        if (!WaitUntil([] { return g_holderHeld.load(); })) GiveUp("the holder never wrote");
        std::thread sealer([] {
            t_thread = kSealerThread;
            g_sealerTid = static_cast<pid_t>(syscall(SYS_gettid));
            for (int64_t sequence = 0; sequence < kSealerPieces; ++sequence) {
                TracePiece(kSealerThread, sequence, &GranulePieceSize);
            }
        });
        // Its last call is the one that crosses; asleep in it, it waits for the lock.
        if (!WaitUntil([] {
                return g_shared->lastReturned[kSealerThread].load() == kSealerPieces - 2 &&
                       ThreadState(g_sealerTid) == 'S';
            })) {
            GiveUp("the sealer never waited for the lock");
        }
        pthread_kill(sealer.native_handle(), SIGUSR1);
        sealer.detach();
        if (!WaitUntil([] { return g_parked.load(); })) GiveUp("the sealer was not parked");
        g_letHolderGo = true;
        if (!WaitUntil([] { return g_shared->lastReturned[kHolderThread].load() == kHolderPieces - 1; })) {
            GiveUp("the holder's write never ended");
        }
        std::thread([] {
            if (!WaitUntil([] { return g_stopExchanged.load(); })) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            g_unpark = true;
        }).detach();
        std::exit(0);
    });
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(end, *shared));
    EXPECT_EQ(shared->stopResult.load(), 1) << "Stop must say that it wrote every piece";
    EXPECT_EQ(shared->startedAgain.load(), 1) << "no copy was in flight: the buffer must start again";
    ExpectEveryReturnedPiece(ReadWholeFile(path), *shared, 2, &GranulePieceSize);
}

// A thread cancelled inside the write -------------------------------------

constexpr int kCancelledThread = 0, kOtherThread = 1;
constexpr int64_t kOtherPieces = 200;  // several blocks

struct CancelCase {
    const char* what;
    int64_t pieces;  // the cancelled thread's pieces before its Flush; it crosses a block's end first if many
    bool flush;
};
int g_gate[2] = {-1, -1};  // the cancelled thread's write goes on once a byte arrives

// The cancelled thread's first write: half of it, then a wait in poll (a
// cancellation point) until the test lets it go on, then the rest.
WriteOutcome HalfThenWaitForTheGate(const char* bytes, size_t count) {
    static bool waited = false;
    if (t_thread != kCancelledThread || waited) return HookedWrite(bytes, count);
    waited = true;
    if (!WriteAllOf(bytes, count / 2)) return WriteOutcome::kFailed;
    g_shared->inWrite.store(1);
    pollfd gate = {g_gate[0], POLLIN, 0};
    poll(&gate, 1, kChildWaitSeconds * 1000);
    return WriteAllOf(bytes + count / 2, count - count / 2) ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

void* TraceUntilCancelled(void* argument) {
    const CancelCase& c = *static_cast<const CancelCase*>(argument);
    t_thread = kCancelledThread;
    for (int64_t sequence = 0; sequence < c.pieces; ++sequence) {
        TracePiece(kCancelledThread, sequence);
        pthread_testcancel();
    }
    if (c.flush) lineblocks::Flush();
    pthread_testcancel();
    return nullptr;
}

TEST(SinkFaults, AThreadCancelledInsideItsWriteLeavesNoHangAndNoHalfBlock) {
    const CancelCase cases[] = {
        {"cancelled in its Flush's write", 10, true},
        {"cancelled in the write of the block it filled", 400, false},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("trace.TRC");
        SharedPage shared;
        const ChildEnd end = RunForked(shared.get(), [&] {
            if (pipe(g_gate) != 0) GiveUp("no pipe");
            g_outputFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (g_outputFile < 0 ||
                !lineblocks::Start(BlockOutput{&HalfThenWaitForTheGate, &HookedSize, &HookedCut, &HookedClose})) {
                GiveUp("the buffer did not start");
            }
            pthread_t cancelled;
            if (pthread_create(&cancelled, nullptr, &TraceUntilCancelled, const_cast<CancelCase*>(&c)) != 0) {
                GiveUp("no thread");
            }
            if (!WaitUntil([] { return g_shared->inWrite.load() != 0; })) GiveUp("the write never began");
            pthread_cancel(cancelled);
            // Another thread flushes while the cancelled one holds the output,
            // fills blocks, flushes and stops.
            std::atomic<bool> otherDone{false};
            std::thread other([&] {
                t_thread = kOtherThread;
                for (int64_t sequence = 0; sequence < kOtherPieces; ++sequence) {
                    TracePiece(kOtherThread, sequence);
                    if (sequence == 5) lineblocks::Flush();
                }
                lineblocks::Flush();
                g_shared->stopResult.store(lineblocks::Stop(kUnloadBudget.sink) ? 1 : 0);
                otherDone = true;
            });
            if (write(g_gate[1], "x", 1) != 1) GiveUp("the gate did not open");
            if (!WaitUntil([&] { return otherDone.load(); })) {
                GiveUp("another thread's Append, Flush or Stop hung after a writer was cancelled");
            }
            other.join();
            void* result = nullptr;
            timespec limit;
            clock_gettime(CLOCK_REALTIME, &limit);
            limit.tv_sec += kChildWaitSeconds;
            if (pthread_timedjoin_np(cancelled, &result, &limit) != 0) GiveUp("the cancelled thread never ended");
            g_shared->cancelled.store(result == PTHREAD_CANCELED ? 1 : 0);
        });
        ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(end, *shared));
        EXPECT_EQ(shared->cancelled.load(), 1) << "the cancellation must take effect once the write is over";
        EXPECT_EQ(shared->stopResult.load(), 1);
        EXPECT_EQ(shared->closes.load(), 1);
        const PieceWalk walk = WalkPieces(ReadWholeFile(path), 0, 2);
        ASSERT_EQ(walk.failure, "");
        EXPECT_GE(walk.pieces[kCancelledThread], shared->lastReturned[kCancelledThread].load() + 1);
        EXPECT_EQ(walk.pieces[kOtherThread], kOtherPieces);
    }
}

// A full disk on a small tmpfs ---------------------------------------------

constexpr int kDiskThreads = 4;
constexpr int64_t kLinesPerRound = 150;  // per thread: about 110 KB a round in all

// Line `index` of `thread`: lengths from about 20 to 320 bytes.
std::string DiskLine(int thread, int64_t index) {
    const size_t filler = static_cast<size_t>((index * 37 + thread * 11) % 300) + 10;
    return "T" + std::to_string(thread) + " N" + std::to_string(index) + " " +
           std::string(filler, static_cast<char>('a' + (index + thread) % 26)) + "\n";
}

// A round: every thread traces its next lines, they are joined, and the
// buffer is flushed. A round's lines are all before the next round's.
void TraceRound(int64_t round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kDiskThreads; ++t) {
        threads.emplace_back([t, round] {
            for (int64_t i = round * kLinesPerRound; i < (round + 1) * kLinesPerRound; ++i) {
                const std::string line = DiskLine(t, i);
                TraceSinkWrite(line.data(), line.size());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    TraceSinkFlush();
}

off_t FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Fills the file system of `path` to its last byte, then frees `bytes` of it.
void FillAllBut(const std::string& path, off_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) GiveUp("cannot create the filler");
    const std::string chunk(4096, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    if (errno != ENOSPC) GiveUp(std::string("the filler stopped short: ") + std::strerror(errno));
    if (ftruncate(fd, FileSize(path) - bytes) != 0) GiveUp("cannot shorten the filler");
    close(fd);
}

TEST(SinkFaults, AFullDiskLeavesOnlyWholeLinesInOrder) {
    ScratchDir mounted, out;
    const std::string copy = out.file("trace.copy");
    SharedPage shared;
    const ChildEnd end = RunForked(shared.get(), [&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mounted.path().c_str(), "tmpfs", 0, "size=512k") != 0) {
            std::snprintf(g_shared->skip, sizeof g_shared->skip, "cannot mount a small tmpfs here: %s",
                          std::strerror(errno));
            return;
        }
        const std::string path = mounted.file("trace.TRC"), filler = mounted.file("filler");
        OpenTraceFile(path);
        FillAllBut(filler, 40000);  // less than a block
        int64_t round = 0, traced = 0;
        for (;; ++round) {
            if (round == 20) GiveUp("every write went through on a full disk");
            TraceRound(round);
            for (int t = 0; t < kDiskThreads; ++t) {
                for (int64_t i = round * kLinesPerRound; i < (round + 1) * kLinesPerRound; ++i) {
                    traced += static_cast<int64_t>(DiskLine(t, i).size());
                }
            }
            if (FileSize(path) < traced) break;
        }
        for (const int64_t last = round + 2; round < last;) TraceRound(++round);  // two more on the full disk
        if (unlink(filler.c_str()) != 0) GiveUp("cannot remove the filler");
        g_shared->firstLineAfterFree.store((round + 1) * kLinesPerRound);
        for (const int64_t last = round + 2; round < last;) TraceRound(++round);
        TraceSinkClose(kUnloadBudget.sink);
        g_shared->linesPerThread.store((round + 1) * kLinesPerRound);
        WriteWholeFile(copy, ReadWholeFile(path));
    });
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(end, *shared));
    if (shared->skip[0] != 0) GTEST_SKIP() << shared->skip;

    const std::string bytes = ReadWholeFile(copy);
    const int64_t lines = shared->linesPerThread.load(), afterFree = shared->firstLineAfterFree.load();
    ASSERT_GT(lines, afterFree);
    std::vector<std::vector<bool>> found(kDiskThreads, std::vector<bool>(static_cast<size_t>(lines), false));
    std::vector<int64_t> previous(kDiskThreads, -1);
    int64_t round = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the file ends inside a line: " << bytes.substr(at);
        const std::string line = bytes.substr(at, end + 1 - at);
        int thread = -1;
        int64_t index = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "T%d N%" SCNd64, &thread, &index), 2) << "byte " << at << ": " << line;
        ASSERT_TRUE(thread >= 0 && thread < kDiskThreads && index >= 0 && index < lines)
            << "byte " << at << ": " << line;
        ASSERT_EQ(line, DiskLine(thread, index)) << "byte " << at << ": a line glued to a part of another";
        ASSERT_GT(index, previous[thread]) << "byte " << at << ": thread " << thread << " out of order or twice";
        ASSERT_GE(index / kLinesPerRound, round) << "byte " << at << ": a line before one of an earlier round";
        round = index / kLinesPerRound;
        previous[thread] = index;
        found[thread][static_cast<size_t>(index)] = true;
        at = end + 1;
    }
    int64_t keptWhileFull = 0;
    for (int t = 0; t < kDiskThreads; ++t) {
        const auto beforeFree = found[t].begin() + afterFree;
        keptWhileFull += std::count(found[t].begin(), beforeFree, true);
        EXPECT_LT(std::count(found[t].begin(), beforeFree, true), afterFree)
            << "thread " << t << ": no line was lost while the disk was full";
        EXPECT_EQ(std::find(beforeFree, found[t].end(), false) - found[t].begin(), lines)
            << "thread " << t << ": the first line traced after space was freed that is missing";
    }
    EXPECT_GT(keptWhileFull, 0) << "the write that filled the disk kept none of its whole lines";
}

// A fork child that traces -----------------------------------------------

constexpr int kParentThreads = 4, kChildFirstThread = 10, kChildThreads = 3;
constexpr int64_t kParentPieces = 300, kChildPieces = 200;

struct ForkCase {
    const char* what;
    SinkStep step;  // where one of the parent's threads is held at the fork
};
SinkStep g_forkStep = SinkStep::kCopied;
std::atomic<bool> g_holdTaken{false};
std::atomic<bool> g_letGo{false};

void HoldOneThreadAcrossTheFork(SinkStep step) {
    if (step != g_forkStep || t_thread < 0 || t_sequence < 10 || g_holdTaken.exchange(true)) return;
    g_shared->held.store(1);
    while (!g_letGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TraceTheirPieces(int first, int threads, int64_t pieces) {
    std::vector<std::thread> running;
    for (int t = first; t < first + threads; ++t) {
        running.emplace_back([t, pieces] {
            t_thread = t;
            for (int64_t sequence = 0; sequence < pieces; ++sequence) TracePiece(t, sequence);
        });
    }
    for (std::thread& thread : running) thread.join();
}

TEST(SinkFaults, AForkChildTracesIntoItsOwnFileOnly) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's runtime cannot start threads in the child of a threaded fork";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "this toolchain's address sanitizer allocator does not prepare for fork: a child that "
                    "allocates can block on its size-class lock";
#endif
    const ForkCase cases[] = {
        {"a copy in flight at the fork", SinkStep::kCopied},
        {"the output lock held inside a write at the fork", SinkStep::kWriting},
    };
    for (const ForkCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string parentFile = dir.file("parent.TRC"), childFile = dir.file("child.TRC");
        SharedPage shared;
        const ChildEnd end = RunForked(shared.get(), [&] {
            OpenTraceFile(parentFile);
            g_forkStep = c.step;
            SetSinkStepHook(&HoldOneThreadAcrossTheFork);
            std::thread parentThreads(TraceTheirPieces, 0, kParentThreads, kParentPieces);
            if (!WaitUntil([] { return g_shared->held.load() != 0; })) GiveUp("no thread reached its step");
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                // What the library's fork handler does, then a trace file of its own.
                SetSinkStepHook(nullptr);
                lineblocks::ForgetInForkChild();
                OpenTraceFile(childFile);
                TraceTheirPieces(kChildFirstThread, kChildThreads, kChildPieces);
                _exit(lineblocks::Stop(kUnloadBudget.sink) ? 0 : 2);
            }
            if (child < 0) GiveUp("fork failed");
            int status = 0;
            if (!WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
                kill(child, SIGKILL);
                GiveUp("the fork child hung");
            }
            g_shared->forkChildEnd.store(status);
            g_letGo = true;
            parentThreads.join();
            g_shared->stopResult.store(lineblocks::Stop(kUnloadBudget.sink) ? 1 : 0);
        });
        ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(end, *shared));
        const int childEnd = shared->forkChildEnd.load();
        EXPECT_TRUE(WIFEXITED(childEnd) && WEXITSTATUS(childEnd) == 0) << "the fork child's wait status " << childEnd;
        EXPECT_EQ(shared->stopResult.load(), 1);

        const PieceWalk parent = WalkPieces(ReadWholeFile(parentFile), 0, kParentThreads);
        EXPECT_EQ(parent.failure, "") << "the parent's file";
        EXPECT_EQ(parent.pieces, std::vector<int64_t>(kParentThreads, kParentPieces)) << "the parent's file";
        const PieceWalk child = WalkPieces(ReadWholeFile(childFile), kChildFirstThread, kChildThreads);
        EXPECT_EQ(child.failure, "") << "the child's file";
        EXPECT_EQ(child.pieces, std::vector<int64_t>(kChildThreads, kChildPieces)) << "the child's file";
    }
}

}  // namespace
