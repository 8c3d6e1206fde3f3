#pragma once
// Code page 51932 as the 932 tables give it: a pair of bytes A1-FE is the JIS X 0208 row and cell
// plus 0x80 each, read and written as 932 reads and writes that place, and 8E before A1-DF is the
// half-width katakana 932 writes as that byte alone. The generated tables hold the bytes read alone,
// the lead bytes, and whatever the platform does otherwise than that rule. For the 51932 codec's
// own sources: the rest of the engine goes through Cp51932.h.

#include "engine/charset/JisRowCell.h"
#include "engine/codec/Cp51932.h"
#include "engine/codec/Cp932Tables.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/codec/generated/cp51932_tables.inc"

namespace karvo::cp51932::tables {

namespace t = cp51932_tables;
namespace t932 = cp932_tables;

inline constexpr std::uint8_t kKanaPrefix = 0x8E;
// The last JIS X 0208 row a pair of bytes A1-FE reaches.
inline constexpr std::uint8_t kLastRow = 0xFE - 0x80;

constexpr bool IsLead(std::uint8_t byte)
{
    return t::kLeadByte[byte] != 0;
}

// The character of a lead byte and the byte after it; 0 where they make none (U+30FB, both bytes
// taken), and for a byte that is no lead byte. A1 A6 is the one pair that truly is U+30FB.
constexpr char16_t PairOf(std::uint8_t lead, std::uint8_t trail)
{
    const std::uint16_t code = static_cast<std::uint16_t>(lead << 8 | trail);
    const auto* unlike = std::lower_bound(t::kPairsUnlike932.begin(), t::kPairsUnlike932.end(), code,
                                          [](const t::PairReading& e, std::uint16_t c) { return e.code < c; });
    if (unlike != t::kPairsUnlike932.end() && unlike->code == code)
        return unlike->unit == kUnmapped && code != 0xA1A6 ? 0 : unlike->unit;
    if (trail < 0xA1 || trail == 0xFF)
        return 0;
    if (lead == kKanaPrefix)
        return trail <= 0xDF ? t932::kSingleByte[trail] : 0;
    if (lead < 0xA1 || lead == 0xFF)
        return 0;
    return cp932::tables::kPairs[jis::RowCellToShiftJisCode(lead - 0x80, trail - 0x80)];
}

// The 51932 code of a 932 code: a single byte as 0x00XX, a pair as lead << 8 | trail; "?" for a
// code that has no place here (932's single bytes FD and FE, its user-defined rows).
constexpr std::uint16_t CarriedOver(std::uint16_t code)
{
    if (code < 0x100) {
        if (code < 0xA1 || code == 0xFF)
            return code;
        return code <= 0xDF ? static_cast<std::uint16_t>(kKanaPrefix << 8 | code) : '?';
    }
    if (code >= 0xFA40 && code <= 0xFC4B) {
        const auto* twin = std::lower_bound(t932::kIbmTwins.begin(), t932::kIbmTwins.end(), code,
                                            [](const t932::IbmTwin& e, std::uint16_t c) { return e.ibm < c; });
        if (twin != t932::kIbmTwins.end() && twin->ibm == code)
            code = twin->twin;
    }
    const std::uint16_t rowCell = jis::ShiftJisCodeToRowCell(code);
    return (rowCell >> 8) <= kLastRow ? static_cast<std::uint16_t>(rowCell | 0x8080) : '?';
}

// The 51932 code written for a unit: a single byte as 0x00XX, a pair as lead << 8 | trail.
constexpr std::uint16_t CodeOf(char16_t unit)
{
    const auto* unlike = std::lower_bound(t::kCodesUnlike932.begin(), t::kCodesUnlike932.end(), unit,
                                          [](const t::UnitCode& e, char16_t u) { return e.unit < u; });
    if (unlike != t::kCodesUnlike932.end() && unlike->unit == unit)
        return unlike->code;
    return CarriedOver(cp932::tables::CodeOf(unit));
}

// The character a 51932 code reads as.
constexpr char16_t DecodeCode(std::uint16_t code)
{
    if (code < 0x100)
        return t::kSingleByte[code];
    const char16_t c = PairOf(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code));
    return c == 0 ? kUnmapped : c;
}

// The decoder's table, indexed by the two bytes as one number, 00 00 to FF FF: each pair's
// character, and 0 for every pair that makes none and wherever the first byte is no lead byte, so
// that one test sends all of them off the fast path.
inline constexpr auto kPairs = [] {
    std::array<char16_t, 0x10000> pairs {};
    for (unsigned lead = 0x80; lead < 0x100; ++lead)
        for (unsigned trail = 0xA1; IsLead(static_cast<std::uint8_t>(lead)) && trail < 0xFF; ++trail)
            pairs[lead << 8 | trail] = PairOf(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
    return pairs;
}();

// The encoder's table, as kernels::EncodeByTable reads it: the code of each unit that comes back as
// itself, 0 for the others, so that the rare path alone looks further; and one entry more, which
// the vector reads read past the last.
inline constexpr auto kFaithfulCodes = [] {
    std::array<std::uint16_t, 0x10000 + 1> codes {};
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::uint16_t code = CodeOf(static_cast<char16_t>(unit));
        codes[unit] = DecodeCode(code) == unit ? code : 0;
    }
    return codes;
}();

} // namespace karvo::cp51932::tables
