#include "eventlog/tarv_log_writer.h"

#include <algorithm>
#include <new>
#include <string>

#include "eventlog/system_event.h"
#include "platform/qd_platform.h"

namespace {

constexpr int kTypeWidth = kMessageColumn - kTypeColumn;
constexpr uint32_t kHostNameSize = 40;
constexpr uint32_t kExecutableNameSize = 261;

// Where the titles start in kLogFileHeader: after the byte order mark, the
// only bytes outside ASCII.
constexpr int TitleLineStart() {
    int i = 0;
    while (static_cast<unsigned char>(kLogFileHeader[i]) >= 0x80) ++i;
    return i;
}

// Where the rule starts: after the titles' line feed.
constexpr int RuleLineStart() {
    int i = TitleLineStart();
    while (kLogFileHeader[i] != '\n') ++i;
    return i + 1;
}

// True when `title` stands whole at `column` of the title line: a blank or
// the line's start before it, a blank or the line's end after it.
constexpr bool TitleAt(int column, const char* title) {
    const char* at = kLogFileHeader + TitleLineStart() + column;
    if (column > 0 && at[-1] != ' ') return false;
    int i = 0;
    for (; title[i] != 0; ++i) {
        if (at[i] != title[i]) return false;
    }
    return at[i] == ' ' || at[i] == '\r';
}

// True when a run of the rule line starts at `column`.
constexpr bool RuleRunAt(int column) {
    const char* at = kLogFileHeader + RuleLineStart() + column;
    return at[0] == '-' && (column == 0 || at[-1] == ' ');
}

constexpr bool ColumnHasItsTitle(int column, const char* title) { return TitleAt(column, title) && RuleRunAt(column); }

static_assert(ColumnHasItsTitle(kTimestampColumn, "Date & Time"), "timestamp column");
static_assert(ColumnHasItsTitle(kComponentColumn, "Component"), "component column");
static_assert(ColumnHasItsTitle(kProcessColumn, "Process"), "process id column");
static_assert(ColumnHasItsTitle(kProcessNameColumn, "Process Name"), "executable name column");
static_assert(ColumnHasItsTitle(kComputerColumn, "Computer Name"), "host name column");
static_assert(ColumnHasItsTitle(kTypeColumn, "Type"), "type column");
static_assert(ColumnHasItsTitle(kMessageColumn, "Message"), "message column");

// The level texts that have a type letter; each is forwarded with its level.
struct EventType {
    const char16_t* levelText;
    char16_t letter;
    int32_t level;
};
const EventType kTypes[] = {
    {u"1", u'I', 1},
    {u"2", u'W', 2},
    {u"4", u'E', 4},
};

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
    const int typeStart = line.getLength();
    if (type) line.replace(-1, 0, type->letter, 1);
    PadTo(line, typeStart + kTypeWidth);
    if (type) ForwardToSystemLog(entry, message, type->level, category);

    AppendOnOneLine(line, message);
    line += u"\r\n";
    return line;
}

qd::Reference<qd::log::ILogProcessor> CreateTarvLogWriter(const qd::Reference<qd::io::Writer>& writer) {
    TarvLogWriter* made = new (std::nothrow) TarvLogWriter(writer);
    return qd::Reference<qd::log::ILogProcessor>(made);
}
