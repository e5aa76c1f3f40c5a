#include "survival/trace_file_name.h"

#include "survival/buffer_file.h"

bool IsTraceFileName(const char* name) {
    if (IsBufferFileName(name)) return false;
    // The part of ZURUREDU_TRACE_FILE_NAME_FORMAT before the process name.
    static const char kLoadTime[] = "dddddddd_dddddd.ddd_";
    for (size_t i = 0; i < sizeof kLoadTime - 1; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kLoadTime[i] == 'd' ? !digit : name[i] != kLoadTime[i]) return false;  // a shorter name ends here
    }
    return true;
}
