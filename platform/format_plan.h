// The first pass of the library's own formatter (own_format.h): reads a
// format alone, without its arguments, decides whether every conversion in
// it is the library's own, and records its pieces for the second pass.
#ifndef QD_FORMAT_PLAN_H
#define QD_FORMAT_PLAN_H

#include <cstddef>

#include "platform/own_format.h"

namespace ownformat {

// The flags of a conversion.
enum Flag : unsigned {
    kLeft = 1,       // -
    kPlus = 2,       // +
    kSpace = 4,      // ' '
    kAlternate = 8,  // #
    kZero = 16,      // 0
};

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize, kIntMax, kPtrDiff, kInt32, kInt64 };

constexpr int kNoPrecision = -1;

// One conversion as written in the format: "%", flags, width, precision,
// length modifier and its letter.
struct Conversion {
    unsigned flags;
    bool widthFromArgument;
    bool precisionFromArgument;
    int width;
    int precision;
    Length length;
    char letter;  // d, i, u, ...; 0: none
};
constexpr Conversion kBareConversion = {0, false, false, 0, kNoPrecision, Length::kNone, 0};

// A piece of a format: literal text, then the conversion that follows it
// (letter 0: none, at the format's end or after a "%%", whose first '%' ends
// the text).
struct Piece {
    const char* text;
    size_t length;
    Conversion conversion;
};

// A format, piece by piece, so that the second pass reads no character
// twice: its first kPlannedPieces pieces, and where the rest begins.
constexpr size_t kPlannedPieces = 16;
struct Plan {
    Piece pieces[kPlannedPieces];
    size_t count;
    const char* rest;  // null: every piece is planned; else plan it from there next
};

// Whether every conversion of the format from `p` on is the library's own
// under `rules`, reading no argument; records the first pieces in `plan`.
bool PlanFormat(const OwnFormatRules& rules, const char* p, Plan* plan);

}  // namespace ownformat

#endif  // QD_FORMAT_PLAN_H
