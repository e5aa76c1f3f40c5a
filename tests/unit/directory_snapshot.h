// What a directory holds, entry by entry, to see what a command changed.
#ifndef ZURUREDU_TEST_DIRECTORY_SNAPSHOT_H
#define ZURUREDU_TEST_DIRECTORY_SNAPSHOT_H

#include <map>
#include <string>
#include <vector>

// Every entry of a directory by name: a file's bytes, or "<directory>".
using Entries = std::map<std::string, std::string>;
Entries Snapshot(const std::string& directory);

// The names whose entries differ between two snapshots, or that only one has.
std::vector<std::string> Changed(const Entries& before, const Entries& after);

#endif  // ZURUREDU_TEST_DIRECTORY_SNAPSHOT_H
