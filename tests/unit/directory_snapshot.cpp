/*
 * Reads the direct entries of a directory into a map sorted by name and compares two such maps;
 * changes inside a subdirectory do not show, since it is recorded by a fixed marker.
 */
#include "directory_snapshot.h"

#include <algorithm>
#include <filesystem>

#include "test_env.h"

namespace fs = std::filesystem;

Entries Snapshot(const std::string& directory) {
    Entries entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        entries[entry.path().filename().string()] =
            entry.is_directory() ? "<directory>" : ReadWholeFile(entry.path().string());
    }
    return entries;
}

std::vector<std::string> Changed(const Entries& before, const Entries& after) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) {
        if (!after.count(name) || after.at(name) != bytes) names.push_back(name);
    }
    for (const auto& entry : after) {
        if (!before.count(entry.first)) names.push_back(entry.first);
    }
    // Each loop adds names in map order, but the second starts over after the first, so the joined
    // list needs sorting.
    std::sort(names.begin(), names.end());
    return names;
}
