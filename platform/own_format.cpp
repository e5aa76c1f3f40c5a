// The conversions d i u x X o c s p and %%, with the flags, widths, precisions
// and length modifiers of the C standard, from the standard's definitions.
// The first pass (format_plan.h) reads the format alone and decides whether
// it is the library's own; this second one reads the arguments and writes.
#include "platform/own_format.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/format_plan.h"

namespace ownformat {
namespace {
// memcpy, with the short copies of most pieces inline: two copies of a fixed
// size that overlap in the middle, reading and writing only the `count` bytes.
void Copy(char* to, const char* from, size_t count) {
    if (count >= 8 && count <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4 && count < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count >= 1 && count < 4) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    } else if (count > 16) {
        std::memcpy(to, from, count);
    }
}

// The text so far: `length` characters, the first `limit` of them stored.
class Output {
public:
    Output(char* buffer, size_t limit) : buffer_(buffer), limit_(limit) {}

    void Put(const char* text, size_t count) {
        if (length_ < limit_) Copy(buffer_ + length_, text, Fitting(count));
        length_ += count;
    }
    void Fill(char c, size_t count) {
        if (count != 0 && length_ < limit_) std::memset(buffer_ + length_, c, Fitting(count));
        length_ += count;
    }
    uint64_t length() const { return length_; }
    bool cut() const { return length_ > limit_; }  // some of the text was not stored
    char* end() const { return buffer_ + (cut() ? limit_ : length_); }

private:
    size_t Fitting(size_t count) const {
        const uint64_t room = limit_ - length_;
        return count < room ? count : static_cast<size_t>(room);
    }

    char* buffer_;
    size_t limit_;
    uint64_t length_ = 0;  // 64 bits: past what a size_t of i386 counts
};

// The argument list, walked by the conversions in turn.
struct Arguments {
    va_list list;
};

// Takes the width and precision that * gives; false when one is wider than this formatter's fields.
bool TakeStarFields(Conversion* s, Arguments& args) {
    if (s->widthFromArgument) {
        const int width = va_arg(args.list, int);
        if (width < -kOwnFormatWidestField || width > kOwnFormatWidestField) return false;
        if (width < 0) s->flags |= kLeft;  // a negative width is the '-' flag and its magnitude
        s->width = width < 0 ? -width : width;
    }
    if (s->precisionFromArgument) {
        const int precision = va_arg(args.list, int);
        if (precision < -kOwnFormatWidestField || precision > kOwnFormatWidestField) return false;
        s->precision = precision < 0 ? kNoPrecision : precision;  // a negative precision is none
    }
    return true;
}

// The argument of a signed conversion, converted to the type its length names.
intmax_t TakeSigned(Length length, Arguments& args) {
    switch (length) {
        case Length::kChar: return static_cast<signed char>(va_arg(args.list, int));
        case Length::kShort: return static_cast<short>(va_arg(args.list, int));
        case Length::kLong: return va_arg(args.list, long);
        case Length::kLongLong: return va_arg(args.list, long long);
        case Length::kSize: return va_arg(args.list, std::make_signed_t<size_t>);
        case Length::kIntMax: return va_arg(args.list, intmax_t);
        case Length::kPtrDiff: return va_arg(args.list, ptrdiff_t);
        case Length::kInt32: return va_arg(args.list, int32_t);
        case Length::kInt64: return va_arg(args.list, int64_t);
        case Length::kNone: break;
    }
    return va_arg(args.list, int);
}

uintmax_t TakeUnsigned(Length length, Arguments& args) {
    switch (length) {
        case Length::kChar: return static_cast<unsigned char>(va_arg(args.list, unsigned));
        case Length::kShort: return static_cast<unsigned short>(va_arg(args.list, unsigned));
        case Length::kLong: return va_arg(args.list, unsigned long);
        case Length::kLongLong: return va_arg(args.list, unsigned long long);
        case Length::kSize: return va_arg(args.list, size_t);
        case Length::kIntMax: return va_arg(args.list, uintmax_t);
        case Length::kPtrDiff: return va_arg(args.list, std::make_unsigned_t<ptrdiff_t>);
        case Length::kInt32: return va_arg(args.list, uint32_t);
        case Length::kInt64: return va_arg(args.list, uint64_t);
        case Length::kNone: break;
    }
    return va_arg(args.list, unsigned);
}

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";

// Writes the digits of `value` (not 0) in `Base` backwards, ending before
// `end`; returns the first. A constant base divides by multiplying or
// shifting, in 32 bits once the value fits (i386 divides 64 bits in a call).
template <unsigned Base>
char* PutDigits(char* end, uintmax_t value, const char* alphabet) {
    char* p = end;
    for (; value > UINT32_MAX; value /= Base) *--p = alphabet[value % Base];
    for (uint32_t small = static_cast<uint32_t>(value); small != 0; small /= Base) *--p = alphabet[small % Base];
    return p;
}

// Room for the digits of the widest integer in octal.
constexpr size_t kMostDigits = (sizeof(uintmax_t) * CHAR_BIT + 2) / 3;

// What fills a field of `count` characters to the width.
size_t Padding(const Conversion& s, size_t count) {
    const size_t width = static_cast<size_t>(s.width);
    return width > count ? width - count : 0;
}

void PutPadded(const Conversion& s, const char* text, size_t count, Output& out) {
    const size_t blanks = Padding(s, count);
    if (blanks != 0 && (s.flags & kLeft) == 0) out.Fill(' ', blanks);
    out.Put(text, count);
    if (blanks != 0 && (s.flags & kLeft) != 0) out.Fill(' ', blanks);
}

// d i u o x X: sign or prefix, zeros, digits, with the width's padding.
void PutInteger(const OwnFormatRules& rules, const Conversion& s, bool negative, uintmax_t magnitude, Output& out) {
    const char c = s.letter;
    const unsigned base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
    char digits[kMostDigits];
    char* const end = digits + sizeof digits;
    char* first = end;
    if (magnitude != 0) {
        const char* alphabet = c == 'X' ? kUpperDigits : kLowerDigits;
        first = base == 10 ? PutDigits<10>(end, magnitude, alphabet)
                : base == 16 ? PutDigits<16>(end, magnitude, alphabet)
                             : PutDigits<8>(end, magnitude, alphabet);
    } else if (s.precision != 0) {
        *--first = '0';  // a precision of 0 writes no digit for the value 0
    }
    const size_t count = static_cast<size_t>(end - first);
    if (s.flags == 0 && s.width == 0 && s.precision == kNoPrecision && !negative) {
        out.Put(first, count);  // the plain number, most formats' case
        return;
    }

    char prefix[2];
    size_t prefixLength = 0;
    if (c == 'd' || c == 'i') {
        if (negative) prefix[prefixLength++] = '-';
        else if (s.flags & kPlus) prefix[prefixLength++] = '+';
        else if (s.flags & kSpace) prefix[prefixLength++] = ' ';
    } else if (base == 16 && (s.flags & kAlternate) && magnitude != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = c;
    }

    const size_t precision = s.precision == kNoPrecision ? 1 : static_cast<size_t>(s.precision);
    size_t zeros = precision > count ? precision - count : 0;
    // # with o makes the first digit a zero.
    if (c == 'o' && (s.flags & kAlternate) && zeros == 0 && (count == 0 || *first != '0') &&
        !(rules.alternateOctalOfZeroIsEmpty && magnitude == 0)) {
        zeros = 1;
    }
    size_t blanks = Padding(s, prefixLength + zeros + count);
    const bool zeroPads = (s.flags & (kZero | kLeft)) == kZero &&
                          (s.precision == kNoPrecision || rules.zeroFlagWithPrecision);
    if (zeroPads) {
        zeros += blanks;
        blanks = 0;
    }
    if (blanks != 0 && (s.flags & kLeft) == 0) out.Fill(' ', blanks);
    out.Put(prefix, prefixLength);
    out.Fill('0', zeros);
    out.Put(first, count);
    if (blanks != 0 && (s.flags & kLeft) != 0) out.Fill(' ', blanks);
}

void PutText(const OwnFormatRules& rules, const Conversion& s, const char* text, Output& out) {
    if (!text) {
        const size_t whole = std::strlen(rules.nullText);
        const bool cut = s.precision != kNoPrecision && static_cast<size_t>(s.precision) < whole;
        const size_t shown = !cut ? whole : rules.nullTextWholeOrNothing ? 0 : static_cast<size_t>(s.precision);
        PutPadded(s, rules.nullText, shown, out);
        return;
    }
    size_t count;
    if (s.precision == kNoPrecision) {
        count = std::strlen(text);
    } else {
        // No byte past the precision is read: the text need not be terminated.
        const void* terminator = std::memchr(text, 0, static_cast<size_t>(s.precision));
        count = terminator ? static_cast<size_t>(static_cast<const char*>(terminator) - text)
                           : static_cast<size_t>(s.precision);
    }
    PutPadded(s, text, count, out);
}

void PutPointer(const OwnFormatRules& rules, const Conversion& s, const void* pointer, Output& out) {
    if (!pointer && rules.nullPointerText) {
        PutPadded(s, rules.nullPointerText, std::strlen(rules.nullPointerText), out);
        return;
    }
    char text[2 * sizeof(uintptr_t) + 8];  // the digits, zeros to pointerMinDigits, the prefix
    char* const end = text + sizeof text;
    const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    char* first = PutDigits<16>(end, value, rules.pointerUpperCase ? kUpperDigits : kLowerDigits);
    while (static_cast<size_t>(end - first) < rules.pointerMinDigits) *--first = '0';
    const size_t prefixLength = std::strlen(rules.pointerPrefix);
    first -= prefixLength;
    std::memcpy(first, rules.pointerPrefix, prefixLength);
    PutPadded(s, first, static_cast<size_t>(end - first), out);
}

// One conversion with its arguments; false when a field taken with * is too
// wide, or when the rules leave the text to the platform.
bool PutConversion(const OwnFormatRules& rules, Conversion& s, Arguments& args, Output& out) {
    if ((s.widthFromArgument || s.precisionFromArgument) && !TakeStarFields(&s, args)) return false;
    switch (s.letter) {
        case 'd':
        case 'i': {
            const intmax_t value = TakeSigned(s.length, args);
            const uintmax_t magnitude = value < 0 ? 0 - static_cast<uintmax_t>(value) : static_cast<uintmax_t>(value);
            PutInteger(rules, s, value < 0, magnitude, out);
            return true;
        }
        case 'c': {
            const char c = static_cast<char>(static_cast<unsigned char>(va_arg(args.list, int)));
            PutPadded(s, &c, 1, out);
            return !(rules.cutCharIsPlatforms && out.cut());
        }
        case 's': PutText(rules, s, va_arg(args.list, const char*), out); return true;
        case 'p': PutPointer(rules, s, va_arg(args.list, const void*), out); return true;
        default: PutInteger(rules, s, false, TakeUnsigned(s.length, args), out); return true;
    }
}

// The second pass, over a format the first found the library's own; false
// when a field taken with * or the rules leave it to the platform after all.
bool PutFormat(const OwnFormatRules& rules, Plan& plan, Arguments& args, Output& out) {
    for (;;) {
        for (size_t i = 0; i < plan.count; ++i) {
            Piece& piece = plan.pieces[i];
            out.Put(piece.text, piece.length);
            if (piece.conversion.letter != 0 && !PutConversion(rules, piece.conversion, args, out)) return false;
        }
        if (!plan.rest) return true;
        PlanFormat(rules, plan.rest, &plan);  // the next pieces, already found the library's own
    }
}
}  // namespace
}  // namespace ownformat

bool OwnFormatV(const OwnFormatRules& rules, char* buffer, size_t capacity, const char* format, va_list args,
                int* result) {
    ownformat::Plan plan;
    if (!format || !ownformat::PlanFormat(rules, format, &plan)) return false;
    ownformat::Output out(buffer, rules.fillsWholeBound || capacity == 0 ? capacity : capacity - 1);
    ownformat::Arguments walked;
    va_copy(walked.list, args);
    const bool own = ownformat::PutFormat(rules, plan, walked, out);
    va_end(walked.list);
    // A text longer than an int can count is the platform's to report.
    if (!own || out.length() > INT_MAX) return false;
    const int length = static_cast<int>(out.length());
    if (rules.fillsWholeBound) {
        if (static_cast<size_t>(length) < capacity) *out.end() = 0;
        *result = static_cast<size_t>(length) <= capacity ? length : -1;
    } else {
        if (capacity > 0) *out.end() = 0;
        *result = length;
    }
    return true;
}
