// survival_hold_host run beside a test: it traces known lines
// (survival_lines.h) into its trace file and runs on, holding its buffer
// file, until the test ends it or kills it.
#ifndef ZURUREDU_TEST_SURVIVAL_HOST_H
#define ZURUREDU_TEST_SURVIVAL_HOST_H

#include <cstddef>
#include <string>

#include "registry_sandbox.h"
#include "tests/unit/live_child.h"

constexpr int kDeadlineSeconds = 60;  // for a child to show what the test waits for

size_t LineEnds(const std::string& bytes);
bool EndsWith(const std::string& text, const std::string& end);
// "\r\n" as "\n": a host's output and standard error are text, and on Windows its lines end in CR LF.
std::string Text(const std::string& bytes);

// A registry and a trace directory of the case's own; hosts trace at info.
class TraceSandbox {
public:
    TraceSandbox();
    // With its final separator, as the setting holds it.
    std::string dir() const;
    std::string file(const std::string& name) const { return sandbox_.scratch().file(name); }

private:
    RegistrySandbox sandbox_;
};

// survival_hold_host, running after it traced its first `lines` lines.
class SurvivalHost {
public:
    explicit SurvivalHost(long lines);
    const std::string& tracePath() const { return tracePath_; }
    std::string bufferPath() const { return tracePath_ + ".buffer"; }
    long lines() const { return lines_; }

    // Traces `lines` more and waits until it has.
    void More(long lines);
    // Killed from outside: what it buffered stays in its buffer file.
    void Kill();
    // Its clean end, which writes everything and removes the buffer file.
    int End();

private:
    LiveChild child_;
    long lines_;
    size_t mores_ = 0;
    std::string tracePath_;
};

// A host that traced `lines` lines and was killed: its trace file.
std::string KilledHost(long lines);

#endif  // ZURUREDU_TEST_SURVIVAL_HOST_H
