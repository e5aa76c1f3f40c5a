/*
 * Decides whether an event also goes to the operating system's log and, if so, reports it there as
 * a single string. The event source is registered and released again for each report, so no handle
 * is kept between calls.
 */
#include "eventlog/system_event.h"

#include "platform/qd_platform.h"

namespace {
constexpr uint32_t kEventId = 1000;

uint16_t EventType(int32_t level) {
    switch (level) {
        case 2: return qdsys::kEventLogWarningType;
        case 4: return qdsys::kEventLogErrorType;
        default: return qdsys::kEventLogInformationType;
    }
}
}  // namespace

void ForwardToSystemLog(const qd::log::ILogEntry* entry, const qd::String& text, int32_t level,
                        uint16_t category) {
    // A target, when present, decides alone: an error marked "LOG_TARV" is not forwarded. The
    // level counts only for entries without one.
    if (entry->hasField(u"logTo")) {
        qd::String target = entry->getField(u"logTo")->toString();
        if (target.regionMatches(0, -1, u"LOG_OS", -1, 0, false) ||
            target.regionMatches(0, -1, u"LOG_ALL", -1, 0, false))
            ReportSystemEvent(text, level, category);
    } else if (level == 4) {
        ReportSystemEvent(text, 4, category);
    }
}

void ReportSystemEvent(const qd::String& text, int32_t level, uint16_t category) {
    if (text.getLength() == 0) return;
    qdsys::EventSource source = qdsys::RegisterEventSourceW(nullptr, u"Kolvane Vesk");
    if (!source) return;
    const char16_t* strings[] = {text.getData()};
    qdsys::ReportEventW(source, EventType(level), category, kEventId, nullptr, 1, 0, strings, nullptr);
    qdsys::DeregisterEventSource(source);
}
