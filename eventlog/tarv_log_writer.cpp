#include "eventlog/tarv_log_writer.h"

#include <algorithm>
#include <new>
#include <string>

#include "eventlog/system_event.h"
#include "qd_platform.h"

namespace {

constexpr int kComponentColumn = 28;
constexpr int kProcessColumn = 44;
constexpr int kProcessNameColumn = 53;
constexpr int kComputerColumn = 69;
constexpr int kTypeColumn = 85;
constexpr uint32_t kHostNameSize = 40;
constexpr uint32_t kExecutableNameSize = 261;

// The level texts that have a type letter; each is forwarded with its level.
struct EventType {
    const char16_t* levelText;
    const char16_t* typeColumn;
    int32_t level;
};
const EventType kTypes[] = {
    {u"1", u"I     ", 1},
    {u"2", u"W     ", 2},
    {u"4", u"E     ", 4},
};
const char16_t kNoType[] = u"      ";

const EventType* FindType(const qd::String& levelText) {
    for (const auto& type : kTypes) {
        if (levelText.regionMatches(0, -1, type.levelText, -1, 0, false)) return &type;
    }
    return nullptr;
}

// Appends blanks until the line is `column` characters long.
void PadTo(qd::String& line, int column) { line.replace(-1, 0, u' ', column - line.getLength()); }

// Appends `count` characters of `text` with each CR and LF as a blank: no
// value can end the line, so one event is always one line of the file.
void AppendOnOneLine(qd::String& line, const char16_t* text, size_t count) {
    std::u16string value(text, count);
    std::replace_if(value.begin(), value.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    line.replace(-1, 0, value.c_str(), static_cast<int>(value.size()), 0);
}
void AppendOnOneLine(qd::String& line, const qd::String& text) {
    AppendOnOneLine(line, text.getData(), static_cast<size_t>(text.getLength()));
}

}  // namespace

qd::String TarvLogWriter::formatEntry(const qd::log::ILogEntry* entry) const {
    qd::String line;
    // Released in reverse order when the line is done: timestamp, level, text, name.
    qd::Reference<qd::Object> name = entry->getField(u"name");
    qd::Reference<qd::Object> text = entry->getField(u"text");
    qd::Reference<qd::Object> level = entry->getField(u"level");
    qd::Reference<qd::Object> timestamp = entry->getField(u"timestamp");

    char16_t host[kHostNameSize] = {};
    if (QDGetHostName(host, kHostNameSize) != QD_OK) host[0] = 0;
    host[kHostNameSize - 1] = 0;

    line += timestamp->toString();
    PadTo(line, kComponentColumn);

    qd::String component = name->toString();
    AppendOnOneLine(line, component);
    uint16_t category = component.equals(qd::String("LicenseMgr"), false) ? 1 : 2;
    PadTo(line, kProcessColumn);

    line += qd::String::valueOf(QDProcessGetID());
    PadTo(line, kProcessNameColumn);

    char16_t executable[kExecutableNameSize];
    if (QDProcessGetNameW(executable, kExecutableNameSize) == QD_OK)
        AppendOnOneLine(line, executable, QDStrLenW(executable));
    PadTo(line, kComputerColumn);

    line.replace(-1, 0, host, -1, 0);
    PadTo(line, kTypeColumn);

    qd::String message = text->toString();
    const EventType* type = FindType(level->toString());
    line.replace(-1, 0, type ? type->typeColumn : kNoType, -1, 0);
    if (type) ForwardToSystemLog(entry, message, type->level, category);

    AppendOnOneLine(line, message);
    line += u"\r\n";
    return line;
}

qd::Reference<qd::log::ILogProcessor> CreateTarvLogWriter(const qd::Reference<qd::io::Writer>& writer) {
    TarvLogWriter* made = new (std::nothrow) TarvLogWriter(writer);
    return qd::Reference<qd::log::ILogProcessor>(made);
}
