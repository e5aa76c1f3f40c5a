// A host program of the build that runs beside the test: started without
// waiting for it, then ended from outside at a moment the test picks
// (SIGKILL, TerminateProcess) or waited for.
#ifndef ZURUREDU_TEST_SURVIVAL_PROCESS_H
#define ZURUREDU_TEST_SURVIVAL_PROCESS_H

#include <cstdint>
#include <string>
#include <vector>

// The status Wait gives for a host that Kill ended: 128 + SIGKILL, as
// RunChild reports a death by a signal; on Windows the exit code Kill sets.
constexpr int kHostKilledStatus = 137;

class HostProcess {
public:
    // Starts `program` (a file name in TestBinDir(), without ".exe") with
    // `args` and the test's environment; its standard output goes nowhere
    // (such a host reports through files), its standard error to the test's.
    HostProcess(const std::string& program, const std::vector<std::string>& args);
    ~HostProcess();  // a host still running is killed and waited for
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool started() const { return started_; }
    // Whether it still runs; does not wait.
    bool Running();
    // Ends it at once, wherever its threads are.
    void Kill();
    // Waits for its end: its exit status (Linux: or 128 + the signal that
    // ended it).
    int Wait();

private:
    bool started_ = false;
    bool ended_ = false;
    int status_ = -1;
    intptr_t process_ = 0;  // the pid, or the process handle
};

// Whether a process holds the file at `path` the way a tracing process
// holds its buffer file (Linux: an exclusive flock; Windows: a handle that
// does not share deletion).
bool FileIsHeld(const std::string& path);

// The bytes of the file at `path`, read while a live process may hold it
// (on Windows sharing every access, as such a holder requires); empty when
// it cannot be read.
std::string ReadHeldFile(const std::string& path);

#endif  // ZURUREDU_TEST_SURVIVAL_PROCESS_H
