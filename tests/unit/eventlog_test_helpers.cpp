/*
 * Gives the event log tests their inputs, expected results and child processes. A test takes the
 * timestamp out of a written line with LeadingTimestamp and hands it to ExpectedLine, which
 * rebuilds the whole line around it, so that the comparison does not depend on the clock. For
 * cases with several processes, RunHelperTest starts a test program with an environment variable
 * set, and InHelperRun looks for that variable in the child.
 */
#include "eventlog_test_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>

#include "platform/qd_platform.h"
#include "platform/utf.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {
const char kHelperVariable[] = "ZURUREDU_EVL_HELPER";
const char kTestProgram[] = "zururedu_tests";

// Text already at or past the column stays whole, so a long value pushes the later columns right
// instead of being cut.
void PadTo(std::u16string& line, size_t column) {
    if (line.size() < column) line.append(column - line.size(), u' ');
}

// ".exe" where the build's programs have it, else nothing.
std::string ProgramSuffix() { return fs::exists(TestBinDir() + kTestProgram + ".exe") ? ".exe" : ""; }
}  // namespace

std::string Utf8(const std::u16string& text) {
    std::string out;
    qdutf::Utf16ToUtf8(text.data(), text.size(), out, qdutf::OnInvalid::Replace);
    return out;
}

std::u16string Wide(const std::string& utf8) {
    std::u16string out;
    qdutf::Utf8ToUtf16(utf8.data(), utf8.size(), out, qdutf::OnInvalid::Replace);
    return out;
}

QDStatus ServiceProcessQuery(bool* interactive) {
    *interactive = false;
    return QD_OK;
}

QDStatus InteractiveProcessQuery(bool* interactive) {
    *interactive = true;
    return QD_OK;
}

std::u16string FromNarrow(const std::string& narrow) {
    // UTF-8 never needs more UTF-16 units than it has bytes, so one unit per byte and a terminator
    // are enough. The size passed below is in bytes, two per unit.
    std::vector<char16_t> wide(narrow.size() + 1);
    QDAnsiToUnicode(wide.data(), narrow.c_str(), static_cast<uint32_t>(wide.size() * 2));
    return wide.data();
}

std::u16string Text(const qd::String& s) { return std::u16string(s.getData(), s.getLength()); }

qd::Reference<qd::log::ILogEntry> MakeEntry(
    const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
    qd::Reference<qd::log::ILogEntry> entry(new qd::log::LogEntry());
    for (const auto& field : fields) {
        entry->setField(field.first.c_str(), qd::Reference<qd::Object>(new qd::String(field.second.c_str())));
    }
    return entry;
}

std::u16string OwnExecutableName() {
    char16_t path[1024] = {};
    qdsys::GetModuleFileNameW(nullptr, path, 1024);
    std::u16string text(path);
    // Both separators are looked for, so Linux and Windows paths work alike: "/opt/bin/tool" gives
    // "tool".
    size_t cut = text.find_last_of(u"/\\");
    return cut == std::u16string::npos ? text : text.substr(cut + 1);
}

std::u16string OwnHostName() {
    // The line's host name buffer holds 40 characters with the terminator;
    // a longer name leaves the column empty.
    const std::u16string name = SystemHostName();
    return name.size() < 40 ? name : std::u16string();
}

std::string ExpectedLine(const LineValues& values, const std::u16string& executable, uint32_t pid) {
    std::u16string line = values.timestamp;
    // The stops 28, 44, 53, 69 and 85 are the column starts of kEventLogHeader. A 23-character
    // timestamp gets five spaces here, and a six-character type puts the message at 91.
    PadTo(line, 28);
    line += values.component;
    PadTo(line, 44);
    line += Wide(std::to_string(pid ? pid : QDProcessGetID()));
    PadTo(line, 53);
    line += executable;
    PadTo(line, 69);
    line += OwnHostName();
    PadTo(line, 85);
    line += values.type + values.message + u"\r\n";
    // Converted only at the end, because the columns count UTF-16 units and a letter such as
    // U+00DC takes two bytes in UTF-8.
    return Utf8(line);
}

std::u16string LeadingTimestamp(const std::string& line) {
    // Checks the form only, 23 characters such as "2024-01-02 03:04:05.678"; month 99 would match
    // too.
    static const std::regex form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
    std::smatch match;
    if (!std::regex_search(line, match, form)) return std::u16string();
    return Wide(match.str());
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        // Stepping past the "\r\n" keeps it with its line: "a\r\nb" gives "a\r\n" and "b", and
        // text that ends in "\r\n" gives no empty last piece.
        end = end == std::string::npos ? text.size() : end + 2;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

bool InHelperRun() { return std::getenv(kHelperVariable) != nullptr; }

ChildResult RunHelperTest(const std::string& program, const std::string& testName,
                          std::vector<std::pair<std::string, std::string>> env, bool detached) {
    ChildOptions options;
    options.env = std::move(env);
    options.env.emplace_back(kHelperVariable, "1");
    // The helper runs whole, whichever shard of the suite asked for it.
    options.env.emplace_back("GTEST_TOTAL_SHARDS", "1");
    options.env.emplace_back("GTEST_SHARD_INDEX", "0");
    options.detached = detached;
    return RunChild(program, {"--gtest_filter=" + testName}, options);
}

std::string CopyOfTestProgram(const std::string& fileName) {
    static std::mutex mutex;
    static std::set<std::string> made;
    // Held through the copy as well, so that a second thread asking for the same name waits until
    // the file is complete.
    std::lock_guard<std::mutex> lock(mutex);
    if (made.count(fileName)) return fileName;
    std::string suffix = ProgramSuffix();
    fs::path target = TestBinDir() + fileName + suffix;
    // The copy is made under a name of this process's own and then renamed, so the final name
    // never shows a half-written program to another process.
    fs::path staging = target.string() + ".part" + std::to_string(QDProcessGetID());
    fs::copy_file(TestBinDir() + kTestProgram + suffix, staging, fs::copy_options::overwrite_existing);
    fs::rename(staging, target);
    // Recorded only after the rename: if the copy throws, the next call tries again.
    made.insert(fileName);
    return fileName;
}


// The byte order mark is a literal of its own because the D of "Date" is a hex digit and would be
// read as part of the last escape.
const std::string kEventLogHeader =
    "\xEF\xBB\xBF"
    "Date & Time" + std::string(17, ' ') + "Component" + std::string(7, ' ') + "Process" +
    std::string(2, ' ') + "Process Name" + std::string(4, ' ') + "Computer Name" + std::string(3, ' ') +
    "Type  Message\r\n" + std::string(27, '-') + " " + std::string(15, '-') + " " + std::string(8, '-') + " " +
    std::string(15, '-') + " " + std::string(15, '-') + " " + std::string(5, '-') + " " +
    std::string(73, '-') + "\r\n";

std::string LogFileIn(const std::string& logDir) { return logDir + QD_PATH_SEPARATOR + "vesk.log"; }

int OpenDescriptorCount() {
#ifdef _WIN32
    // Descriptor leaks are checked on Linux; under Wine /proc/self/fd would
    // be Wine's own descriptors, which change under the test.
    return 0;
#else
    std::error_code error;
    fs::directory_iterator it("/proc/self/fd", error);
    if (error) return -1;
    int count = 0;
    // The count includes the descriptor that this iteration itself holds open, so compare two
    // counts rather than rely on one.
    for (; it != fs::directory_iterator(); ++it) ++count;
    return count;
#endif
}
