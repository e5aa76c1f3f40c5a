// The trace directory a load settles on, found without writing anything:
// "Trace Directory" as read (a separator added when it lacks one), else
// <InstallData>/logs/, else none.
#ifndef ZURUREDU_TRACE_DIRECTORY_H
#define ZURUREDU_TRACE_DIRECTORY_H

#include <cstdint>

#include "settings/install_info.h"
#include "zururedu.h"

struct RegKeyRef;

// What became of the "Trace Directory" value.
enum class DirectoryValue {
    kMissing,                  // not found
    kUnreadable,               // another read failure; see readStatus
    kEmpty,                    // nothing after the leading blanks
    kTooLong,                  // longer than kMaxTraceDirectoryLength
    kTooLongWithoutSeparator,  // no room left for the final separator
    kUsed,                     // taken as it is
    kUsedSeparatorAdded,       // taken with a final separator added
};

// What became of the derivation from InstallData, when the value was not used.
enum class DerivedDirectory {
    kNotTried,        // the value was used
    kNoInstallData,   // no InstallData under any install kind
    kNotConvertible,  // InstallData has no narrow form
    kTooLong,         // <InstallData>/logs/ is longer than kMaxTraceDirectoryLength
    kUsed,            // <InstallData>/logs/
};

struct TraceDirectoryResolution {
    char path[sizeof(DConfigRecord::traceFile)];  // ends in the separator; "" when none
    DirectoryValue value;
    uint32_t readStatus;         // the read's status (0 when the value was read)
    DerivedDirectory derived;
    InstallValueOrigin origin;   // where InstallData was found, when derived from it

    // A load writes the path back as "Trace Directory" when it differs from the value.
    bool writtenBack() const {
        return value == DirectoryValue::kUsedSeparatorAdded || derived == DerivedDirectory::kUsed;
    }
};

void ResolveTraceDirectory(const RegKeyRef* key, TraceDirectoryResolution* out);

#endif  // ZURUREDU_TRACE_DIRECTORY_H
