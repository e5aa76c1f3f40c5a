// UTF-8 <-> UTF-16 conversion shared by the text layer and the class library.
#ifndef QD_UTF_H
#define QD_UTF_H

#include <cstddef>
#include <string>

namespace qdutf {

// What to do with input that is not valid UTF-8 or UTF-16.
// Replace writes U+FFFD: for UTF-8, one for each byte that is not part of a
// valid sequence; for UTF-16, one for each unpaired surrogate.
enum class OnInvalid { Fail, Replace };

// Appends the UTF-8 form of `count` UTF-16 units to `out`. Returns false on an
// unpaired surrogate when `mode` is Fail (out then holds a partial result).
bool Utf16ToUtf8(const char16_t* text, size_t count, std::string& out, OnInvalid mode);

// Appends the UTF-16 form of `count` bytes of UTF-8 to `out`. Returns false on
// an invalid sequence (overlong, surrogate, beyond U+10FFFF, cut) in Fail mode.
bool Utf8ToUtf16(const char* text, size_t count, std::u16string& out, OnInvalid mode);

}  // namespace qdutf

#endif  // QD_UTF_H
