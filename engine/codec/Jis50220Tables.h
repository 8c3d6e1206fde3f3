#pragma once
// The tables the JIS codec runs on, derived from the 932 tables when the program is compiled, so
// that no start pays for them. For the codec's own source and for the straight ways between
// bytes, which take their pairs from the same tables; the rest of the engine goes through
// Jis50220.h.

#include "engine/charset/JisRowCell.h"
#include "engine/codec/Cp932Tables.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace karvo::jis50220::tables {

namespace t = cp932_tables;
using cp932::tables::kUnmapped;

// What the encoder writes for a 932 code: below 0x100 a byte in ASCII mode, else a JIS code.
constexpr std::uint16_t JisValueOf(std::uint16_t code)
{
    if (code < 0x100) {
        if (code < 0xA1 || code > 0xDF)
            return code;
        code = t::kHalfToFullKana[code - 0xA1];
    }
    if (code >= 0xFA40 && code <= 0xFC4B) {
        const auto* twin = std::lower_bound(t::kIbmTwins.begin(), t::kIbmTwins.end(), code,
                                            [](const t::IbmTwin& e, std::uint16_t c) { return e.ibm < c; });
        if (twin != t::kIbmTwins.end() && twin->ibm == code)
            code = twin->twin;
    }
    return jis::ShiftJisCodeToRowCell(code);
}

// The character of a JIS code in rows 0x21-0x92, cells 0x21-0x7E.
constexpr char16_t JisCodeToUnit(std::uint8_t row, std::uint8_t cell)
{
    if (row == 0x2A) // half-width katakana by their cell
        return cell <= 0x5F ? static_cast<char16_t>(0xFF40 + cell) : kUnmapped;
    const std::uint16_t code = jis::RowCellToShiftJisCode(row, cell);
    const unsigned leadRow = t::kLeadRow[code >> 8];
    return leadRow == 0 ? kUnmapped : t::kDoubleByte[(leadRow - 1) * 256 + (code & 0xFF)];
}

constexpr bool InRange(std::uint8_t row, std::uint8_t cell)
{
    return row >= jis::kFirstRow && row <= jis::kLastRow && cell >= jis::kFirstCell && cell <= jis::kLastCell;
}

// A code that makes no character; 21 26 (932's 81 45) is the one that truly is U+30FB.
constexpr bool IsMalformed(char16_t unit, std::uint8_t row, std::uint8_t cell)
{
    return unit == kUnmapped && !(row == 0x21 && cell == 0x26);
}

// What a value of the encoder's table reads back as.
constexpr char16_t ReadBack(std::uint16_t value)
{
    return value <= 0xFF ? t::kSingleByte[value]
                         : JisCodeToUnit(static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
}

// The fast codecs' tables, derived from the 932 tables when the program is compiled. The decoding
// table holds 0 where a code makes no character, so that such a code leaves the fast path.
// It is indexed by the two bytes as one number, 00 00 to FF FF, and holds 0 for every byte outside
// the rows and cells too: one test then sends both a byte out of range and a code that makes no
// character off the fast path, with no test of the range.
inline constexpr auto kJisDecode = [] {
    std::array<char16_t, 0x10000> table {};
    for (unsigned row = jis::kFirstRow; row <= jis::kLastRow; ++row) {
        for (unsigned cell = jis::kFirstCell; cell <= jis::kLastCell; ++cell) {
            const char16_t unit = JisCodeToUnit(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell));
            table[row << 8 | cell] =
                IsMalformed(unit, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell)) ? 0 : unit;
        }
    }
    return table;
}();

// In the encoder's table, a unit that does not come back as itself (best fit, "?", half-width
// katakana written full-width): 0, which no unit that reaches the table (from U+0080 on) is
// written as, so that it leaves the fast loops where they end anyway.
inline constexpr std::uint16_t kLossy = 0;

// The encoder's table: the value of each unit that comes back as itself, kLossy for the others.
inline constexpr auto kFastValues = [] {
    std::array<std::uint16_t, 0x10000> values {};
    for (unsigned unit = 0; unit < values.size(); ++unit) {
        const std::uint16_t value = JisValueOf(cp932::tables::CodeOf(static_cast<char16_t>(unit)));
        values[unit] = ReadBack(value) == unit ? value : kLossy;
    }
    return values;
}();

} // namespace karvo::jis50220::tables
