// The product event log's directory and file, found by the library's own
// lookup but read-only: the library itself records a derived directory in
// the registry and creates it; this never writes or creates anything.
#ifndef ZURUREDU_CLI_EVENT_LOG_LOCATION_H
#define ZURUREDU_CLI_EVENT_LOG_LOCATION_H

#include <string>

struct EventLogLocation {
    std::string directory;  // without a final separator
    std::string file;       // directory + separator + "vesk.log"
    std::string source;     // where the directory comes from
};

EventLogLocation FindEventLog();

#endif  // ZURUREDU_CLI_EVENT_LOG_LOCATION_H
