// Reading a format: the conversions the library formats itself, and every
// other conversion found without reading an argument.
#include "platform/format_plan.h"

namespace ownformat {
namespace {
// Reads a field of up to kOwnFormatWidestField written in decimal; false when wider.
bool ReadDecimal(const char*& p, int* value) {
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > kOwnFormatWidestField) return false;
    }
    *value = v;
    return true;
}

// Reads a length modifier the rules let this formatter take; false for another.
bool ReadLength(const OwnFormatRules& rules, const char*& p, Length* length) {
    switch (*p) {
        case 'h':
            if (p[1] != 'h') {
                *length = Length::kShort;
                p += 1;
                return true;
            }
            *length = Length::kChar;
            p += 2;
            return rules.c99Lengths;
        case 'l':
            *length = p[1] == 'l' ? Length::kLongLong : Length::kLong;
            p += p[1] == 'l' ? 2 : 1;
            return true;
        case 'z': *length = Length::kSize; ++p; return rules.c99Lengths;
        case 'j': *length = Length::kIntMax; ++p; return rules.c99Lengths;
        case 't': *length = Length::kPtrDiff; ++p; return rules.c99Lengths;
        case 'I':
            if (!rules.microsoftLengths) return false;
            if (p[1] == '3' && p[2] == '2') *length = Length::kInt32;
            else if (p[1] == '6' && p[2] == '4') *length = Length::kInt64;
            else return false;
            p += 3;
            return true;
        default: return true;  // no length modifier
    }
}

// Whether this formatter takes the conversion as written: the combinations
// whose text the C standard defines; %p without flags or precision but '-'
// (each formatter writes pointers its own way).
bool IsOwn(const Conversion& s) {
    const bool precision = s.precision != kNoPrecision || s.precisionFromArgument;
    switch (s.letter) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            return true;
        case 'c':
            return s.length == Length::kNone && (s.flags & (kAlternate | kZero)) == 0 && !precision;
        case 's':
            return s.length == Length::kNone && (s.flags & (kAlternate | kZero)) == 0;
        case 'p':
            return s.length == Length::kNone && (s.flags & ~kLeft) == 0 && !precision;
        default:
            return false;
    }
}

// Reads the conversion after a '%' up to its letter; false when it is
// not one of this formatter's own. A bare "%%" is not read here.
bool ReadConversion(const OwnFormatRules& rules, const char*& p, Conversion* s) {
    *s = kBareConversion;
    switch (*p) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c': case 's': case 'p':
            s->letter = *p++;  // no flags, fields or length: most formats' case
            return true;
        default: break;
    }
    for (;; ++p) {
        switch (*p) {
            case '-': s->flags |= kLeft; continue;
            case '+': s->flags |= kPlus; continue;
            case ' ': s->flags |= kSpace; continue;
            case '#': s->flags |= kAlternate; continue;
            case '0': s->flags |= kZero; continue;
            default: break;
        }
        break;
    }
    if (*p == '*') {
        s->widthFromArgument = true;
        ++p;
    } else if (!ReadDecimal(p, &s->width)) {
        return false;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            s->precisionFromArgument = true;
            ++p;
        } else if (!ReadDecimal(p, &s->precision)) {
            return false;
        }
    }
    if (!ReadLength(rules, p, &s->length)) return false;
    s->letter = *p++;
    return IsOwn(*s);
}

// The characters that end a format's literal text.
constexpr struct EndsText {
    bool at[256];
    constexpr EndsText() : at() {
        at[0] = true;
        at[static_cast<unsigned char>('%')] = true;
    }
    bool operator[](unsigned char c) const { return at[c]; }
} kEndsText;

// The end of the literal text at `p`: its '%' or the format's end. Four
// characters a step, each read only once the one before it is known to be text.
const char* EndOfText(const char* p) {
    for (;; p += 4) {
        if (kEndsText[static_cast<unsigned char>(p[0])]) return p;
        if (kEndsText[static_cast<unsigned char>(p[1])]) return p + 1;
        if (kEndsText[static_cast<unsigned char>(p[2])]) return p + 2;
        if (kEndsText[static_cast<unsigned char>(p[3])]) return p + 3;
    }
}

}  // namespace

// A format left to the platform costs only this scan.
bool PlanFormat(const OwnFormatRules& rules, const char* p, Plan* plan) {
    plan->count = 0;
    plan->rest = nullptr;
    Piece unplanned;  // the pieces past the plan are read into this one
    for (;;) {
        const bool planned = plan->count < kPlannedPieces;
        if (!planned && !plan->rest) plan->rest = p;
        Piece& piece = planned ? plan->pieces[plan->count++] : unplanned;
        piece.text = p;
        p = EndOfText(p);
        piece.length = static_cast<size_t>(p - piece.text);
        piece.conversion.letter = 0;
        if (*p == 0) return true;
        if (*++p == '%') {
            ++piece.length;  // the text goes on after "%%" in a piece of its own
            ++p;
        } else if (!ReadConversion(rules, p, &piece.conversion)) {
            return false;
        }
    }
}

}  // namespace ownformat
