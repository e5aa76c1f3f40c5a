/*
 * Gives each ScratchDir its own directory under the system's temporary one, removed with the
 * object, and reads and writes whole files as raw bytes.
 */
#include "test_env.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/qd_platform.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // The process id keeps test programs running side by side apart; the counter does so for
    // directories of one process even when the clock gives the same stamp twice.
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path p = fs::temp_directory_path() /
                 ("zururedu-test-" + std::to_string(QDProcessGetID()) + "-" +
                  std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(p);
    path_ = p.string();
}

ScratchDir::~ScratchDir() {
    // With an error code to fill, a file that cannot be removed does not make the destructor
    // throw.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const { return path_ + QD_PATH_SEPARATOR + name; }

// Read at its size in one piece: a stream that doubles its buffer fails for
// files of some hundred MB in a 32-bit test program.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "";
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    // Drops the tail when fewer bytes came than the size promised, as with a file that shrank
    // meanwhile.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
