/*
 * Parses a registry export text into a list of entries, answers lookups from that list, edits it
 * and turns it back into file bytes. Parse decodes the bytes, splits them into lines and makes one
 * entry per key line, value (with its continuation lines) or other line, each keeping its raw
 * text. Entry order carries meaning: lookups scan from the end, so a later value or deletion
 * overrides an earlier one. Edits replace, insert or erase single entries, and Serialize joins the
 * raw texts, so comments, unknown lines and untouched values come back as they were read. New
 * values are written by ValueLine and read back by the same parser that reads the file.
 */
#include "registry_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "utf.h"

namespace qdreg {

namespace {

// Compared exactly, case included, with the first line once its trailing blanks are gone; a new
// document starts with the same text.
constexpr char kFormatLine[] = "Windows Registry Editor Version 5.00";
const std::string kUtf16LeMark = "\xFF\xFE";
const std::string kUtf8Mark = "\xEF\xBB\xBF";
constexpr uint32_t kStringHexType = 1;  // hex(1): a string stored as UTF-16LE bytes
constexpr uint32_t kBinaryHexType = 3;  // plain hex:
constexpr uint32_t kDwordType = 4;      // dword:

// `text` plus `ending` gives back the exact characters read, which is what lets an entry's raw
// text reproduce its lines.
struct PhysicalLine {
    std::string text;
    std::string ending;  // "\r\n", "\n", or "" for a last line without one
};

// Folds A-Z only and ignores the locale. Key or value names that differ in the case of a non-ASCII
// letter therefore count as different names.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `b` stands in `a` at `aOffset`; `a` may go on after it. REQUIRES: aOffset <= a.size(),
// or the unsigned subtraction wraps and the loop reads past the end.
bool EqualsIgnoringCase(const std::string& a, size_t aOffset, const std::string& b) {
    if (a.size() - aOffset < b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i) {
        if (AsciiLower(a[aOffset + i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && EqualsIgnoringCase(a, 0, b);
}

// A deleted key `deleted` also removes every key below it.
bool DeletionCovers(const std::string& deleted, const std::string& key) {
    // The next character must end the key or be a separator: deleting "K" covers "K" and "K\Sub"
    // but not "K2". It can be read here because a key that matched and differs in length is
    // longer.
    if (!EqualsIgnoringCase(key, 0, deleted)) return false;
    return key.size() == deleted.size() || key[deleted.size()] == '\\';
}

// A lone carriage return (a CRLF file cut after it) counts as blank too.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Returns -1 for anything else, including the '\0' that Peek gives at the end of a line, so the
// digit loops stop there by themselves.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes the file bytes into UTF-8 text; nothing, with why in `reason`, for
// an encoding it cannot read.
std::optional<std::string> DecodeText(const std::string& bytes, std::string& reason) {
    // A file shorter than the mark compares unequal, so it goes on to the UTF-8 check.
    if (bytes.compare(0, 2, kUtf16LeMark) == 0) {
        if (bytes.size() % 2 != 0) {
            reason = "the file has a UTF-16LE byte order mark but an odd number of bytes";
            return std::nullopt;
        }
        std::u16string units;
        // The size is even and at least 2 here, so the subtraction cannot wrap; a file holding
        // only the mark reserves 0 units.
        units.reserve(bytes.size() / 2 - 1);
        for (size_t i = 2; i < bytes.size(); i += 2) {
            // Low byte first: the bytes 41 00 become 0x0041. The casts to unsigned char keep a
            // byte of 0x80 or more from being sign-extended into the other half.
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        std::string text;
        if (!qdutf::Utf16ToUtf8(units.data(), units.size(), text, qdutf::OnInvalid::Fail)) {
            reason = "the file has a UTF-16LE byte order mark but is not UTF-16 text (an unpaired surrogate)";
            return std::nullopt;
        }
        return text;
    }
    size_t start = 0;
    if (bytes.compare(0, 3, kUtf8Mark) == 0) start = 3;
    std::u16string check;
    // The conversion serves only as a validity check and its result is dropped. Serialize relies
    // on it: entries must hold valid UTF-8 to be written back unchanged.
    if (!qdutf::Utf8ToUtf16(bytes.data() + start, bytes.size() - start, check,
                            qdutf::OnInvalid::Fail)) {
        reason = "the file is neither UTF-8 text nor UTF-16LE text with a byte order mark";
        return std::nullopt;
    }
    return bytes.substr(start);
}

// "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. Text that ends in a newline gets no extra empty line
// after it, so joining all the lines gives the input again.
std::vector<PhysicalLine> SplitLines(const std::string& text) {
    std::vector<PhysicalLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        PhysicalLine line;
        if (end == std::string::npos) {
            line.text = text.substr(pos);
            pos = text.size();
        } else {
            line.text = text.substr(pos, end - pos);
            line.ending = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.ending = "\r\n";
            }
            pos = end + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Reads the text of one value line and its continuation lines.
class ValueParser {
public:
    // `index` is the caller's own variable: ParseHexBytes advances it with each continuation line,
    // which tells the caller where the value ended. `lines` must outlive the parser and stay
    // unchanged, since text_ points into it.
    ValueParser(const std::vector<PhysicalLine>& lines, size_t& index)
        : lines_(lines), index_(index), text_(&lines[index].text) {}

    bool ParseName(std::string& name) {
        SkipBlanks();
        // An unquoted @ stands for the key's default value, held as an empty name.
        if (Peek() == '@') {
            ++pos_;
            name.clear();
            return true;
        }
        return ParseQuoted(name);
    }

    bool ExpectEquals() {
        SkipBlanks();
        if (Peek() != '=') return false;
        ++pos_;
        SkipBlanks();
        return true;
    }

    bool ParseQuoted(std::string& out) {
        if (Peek() != '"') return false;
        ++pos_;
        while (pos_ < text_->size()) {
            char c = (*text_)[pos_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (pos_ >= text_->size()) return false;
                c = (*text_)[pos_++];
                if (c != '\\' && c != '"') return false;
            }
            out.push_back(c);
        }
        return false;
    }

    // Leaves the position alone when the word does not match, so the caller can try another form
    // at the same place.
    bool TakeWord(const char* word) {
        std::string w(word);
        if (!EqualsIgnoringCase(*text_, pos_, w)) return false;
        pos_ += w.size();
        return true;
    }

    bool ParseDword(std::vector<uint8_t>& bytes) {
        uint32_t value = 0;
        size_t digits = 0;
        for (int d; (d = HexDigit(Peek())) >= 0; ++pos_, ++digits) {
            value = (value << 4) | static_cast<uint32_t>(d);
        }
        // More than eight digits would have shifted the first ones out of `value`, so the count is
        // checked before the number is used. Fewer are accepted.
        if (digits == 0 || digits > 8) return false;
        // Stored low byte first, as the hex forms hold numbers: dword:0000001f becomes 1f 00 00
        // 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return true;
    }

    // "(N):" after "hex", or ":" alone.
    bool ParseHexType(uint32_t& type) {
        // Plain "hex:" keeps this type. The number in parentheses is read as hexadecimal, so
        // hex(b) gives 11.
        type = kBinaryHexType;
        if (Peek() == '(') {
            ++pos_;
            type = 0;
            size_t digits = 0;
            for (int d; (d = HexDigit(Peek())) >= 0; ++pos_, ++digits) {
                type = (type << 4) | static_cast<uint32_t>(d);
            }
            if (digits == 0 || digits > 8 || Peek() != ')') return false;
            ++pos_;
        }
        if (Peek() != ':') return false;
        ++pos_;
        return true;
    }

    // Comma-separated bytes; a line ending in a backslash continues on the next.
    bool ParseHexBytes(std::vector<uint8_t>& bytes) {
        // For "01,\" followed by "  02", the first pass stores 1 and skips the comma, the second
        // moves to the next line, the third stores 2 and the fourth meets the end. An empty list
        // and a trailing comma are both accepted.
        for (;;) {
            SkipBlanks();
            if (AtEnd()) return true;
            if (Peek() == '\\') {
                ++pos_;
                SkipBlanks();
                // Only blanks may follow the backslash, and a line must exist to continue on; a
                // file cut off after the backslash is refused rather than read as a shorter value.
                if (!AtEnd() || index_ + 1 >= lines_.size()) return false;
                ++index_;
                text_ = &lines_[index_].text;
                pos_ = 0;
                continue;
            }
            int high = HexDigit(Peek());
            if (high < 0) return false;
            ++pos_;
            int low = HexDigit(Peek());
            if (low >= 0) ++pos_;
            // A single digit is a whole byte: "f" is 15, while "1f" is 1 * 16 + 15 = 31.
            bytes.push_back(static_cast<uint8_t>(low >= 0 ? high * 16 + low : high));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
            } else if (!AtEnd() && Peek() != '\\') {
                // Bytes must be separated by commas: "01 02" fails here.
                return false;
            }
        }
    }

    bool RestIsBlank() {
        SkipBlanks();
        return AtEnd();
    }

    // Gives '\0' past the end, which matches no character of the syntax, so callers need no bounds
    // check. A real NUL in the text looks the same; AtEnd tells the two apart.
    char Peek() const { return pos_ < text_->size() ? (*text_)[pos_] : '\0'; }
    void Skip() { ++pos_; }

private:
    bool AtEnd() const { return pos_ >= text_->size(); }
    void SkipBlanks() {
        while (pos_ < text_->size() && IsBlank((*text_)[pos_])) ++pos_;
    }

    const std::vector<PhysicalLine>& lines_;
    size_t& index_;
    const std::string* text_;
    size_t pos_ = 0;
};

using Kind = RegistryEntry::Kind;

// Parses the value that starts on lines[index] into `entry`, moving `index` to
// its last continuation line.
bool ParseValueEntry(const std::vector<PhysicalLine>& lines, size_t& index,
                     const std::string& section, RegistryEntry& entry) {
    // Kept because the parser moves `index` on; all lines from here to the final `index` make up
    // the raw text.
    size_t firstLine = index;
    ValueParser parser(lines, index);
    if (!parser.ParseName(entry.name) || !parser.ExpectEquals()) return false;
    // Empty for a value that follows a key deletion or precedes the first key. The line is still
    // kept in the file, but requests name a full key path and so do not match it.
    entry.key = section;
    entry.kind = Kind::Value;
    bool ok;
    if (parser.Peek() == '"') {
        ok = parser.ParseQuoted(entry.quoted);
    } else if (parser.Peek() == '-') {
        parser.Skip();
        entry.kind = Kind::ValueDeletion;
        ok = true;
    } else if (parser.TakeWord("dword:")) {
        entry.quotedForm = false;
        entry.hexType = kDwordType;
        ok = parser.ParseDword(entry.hex);
    } else if (parser.TakeWord("hex")) {
        entry.quotedForm = false;
        ok = parser.ParseHexType(entry.hexType) && parser.ParseHexBytes(entry.hex);
    } else {
        ok = false;
    }
    // Anything but blanks after the data fails the value, and with it the whole document, so text
    // that was not understood is not lost in a later rewrite.
    if (!ok || !parser.RestIsBlank()) return false;
    for (size_t k = firstLine; k <= index; ++k) entry.raw += lines[k].text + lines[k].ending;
    return true;
}

// Parses a `[key]` or `[-key]` line.
bool ParseKeyEntry(const PhysicalLine& line, size_t start, RegistryEntry& entry) {
    // The last bracket closes the key, so a key name may itself contain one: "[A]B]" names the key
    // "A]B".
    size_t close = line.text.rfind(']');
    if (close == std::string::npos || close <= start) return false;
    for (size_t k = close + 1; k < line.text.size(); ++k) {
        if (!IsBlank(line.text[k])) return false;
    }
    // `start` is the opening bracket's offset, which may follow blanks. "[-K]" gives "-K" here,
    // then "K" with `deletion` set; "[]" and "[-]" are refused as empty.
    std::string inner = line.text.substr(start + 1, close - start - 1);
    bool deletion = !inner.empty() && inner[0] == '-';
    if (deletion) inner.erase(0, 1);
    if (inner.empty()) return false;
    entry.kind = deletion ? Kind::KeyDeletion : Kind::KeyHeader;
    entry.key = inner;
    entry.raw = line.text + line.ending;
    return true;
}

// The reverse of the unescaping in ParseQuoted; the two must accept the same pair of characters,
// or a name or text written here would not read back.
void AppendEscaped(const std::string& text, std::string& out) {
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
}

// Two bytes per unit, low byte first, then the terminator: "a" followed by a line feed gives
// 61,00,0a,00,00,00. All bytes go on one line, without continuations.
void AppendHexBytes(const std::u16string& text, std::string& out) {
    std::vector<unsigned> bytes;
    for (char16_t unit : text) {
        bytes.push_back(unit & 0xFFu);
        bytes.push_back(unit >> 8);
    }
    bytes.push_back(0);  // the terminator, as regedit stores it
    bytes.push_back(0);
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each value is at most 0xff, so two digits and snprintf's null fit in the buffer.
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        if (i > 0) out.push_back(',');
        out += digits;
    }
}

// The text of a string value line, without its ending.
std::string ValueLine(const std::string& name, const std::u16string& text) {
    std::string line;
    if (name.empty()) {
        line = "@";
    } else {
        line = "\"";
        AppendEscaped(name, line);
        line += "\"";
    }
    line += "=";
    std::string utf8;
    // A line break inside quotes would split the value over two lines of the file, and an unpaired
    // surrogate has no UTF-8 form; the conversion fails for the latter.
    bool oneLine = text.find_first_of(u"\r\n") == std::u16string::npos &&
                   qdutf::Utf16ToUtf8(text.data(), text.size(), utf8, qdutf::OnInvalid::Fail);
    if (oneLine) {
        line += "\"";
        AppendEscaped(utf8, line);
        line += "\"";
    } else {
        // Line breaks and unpaired surrogates go as the string's UTF-16LE bytes.
        line += "hex(1):";
        AppendHexBytes(text, line);
    }
    return line;
}

// Parses the line it has just built instead of filling the fields by hand, so the fields that
// lookups use and the raw text that is saved cannot disagree.
RegistryEntry StringEntry(const std::string& key, const std::string& name,
                          const std::u16string& text, const std::string& ending) {
    std::vector<PhysicalLine> lines{{ValueLine(name, text), ending}};
    size_t index = 0;
    RegistryEntry entry;
    ParseValueEntry(lines, index, key, entry);  // a line made by ValueLine always parses
    return entry;
}

RegistryEntry LineEntry(const std::string& raw) {
    RegistryEntry entry;
    entry.raw = raw;
    return entry;
}

}  // namespace

// Makes the document for a missing or empty file: the format line and an empty line. SetString
// counts on there being at least one entry.
RegistryDocument::RegistryDocument() {
    entries_.push_back(LineEntry(std::string(kFormatLine) + newline_));
    entries_.push_back(LineEntry(newline_));
}

std::optional<RegistryDocument> RegistryDocument::Parse(const std::string& bytes, ParseProblem* problem) {
    RegistryDocument document;
    // An empty file is not an error; it counts as a store without values.
    if (bytes.empty()) return document;
    ParseProblem found;
    std::optional<std::string> text = DecodeText(bytes, found.reason);
    if (bytes.compare(0, 2, kUtf16LeMark) == 0) {
        document.encoding_ = Encoding::Utf16LeWithMark;
    } else if (bytes.compare(0, 3, kUtf8Mark) == 0) {
        document.encoding_ = Encoding::Utf8WithMark;
    }
    if (!text || !ParseLines(*text, document, found)) {
        // `problem` is optional and is written only on failure. When decoding failed, `found`
        // carries just a reason, as no line had been read.
        if (problem) *problem = found;
        return std::nullopt;
    }
    return document;
}

bool RegistryDocument::ParseLines(const std::string& text, RegistryDocument& document, ParseProblem& problem) {
    std::vector<PhysicalLine> lines = SplitLines(text);
    std::string format = lines.empty() ? std::string() : lines[0].text;
    while (!format.empty() && IsBlank(format.back())) format.pop_back();
    if (format != kFormatLine) {
        problem = {1, std::string("the first line is not \"") + kFormatLine + "\""};
        return false;
    }
    // Lines added later use the first line's ending, so an edit does not bring a second style into
    // a file that uses one throughout.
    if (!lines[0].ending.empty()) document.newline_ = lines[0].ending;

    // Collected apart from `document`, whose two starting entries are replaced only when every
    // line has been read.
    std::vector<RegistryEntry> entries{LineEntry(lines[0].text + lines[0].ending)};
    std::string section;  // key of the current section; "" after a key deletion
    // A value with continuation lines leaves `i` on its last one, so the increment goes on to the
    // line after the value.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        size_t start = line.find_first_not_of(" \t");
        // A blank line is handled as if it were a comment, and so is kept as it stands.
        char first = start == std::string::npos ? ';' : line[start];
        RegistryEntry entry;
        if (first == '[') {
            if (!ParseKeyEntry(lines[i], start, entry)) {
                problem = {i + 1, "a key line that is not [KEY] or [-KEY]"};
                return false;
            }
            section = entry.kind == Kind::KeyHeader ? entry.key : std::string();
        } else if (first == '"' || first == '@') {
            // On failure `i` is the line (a continuation, perhaps) where the reading stopped.
            if (!ParseValueEntry(lines, i, section, entry)) {
                problem = {i + 1, "a value that is not \"NAME\"=DATA in one of the registry's forms"};
                return false;
            }
        } else {
            entry = LineEntry(line + lines[i].ending);  // blank, comment or unknown line
        }
        entries.push_back(std::move(entry));
    }
    document.entries_ = std::move(entries);
    return true;
}

// Returns the entry that decides the value, or SIZE_MAX if there is none. Scanning from the end
// makes the last word count: with "a"="1" and later "a"="2" under one key it returns the second,
// and with [-K] after both it finds nothing.
size_t RegistryDocument::FindEffective(const std::string& key, const std::string& name) const {
    for (size_t i = entries_.size(); i-- > 0;) {
        const RegistryEntry& e = entries_[i];
        if (e.kind == Kind::KeyDeletion && DeletionCovers(e.key, key)) return SIZE_MAX;
        if ((e.kind == Kind::Value || e.kind == Kind::ValueDeletion) && SameName(e.key, key) &&
            SameName(e.name, name)) {
            return e.kind == Kind::Value ? i : SIZE_MAX;
        }
    }
    return SIZE_MAX;
}

// Returns the entry to insert after, or SIZE_MAX when a new section is needed. It picks the key's
// last section, and a section that a later key deletion wipes out does not count, because a value
// put there would be deleted with it.
size_t RegistryDocument::FindInsertionPoint(const std::string& key) const {
    size_t header = SIZE_MAX;
    for (size_t i = entries_.size(); i-- > 0 && header == SIZE_MAX;) {
        const RegistryEntry& e = entries_[i];
        if (e.kind == Kind::KeyDeletion && DeletionCovers(e.key, key)) return SIZE_MAX;
        if (e.kind == Kind::KeyHeader && SameName(e.key, key)) header = i;
    }
    if (header == SIZE_MAX) return SIZE_MAX;
    // Goes after the section's last value or value deletion, so the new value overrides a deletion
    // of the same name there. With the header at 2, values at 3 and 4 and a blank line at 5, the
    // result is 4 and the blank line still ends the section.
    size_t last = header;
    for (size_t i = header + 1; i < entries_.size(); ++i) {
        Kind kind = entries_[i].kind;
        if (kind == Kind::KeyHeader || kind == Kind::KeyDeletion) break;
        if (kind == Kind::Value || kind == Kind::ValueDeletion) last = i;
    }
    return last;
}

std::optional<RegistryValue> RegistryDocument::Find(const std::string& key,
                                                    const std::string& name) const {
    size_t index = FindEffective(key, name);
    if (index == SIZE_MAX) return std::nullopt;
    const RegistryEntry& e = entries_[index];
    RegistryValue value;
    if (e.quotedForm) {
        value.isString = true;
        qdutf::Utf8ToUtf16(e.quoted.data(), e.quoted.size(), value.text, qdutf::OnInvalid::Replace);
    } else if (e.hexType == kStringHexType) {
        value.isString = true;
        // Units are stored low byte first: 61,00,00,00 gives 'a' and a null. An odd last byte is
        // left out.
        for (size_t i = 0; i + 1 < e.hex.size(); i += 2) {
            value.text.push_back(static_cast<char16_t>(e.hex[i] | (e.hex[i + 1] << 8)));
        }
    } else {
        value.bytes = e.hex;
    }
    // Cuts the string at its first null. Without one, find returns npos, the largest size_t, and
    // min keeps the full length.
    if (value.isString) value.text.resize(std::min(value.text.size(), value.text.find(u'\0')));
    return value;
}

// The last line of a file may lack an ending; without this, text added after it would run on in
// the same line.
void RegistryDocument::EnsureEndsWithNewline(size_t index) {
    std::string& raw = entries_[index].raw;
    if (raw.empty() || raw.back() != '\n') raw += newline_;
}

// Tries three places in turn: over the value in effect, inside the key's last live section, or in
// a new section at the end. Each one leaves the new value as the one FindEffective returns.
void RegistryDocument::SetString(const std::string& key, const std::string& name,
                                 const std::u16string& text) {
    size_t index = FindEffective(key, name);
    if (index != SIZE_MAX) {
        // Replaced in place, keeping the old line's ending.
        const std::string& raw = entries_[index].raw;
        // Stays empty when the old value ended the file without a line break, so the new one ends
        // it the same way.
        std::string ending;
        if (!raw.empty() && raw.back() == '\n') {
            ending = raw.size() >= 2 && raw[raw.size() - 2] == '\r' ? "\r\n" : "\n";
        }
        entries_[index] = StringEntry(key, name, text, ending);
        return;
    }
    size_t after = FindInsertionPoint(key);
    if (after != SIZE_MAX) {
        EnsureEndsWithNewline(after);
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                        StringEntry(key, name, text, newline_));
        return;
    }
    // A new section at the end, after an empty line.
    EnsureEndsWithNewline(entries_.size() - 1);
    // Adds the empty line only if the last entry has visible text, so a document that already ends
    // in a blank line does not gain another.
    if (entries_.back().raw.find_first_not_of(" \t\r\n") != std::string::npos) {
        entries_.push_back(LineEntry(newline_));
    }
    RegistryEntry header;
    // The result needs no check as long as the key is not empty and does not start with '-', which
    // would read as a deletion. MakeRequest ensures both by putting the root's name in front.
    ParseKeyEntry({"[" + key + "]", newline_}, 0, header);
    entries_.push_back(std::move(header));
    entries_.push_back(StringEntry(key, name, text, newline_));
}

bool RegistryDocument::Delete(const std::string& key, const std::string& name) {
    bool removed = false;
    // Repeats because erasing the last definition can bring an earlier one into effect: with
    // "a"="1" and then "a"="2", removing only the second would make the value 1 again. The result
    // tells ModifyStore whether the file must be written.
    for (size_t index; (index = FindEffective(key, name)) != SIZE_MAX;) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        removed = true;
    }
    return removed;
}

// Writes the encoding that Parse found, with its mark, so an edit does not change the file's
// encoding.
std::string RegistryDocument::Serialize() const {
    std::string text;
    for (const RegistryEntry& e : entries_) text += e.raw;
    if (encoding_ == Encoding::Utf8) return text;
    if (encoding_ == Encoding::Utf8WithMark) return kUtf8Mark + text;
    // The entries hold valid UTF-8 (unpaired surrogates go as hex(1) data).
    std::u16string units;
    qdutf::Utf8ToUtf16(text.data(), text.size(), units, qdutf::OnInvalid::Replace);
    std::string out = kUtf16LeMark;
    out.reserve(2 + units.size() * 2);
    for (char16_t unit : units) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// A line break would split the key or value line in two when the file is read again. Quotes and
// backslashes in value names are allowed because AppendEscaped handles them.
bool RegistryDocument::IsStorableName(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace qdreg
