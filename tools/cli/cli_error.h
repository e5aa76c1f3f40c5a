// Errors a command reports: a message for standard error and the exit status.
#ifndef ZURUREDU_CLI_ERROR_H
#define ZURUREDU_CLI_ERROR_H

#include <cstring>
#include <stdexcept>
#include <string>

constexpr int kExitFailure = 1;  // the command could not do its work
constexpr int kExitUsage = 2;    // the command line is wrong

// Thrown by a command; main prints "zururedu <command>: <message>".
class CliError : public std::runtime_error {
public:
    CliError(int exitStatus, const std::string& message)
        : std::runtime_error(message), exitStatus_(exitStatus) {}
    int exitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

inline CliError UsageError(const std::string& message) { return CliError(kExitUsage, message); }
inline CliError Failure(const std::string& message) { return CliError(kExitFailure, message); }

// ": <the C library's text for `error`>", or "" for no error.
inline std::string SystemReason(int error) { return error ? std::string(": ") + std::strerror(error) : ""; }

#endif  // ZURUREDU_CLI_ERROR_H
