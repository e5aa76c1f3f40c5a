/*
 * Keeps the string's text in a std::u16string, which supplies storage and terminator. Calls that
 * take a start and a length turn them into a checked offset and count through ResolveRegion before
 * the text is touched, so an index out of range raises and leaves the string as it was. getBuffer
 * and releaseBuffer work as a pair: between them the length is the buffer's size, not the text's.
 */
#include "classlib/qd_string.h"

#include <vector>

namespace qd {

namespace {

// Letters outside A to Z pass unchanged, so accented letters still differ by case when case is
// ignored.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

bool SameCharacters(const char16_t* a, const char16_t* b, size_t count, bool ignoreCase) {
    for (size_t i = 0; i < count; ++i) {
        char16_t ca = ignoreCase ? FoldAscii(a[i]) : a[i];
        char16_t cb = ignoreCase ? FoldAscii(b[i]) : b[i];
        if (ca != cb) return false;
    }
    return true;
}

// The region [start, start + length) of a text of `total` characters, where
// -1 means the end (start) or the rest (length).
void ResolveRegion(size_t total, int start, int length, size_t& from, size_t& count) {
    if (start < -1 || (start >= 0 && static_cast<size_t>(start) > total))
        throw Exception(QD_E_FAIL, "string index out of range");
    from = start == -1 ? total : static_cast<size_t>(start);
    if (length < -1) throw Exception(QD_E_FAIL, "string length out of range");
    // A length past the end is cut, not refused: total 5, start 3 and length 10 give from 3 and
    // count 2. A start equal to the total is allowed and leaves an empty region.
    size_t rest = total - from;
    count = (length == -1 || static_cast<size_t>(length) > rest) ? rest : static_cast<size_t>(length);
}

std::u16string FromNarrow(const char* text, int length) {
    if (text == nullptr) return std::u16string();
    std::string narrow = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    // Every byte gives at most one UTF-16 unit, so this buffer always has room.
    std::vector<char16_t> wide(narrow.size() + 1);
    if (!QDAnsiToUnicode(wide.data(), narrow.c_str(), static_cast<uint32_t>(wide.size() * sizeof(char16_t))))
        throw Exception(QD_E_FAIL, "narrow text does not convert");
    return std::u16string(wide.data());
}

}  // namespace

String::String() = default;

String::String(const char16_t* text, int length) {
    if (text == nullptr) return;
    // The text is measured to its terminator even when a length is given, so it must have one.
    size_t total = QDStrLenW(text);
    text_.assign(text, (length < 0 || static_cast<size_t>(length) > total) ? total : static_cast<size_t>(length));
}

String::String(const char* text, int length) : text_(FromNarrow(text, length)) {}

String::String(const String& other) : Object(other), text_(other.text_) {}

String& String::operator=(const String& other) {
    text_ = other.text_;
    return *this;
}

String String::valueOf(uint32_t value) {
    // The largest value, 4294967295, takes ten digits, and the terminator the eleventh place.
    // Digits are filled in from the back: 407 stores 7, 0, 4 and leaves the index at 7. The loop
    // runs once even for 0, which gives "0".
    char16_t digits[11];
    int at = 10;
    digits[at] = 0;
    do {
        digits[--at] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return String(digits + at);
}

String& String::operator+=(const String& other) {
    text_ += other.text_;
    return *this;
}

String& String::operator+=(const char16_t* text) {
    if (text) text_ += text;
    return *this;
}

String& String::replace(int start, int count, char16_t c, int copies) {
    size_t from, cut;
    ResolveRegion(text_.size(), start, count, from, cut);
    text_.replace(from, cut, copies > 0 ? static_cast<size_t>(copies) : 0, c);
    return *this;
}

String& String::replace(int start, int count, const char16_t* text, int textLength, int textStart) {
    size_t from, cut, sourceFrom, sourceCount;
    ResolveRegion(text_.size(), start, count, from, cut);
    const char16_t* source = text ? text : u"";
    ResolveRegion(QDStrLenW(source), textStart, textLength, sourceFrom, sourceCount);
    text_.replace(from, cut, source + sourceFrom, sourceCount);
    return *this;
}

int String::getLength() const { return static_cast<int>(text_.size()); }

const char16_t* String::getData() const { return text_.c_str(); }

char16_t* String::getBuffer(int size) {
    if (size < 0) throw Exception(QD_E_FAIL, "negative buffer size");
    // Growing fills up with nulls, so a buffer the caller leaves untouched gives the old text back
    // on release.
    text_.resize(static_cast<size_t>(size));
    return &text_[0];
}

void String::releaseBuffer() { text_.resize(QDStrLenW(text_.c_str())); }

bool String::equals(const String& other, bool ignoreCase) const {
    return text_.size() == other.text_.size() &&
           SameCharacters(text_.data(), other.text_.data(), text_.size(), ignoreCase);
}

bool String::regionMatches(int start, int length, const char16_t* text, int textLength, int textStart,
                           bool ignoreCase) const {
    size_t from, count, otherFrom, otherCount;
    ResolveRegion(text_.size(), start, length, from, count);
    const char16_t* other = text ? text : u"";
    ResolveRegion(QDStrLenW(other), textStart, textLength, otherFrom, otherCount);
    // Counts are compared after cutting, so "LOG_OS" does not match the whole of "LOG_OSX": 6
    // against 7.
    return count == otherCount && SameCharacters(text_.data() + from, other + otherFrom, count, ignoreCase);
}

String String::toString() const { return *this; }

}  // namespace qd
