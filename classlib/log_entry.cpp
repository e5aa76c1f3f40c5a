/*
 * Keeps an entry's fields in a vector that is searched from the front. setField replaces a
 * matching value in place and appends otherwise, so a name occurs once and fields stay in the
 * order they were first set.
 */
#include "classlib/qd_log.h"

namespace qd {
namespace log {

void LogEntry::setField(const String& name, const Reference<Object>& value) {
    for (auto& field : fields_) {
        if (field.first.equals(name, false)) {
            field.second = value;
            return;
        }
    }
    fields_.emplace_back(name, value);
}

Reference<Object> LogEntry::getField(const String& name) const {
    for (const auto& field : fields_) {
        if (field.first.equals(name, false)) return field.second;
    }
    throw Exception(QD_E_NOT_FOUND, "log entry has no such field");
}

bool LogEntry::hasField(const String& name) const {
    for (const auto& field : fields_) {
        if (field.first.equals(name, false)) return true;
    }
    return false;
}

}  // namespace log
}  // namespace qd
