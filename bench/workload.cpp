/*
 * Supplies the bytes that dumps print and the paths of the scratch files. SetScratchDir has to run
 * before ScratchFile, which only joins the stored directory and a name.
 */
#include "workload.h"

#include <filesystem>

namespace {
std::string g_scratch;
}

const unsigned char* DumpBytes() {
    static const auto bytes = [] {
        struct Block {
            unsigned char data[kDumpLength];
        } block{};
        for (uint32_t i = 0; i < kDumpLength; ++i) block.data[i] = static_cast<unsigned char>(i);
        return block;
    }();
    return bytes.data;
}

void SetScratchDir(const std::string& scratch) {
    std::filesystem::create_directories(scratch);
    g_scratch = scratch;
}

std::string ScratchFile(const std::string& name) { return g_scratch + "/" + name; }

void EmptyFile(const std::string& path) {
    std::error_code ignored;
    // The overload with an error code does not throw when the file cannot be resized, for example
    // because it is missing.
    std::filesystem::resize_file(path, 0, ignored);
}
