// Runs a program of the build as a child process (spawned, never forked).
#ifndef ZURUREDU_TEST_CHILD_PROCESS_H
#define ZURUREDU_TEST_CHILD_PROCESS_H

#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    int exitCode = -1;      // exit status; -1 when the child could not be started
    std::string out;        // everything it wrote to standard output
    std::string err;        // everything it wrote to standard error
    bool timedOut = false;  // killed at the end of ChildOptions::timeoutSeconds
};

struct ChildOptions {
    // Extra environment entries (NAME, VALUE), set on top of the parent's.
    std::vector<std::pair<std::string, std::string>> env;
    // Give the child no console / controlling terminal (a daemon-like child).
    bool detached = false;
    // Nonzero: a child still running after this many seconds is killed
    // (exitCode then tells nothing; timedOut is set).
    int timeoutSeconds = 0;
    // The arguments are UTF-8 (on Windows instead of the ANSI code page),
    // so that they can hold any character.
    bool utf8Arguments = false;
};

// Directory of the running test program (where the host programs are too),
// with a trailing separator.
std::string TestBinDir();

// Runs `program` (a file name in TestBinDir(), without ".exe") with `args`,
// waits for it and collects its output.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options = {});
// The same for the program file at `path` (a system program, say).
ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                       const ChildOptions& options = {});

#endif  // ZURUREDU_TEST_CHILD_PROCESS_H
