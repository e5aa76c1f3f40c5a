// The class library's counted UTF-16 string. It is a value (copied, assigned)
// and, made with new, a counted object that log entries hold as field values.
#ifndef QD_CLASSLIB_STRING_H
#define QD_CLASSLIB_STRING_H

#include <cstdint>
#include <string>

#include "classlib/qd_object.h"

namespace qd {

class String : public Object {
public:
    String();
    // `length` characters of `text`, or up to its terminator when -1; null is empty.
    String(const char16_t* text, int length = -1);
    // Narrow text in the layer's code page (UTF-8 on Linux, ANSI on Windows);
    // `length` bytes, or up to the terminator when -1. Raises when it does not convert.
    String(const char* text, int length = -1);
    String(const String& other);
    String& operator=(const String& other);

    // The decimal digits of `value`.
    static String valueOf(uint32_t value);

    String& operator+=(const String& other);
    String& operator+=(const char16_t* text);

    // Both forms replace `count` characters from `start` (-1: the end) with
    // their new text; replace(-1, 0, ...) therefore appends.
    // Character form: `copies` copies of `c`; 0 or fewer insert nothing.
    String& replace(int start, int count, char16_t c, int copies);
    // Text form: `textLength` characters of `text` from `textStart` (-1: to its terminator).
    String& replace(int start, int count, const char16_t* text, int textLength, int textStart);

    int getLength() const;
    // The characters, null-terminated; valid until the string is next changed.
    virtual const char16_t* getData() const;

    // A writable buffer of `size` characters, holding the current text; the
    // caller's terminator goes inside it. releaseBuffer() then takes the
    // length from the first null (at most `size`).
    char16_t* getBuffer(int size);
    void releaseBuffer();

    // Equality of the whole texts; `ignoreCase` folds ASCII letters only.
    bool equals(const String& other, bool ignoreCase) const;
    // Compares `length` characters from `start` (-1: to the end) with
    // `textLength` characters of `text` from `textStart` (-1: to its
    // terminator); true when both regions have the same length and characters.
    bool regionMatches(int start, int length, const char16_t* text, int textLength, int textStart,
                       bool ignoreCase) const;

    String toString() const override;

private:
    std::u16string text_;
};

}  // namespace qd

#endif  // QD_CLASSLIB_STRING_H
