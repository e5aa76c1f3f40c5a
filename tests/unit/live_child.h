// A program of the build run beside the test, for as long as the test
// needs it: its standard input written to and its standard output read as
// it arrives, byte for byte (a follower that never ends by itself, a host
// told through its input what to trace next).
#ifndef ZURUREDU_TEST_LIVE_CHILD_H
#define ZURUREDU_TEST_LIVE_CHILD_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The platform's part: a process with three pipes.
namespace live_child_os {
struct Process {
    intptr_t process = 0;  // the pid, or the process handle; 0: not started
    intptr_t input = -1;   // the write end of its standard input
    intptr_t output = -1;  // the read ends of its standard output and error
    intptr_t error = -1;
};
// Starts `program` (a file name in TestBinDir(), without ".exe") with `args`
// and the test's environment.
Process Start(const std::string& program, const std::vector<std::string>& args);
// Reads what is there, waiting for some; 0 at the end of the pipe.
size_t Read(intptr_t pipe, char* bytes, size_t count);
bool Write(intptr_t pipe, const std::string& bytes);
void Close(intptr_t pipe);
// Ends it at once (SIGKILL, TerminateProcess).
void Kill(intptr_t process);
// Asks it to end as Ctrl-C does (SIGINT, a Ctrl-Break to its process
// group); false when the system could not send it (no console to share).
bool Interrupt(intptr_t process);
// Waits for its end: its exit status, or 128 + the signal that ended it.
int Wait(intptr_t process);
}  // namespace live_child_os

class LiveChild {
public:
    LiveChild(const std::string& program, const std::vector<std::string>& args);
    ~LiveChild();  // a child still running is killed and waited for
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    bool started() const { return os_.process != 0; }
    // Writes `text` to its standard input; CloseInput ends that input.
    void Send(const std::string& text);
    void CloseInput();
    // Waits until `done` holds for its standard output so far, it closed
    // its output, or `seconds` passed; returns whether `done` holds.
    bool WaitForOutput(const std::function<bool(const std::string& out)>& done, int seconds);
    // Waits until it closed its output (it ended) or `seconds` passed;
    // returns whether it did.
    bool WaitForEnd(int seconds);
    // Its standard output and error so far.
    std::string out() const;
    std::string err() const;
    void Kill() { live_child_os::Kill(os_.process); }
    bool Interrupt() { return live_child_os::Interrupt(os_.process); }
    // Waits for its end and for the end of its output: its exit status.
    int Wait();

private:
    void Drain(intptr_t pipe, std::string* into);

    live_child_os::Process os_;
    mutable std::mutex mutex_;
    std::condition_variable grew_;
    std::string out_;
    std::string err_;
    int openOutputs_ = 0;
    std::thread outReader_;
    std::thread errReader_;
    bool waited_ = false;
    int status_ = -1;
};

#endif  // ZURUREDU_TEST_LIVE_CHILD_H
