/*
 * Runs a child process that traces a given number of lines, and steers it through its input and
 * output. The constructor waits for "ready" and takes the trace file's path from the output. More
 * sends a request and waits for its answer before it returns. Kill or End finishes the child, and
 * KilledHost goes from start to kill in one call.
 */
#include "tests/unit/survival_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "cli_tool.h"

size_t LineEnds(const std::string& bytes) { return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')); }

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first: with a shorter text the subtraction would wrap around.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Text(const std::string& bytes) { return std::regex_replace(bytes, std::regex("\r\n"), "\n"); }

TraceSandbox::TraceSandbox() {
    RegistrySandbox::SetSetting("Trace Level", "info");
    RegistrySandbox::SetSetting("Trace Directory", dir());
}

std::string TraceSandbox::dir() const { return sandbox_.scratch().path() + Separator(); }

SurvivalHost::SurvivalHost(long lines) : child_("survival_hold_host", {std::to_string(lines)}), lines_(lines) {
    EXPECT_TRUE(child_.WaitForOutput([](const std::string& out) { return EndsWith(Text(out), "ready\n"); },
                                     kDeadlineSeconds))
        << "the host did not start: " << child_.err();
    std::smatch m;
    const std::string out = child_.out();
    if (std::regex_search(out, m, std::regex("traceFile=([^\r\n]*)"))) tracePath_ = m[1].str();
}

void SurvivalHost::More(long lines) {
    child_.Send("more " + std::to_string(lines) + "\n");
    // An earlier "traced" still ends the output, so the line count tells the answers apart: two
    // lines from the start, one per request, thus three for the first More.
    const size_t said = ++mores_;
    EXPECT_TRUE(child_.WaitForOutput(
        [&](const std::string& out) { return LineEnds(out) == 2 + said && EndsWith(Text(out), "traced\n"); },
        kDeadlineSeconds));
    lines_ += lines;
}

void SurvivalHost::Kill() {
    child_.Kill();
    child_.Wait();
}

int SurvivalHost::End() {
    child_.CloseInput();
    return child_.Wait();
}

std::string KilledHost(long lines) {
    SurvivalHost host(lines);
    host.Kill();
    EXPECT_TRUE(std::filesystem::exists(host.bufferPath())) << host.bufferPath();
    return host.tracePath();
}
