/*
 * Builds an entry, marks it with its target's name and logs it.
 */
#include "eventlog/event_logger.h"

namespace {
const char16_t* TargetText(LogTarget target) {
    switch (target) {
        case LOG_TARV: return u"LOG_TARV";
        case LOG_OS: return u"LOG_OS";
        case LOG_ALL: return u"LOG_ALL";
        default: return nullptr;
    }
}
}  // namespace

void EventLogger::logEvent(int32_t level, const qd::String& text, LogTarget target) {
    qd::Reference<qd::log::ILogEntry> entry = getLogEntry(level, text);
    // An unknown target leaves the field out, and the system log then goes by level alone.
    if (const char16_t* targetText = TargetText(target))
        entry->setField(u"logTo", qd::Reference<qd::Object>(new qd::String(targetText)));
    // Runs after the target is set, so an override sees it.
    prepareEntry(entry.get());
    log(entry.get());
}
