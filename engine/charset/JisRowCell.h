#pragma once
// The arithmetic between a JIS X 0208 row and cell and the Shift-JIS pair of the same place, which
// code pages 932 and 50220 share, and the rows and cells they use. Below both the codecs and the
// vector kernels, so that neither reaches into the other for it; it includes nothing of the engine.

#include <cstdint>

namespace karvo::jis {

// JIS code (row << 8 | cell) of a 932 double-byte code, and back. RowCellToShiftJisCode takes rows
// 0x21-0x92 and cells 0x21-0x7E.
constexpr std::uint16_t ShiftJisCodeToRowCell(std::uint16_t code)
{
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    unsigned row = ((lead < 0xA0 ? lead - 0x81 : lead - 0xC1) << 1) + 0x21;
    unsigned cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x7E;
    } else {
        cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<std::uint16_t>(row << 8 | cell);
}

constexpr std::uint16_t RowCellToShiftJisCode(std::uint8_t row, std::uint8_t cell)
{
    const unsigned pairIndex = (row - 0x21u) >> 1;
    const unsigned lead = pairIndex + (pairIndex < 0x1F ? 0x81 : 0xC1);
    unsigned trail;
    if (((row - 0x21u) & 1) == 0)
        trail = cell + (cell < 0x60 ? 0x1Fu : 0x20u);
    else
        trail = cell + 0x7Eu;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

inline constexpr std::uint8_t kFirstRow = 0x21;
inline constexpr std::uint8_t kLastRow = 0x92; // the last user-defined row
inline constexpr std::uint8_t kFirstCell = 0x21;
inline constexpr std::uint8_t kLastCell = 0x7E;

} // namespace karvo::jis
