/*
 * Builds log entries from a logger's name and its enabled standard fields, and passes them to a
 * processor. getLogEntry stores each value as text at the moment of the call and does not look at
 * the enabled flag. log() then drops the entry unless the logger is enabled and has a processor.
 * AbstractLogWriter is such a processor: it formats the entry, writes it and flushes.
 */
#include "classlib/qd_log.h"


namespace qd {
namespace log {

namespace {

// The standard fields, by their bit in Logger::fields_.
enum StandardField : uint32_t { kSequence = 1, kThread = 2, kTimestamp = 4, kLevel = 8, kText = 16 };

// The names enableField accepts, with their bits. The field "name" is not among them, so it cannot
// be switched off.
const struct {
    const char16_t* name;
    StandardField bit;
} kStandardFields[] = {
    {u"sequence", kSequence}, {u"thread", kThread}, {u"timestamp", kTimestamp},
    {u"level", kLevel},       {u"text", kText},
};

constexpr uint32_t kAllFields = kSequence | kThread | kTimestamp | kLevel | kText;

Reference<Object> Text(const String& text) { return Reference<Object>(new String(text)); }

String LevelText(int32_t level) {
    if (level >= 0) return String::valueOf(static_cast<uint32_t>(level));
    String text(u"-");
    // Negating in unsigned arithmetic avoids signed overflow for the lowest level: for -2147483648
    // the subtraction gives 2147483648, and the text gets its minus sign from above.
    text += String::valueOf(0u - static_cast<uint32_t>(level));
    return text;
}

// Local time as "YYYY-MM-DD hh:mm:ss.mmm" (23 characters).
String TimestampText() {
    QDLocalTime now = {};
    if (QDTimeGetLocal(&now) != QD_OK) throw Exception(QD_E_FAIL, "cannot read the local time");
    char text[32];  // the local time's fields fit whole (24 characters at most)
    QDFormat(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned(now.year),
                  unsigned(now.month), unsigned(now.day), unsigned(now.hour), unsigned(now.minute),
                  unsigned(now.second), unsigned(now.milliseconds));
    char16_t wide[32];
    size_t i = 0;
    for (; text[i] != 0; ++i) wide[i] = static_cast<char16_t>(text[i]);  // ASCII digits only
    wide[i] = 0;
    return String(wide);
}

}  // namespace

Logger::Logger(const String& name) : name_(name), fields_(kAllFields) {}

void Logger::enableField(const String& field, bool on) {
    for (const auto& standard : kStandardFields) {
        if (field.regionMatches(0, -1, standard.name, -1, 0, false)) {
            // With all fields on the set is 31; switching "thread" (2) off leaves 29, and
            // switching it on again restores 31.
            fields_ = on ? (fields_ | standard.bit) : (fields_ & ~uint32_t(standard.bit));
            return;
        }
    }
    throw Exception(QD_E_FAIL, "unknown log field");
}

Reference<ILogEntry> Logger::getLogEntry(int32_t level, const String& text) {
    Reference<ILogEntry> entry(new LogEntry());
    entry->setField(u"name", Text(name_));
    // The number advances only while the field is on, and it advances even when the entry is never
    // logged. The increment comes first, so the first entry gets 1.
    if (fields_ & kSequence) entry->setField(u"sequence", Text(String::valueOf(++sequence_)));
    if (fields_ & kThread) entry->setField(u"thread", Text(String::valueOf(qdsys::GetCurrentThreadId())));
    if (fields_ & kTimestamp) entry->setField(u"timestamp", Text(TimestampText()));
    if (fields_ & kLevel) entry->setField(u"level", Text(LevelText(level)));
    if (fields_ & kText) entry->setField(u"text", Text(text));
    return entry;
}

void Logger::log(ILogEntry* entry) {
    if (enabled_ && processor_ && entry) processor_->process(entry);
}

AbstractLogWriter::AbstractLogWriter(const Reference<io::Writer>& writer) : writer_(writer) {
    if (!writer_) throw Exception(QD_E_FAIL, "no writer");
}

void AbstractLogWriter::process(ILogEntry* entry) {
    writer_->write(formatEntry(entry));
    writer_->flush();
}

void AbstractLogWriter::flush() { writer_->flush(); }

}  // namespace log
}  // namespace qd
