// Process environment, the machine's name and scratch directories for tests.
#ifndef ZURUREDU_TEST_ENV_H
#define ZURUREDU_TEST_ENV_H

#include <string>

// Sets (or, with an empty value, removes) an environment variable of this process.
void SetTestEnv(const std::string& name, const std::string& value);

// A fresh, empty directory, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }  // without a trailing separator
    // `name` inside the directory, joined with the platform's separator.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// The machine's name straight from the system (gethostname on Linux,
// GetComputerNameW on Windows); empty when it cannot be had.
std::u16string SystemHostName();

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

#endif  // ZURUREDU_TEST_ENV_H
