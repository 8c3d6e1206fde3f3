#pragma once
// What the ANSI code page makes of each UTF-16 code unit, as tables: the dictionary conversion
// writes its output in that code page, and reducing a line to what it can hold one unit at a time
// is the same as encoding the line whole and decoding it back (932 maps character by character; a
// surrogate, paired or not, becomes one "?" per unit).

#include "engine/codec/LossReport.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace karvo {

// In AnsiTables::written, a unit that the code page does not hold as itself: neither one byte nor
// two, so that writing it leaves the fast path.
inline constexpr std::uint16_t kLossy = 0x100;

struct AnsiTables {
    std::array<char16_t, 0x10000> reduced;      // the unit after the round trip
    std::array<std::uint16_t, 0x10000> code;    // the bytes of a unit: one as 0x00XX, two as 0xLLTT
    std::array<std::uint16_t, 0x10000> written; // code, or kLossy when the unit does not come back as itself
};

// Made once, with the codec itself, on first use.
const AnsiTables& AnsiReduction();

// Notes in `loss`, if any, a unit that the code page does not hold as itself, `at` units into the text.
void NoteReduced(LossLog* loss, std::ptrdiff_t at, char16_t unit, char16_t reduced);

// Writes `code` (from AnsiTables::code) as its one or two bytes at d; returns the end.
inline char* PutCode(char* d, std::uint16_t code)
{
    if (code < 0x100) {
        *d++ = static_cast<char>(code);
    } else {
        d[0] = static_cast<char>(code >> 8);
        d[1] = static_cast<char>(code);
        d += 2;
    }
    return d;
}

} // namespace karvo
