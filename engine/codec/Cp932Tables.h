#pragma once
// The tables the 932 and JIS codecs run on, derived from the generated 932 tables when the program
// is compiled, so that no start pays for them and they are paged in from the program's file as
// they are read. For the codecs' own sources and the straight ways between bytes, which take their
// pairs from the same tables: the rest of the engine goes through Cp932.h.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/codec/generated/cp932_tables.inc"

namespace karvo::cp932::tables {

namespace t = cp932_tables;

// What a byte sequence that makes no character reads as: what a lead byte alone reads as.
inline constexpr char16_t kUnmapped = t::kSingleByte[0x81];

// The 932 code written for a unit: a single byte as 0x00XX, a pair as 0xLLTT.
constexpr std::uint16_t CodeOf(char16_t unit)
{
    return t::kEncodePages[t::kEncodePageIndex[unit >> 8]][unit & 0xFF];
}

// The character a 932 code reads as.
constexpr char16_t DecodeCode(std::uint16_t code)
{
    if (code < 0x100)
        return t::kSingleByte[code];
    const unsigned row = t::kLeadRow[code >> 8];
    return row == 0 ? kUnmapped : t::kDoubleByte[(row - 1) * 256 + (code & 0xFF)];
}

// The pair table indexed by the two bytes as one number, 00 00 to FF FF, with 0 where a pair makes
// no character (a trail byte of 00 already has 0), for every byte that is no lead byte, and for
// the single bytes between the two ranges of lead bytes, so that one test sends every malformed
// pair off the decoder's fast path, and no test of the range is needed. 81 45, the one pair that
// truly is U+30FB, keeps its character.
inline constexpr auto kPairs = [] {
    std::array<char16_t, 0x10000> pairs {};
    for (unsigned lead = 0x81; lead <= 0xFF; ++lead) {
        const unsigned row = t::kLeadRow[lead];
        for (unsigned trail = 0; row != 0 && trail < 256; ++trail) {
            const char16_t c = t::kDoubleByte[(row - 1) * 256 + trail];
            const bool malformed = c == kUnmapped && !(lead == 0x81 && trail == 0x45);
            pairs[lead << 8 | trail] = malformed ? 0 : c;
        }
    }
    return pairs;
}();

// In the encoder's table, what a unit that does not come back as itself is written as: 0, which
// no unit that reaches the table (from U+0080 on) is written as, so that only the rare path of
// single bytes looks for it.
inline constexpr std::uint16_t kLossy = 0;

// The encoder's table: the code of each unit that comes back as itself, kLossy for the others,
// so that the rare path alone looks further; and one entry more, which the vector reads read past
// the last.
inline constexpr auto kFaithfulCodes = [] {
    std::array<std::uint16_t, 0x10000 + 1> codes {};
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::uint16_t code = CodeOf(static_cast<char16_t>(unit));
        codes[unit] = DecodeCode(code) == unit ? code : kLossy;
    }
    return codes;
}();

} // namespace karvo::cp932::tables
