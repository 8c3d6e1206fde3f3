// The kernels that turn pairs of JIS X 0208 into pairs of Shift-JIS and back by arithmetic, on the
// rows where code page 932 keeps its characters in place.
// Each scalar twin first, then its vector loop, which foreach_target.h compiles for every
// instruction set the compiler can target (Dispatch.cpp chooses one). Tails shorter than a vector
// go through the scalar steps, so that no load or store strays past the ranges the caller gave.

#include "engine/kernels/TextKernels.h"

#include "engine/charset/JisRowCell.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernels/JisPairs.cpp"
#include <hwy/foreach_target.h> // before highway.h

#include <hwy/highway.h>

// Compiled once: the scalar steps that the twins and the vector loops' tails share, and the twins.
#ifndef KARVO_KERNELS_JIS_PAIRS_ONCE
#define KARVO_KERNELS_JIS_PAIRS_ONCE
namespace karvo::kernels {

namespace step {

// The last cell of a JIS X 0208 row that JisPairsToShiftJis takes (its cells from 0x21 up to it),
// or 0 for a row it leaves: the others hold cells that make no character, or characters that 932
// writes on another row (NEC's duplicates of row 2, the NEC-selected IBM rows).
constexpr std::uint8_t LastPlainCell(std::uint8_t row)
{
    if (row == 0x24)
        return 0x73; // hiragana
    if (row == 0x25)
        return 0x76; // katakana
    if (row == 0x4F)
        return 0x53; // the end of level 1
    return row == 0x21 || (row >= 0x30 && row <= 0x73) ? 0x7E : 0;
}

// JisPairsToShiftJis from pair i on.
inline std::size_t JisPairsToShiftJisFrom(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d, std::size_t i)
{
    for (; i < pairs; ++i) {
        const std::uint8_t row = s[2 * i], cell = s[2 * i + 1];
        if (cell < 0x21 || cell > LastPlainCell(row))
            break;
        const std::uint16_t code = jis::RowCellToShiftJisCode(row, cell);
        d[2 * i] = static_cast<std::uint8_t>(code >> 8);
        d[2 * i + 1] = static_cast<std::uint8_t>(code);
    }
    return i;
}

// ShiftJisPairsToJis from pair i on.
inline std::size_t ShiftJisPairsToJisFrom(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d, std::size_t i)
{
    for (; i < pairs; ++i) {
        const std::uint8_t lead = s[2 * i], trail = s[2 * i + 1];
        if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) || trail < 0x40 || trail == 0x7F ||
            trail > 0xFC)
            break;
        const std::uint16_t code = jis::ShiftJisCodeToRowCell(static_cast<std::uint16_t>(lead << 8 | trail));
        if ((code & 0xFF) > LastPlainCell(static_cast<std::uint8_t>(code >> 8)))
            break;
        d[2 * i] = static_cast<std::uint8_t>(code >> 8);
        d[2 * i + 1] = static_cast<std::uint8_t>(code);
    }
    return i;
}

} // namespace step

namespace scalar {

std::size_t JisPairsToShiftJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d)
{
    return step::JisPairsToShiftJisFrom(s, pairs, d, 0);
}

std::size_t ShiftJisPairsToJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d)
{
    return step::ShiftJisPairsToJisFrom(s, pairs, d, 0);
}

} // namespace scalar

} // namespace karvo::kernels
#endif

// Compiled for each instruction set.
HWY_BEFORE_NAMESPACE();
namespace karvo::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using U8 = hn::ScalableTag<std::uint8_t>;

// The last cells of JIS rows, as LastPlainCell has them.
hn::Vec<U8> LastPlainCells(hn::Vec<U8> row)
{
    const U8 d;
    hn::Vec<U8> last = hn::IfThenElseZero(
        hn::Or(hn::Eq(row, hn::Set(d, 0x21)), hn::Lt(hn::Sub(row, hn::Set(d, 0x30)), hn::Set(d, 0x44))),
        hn::Set(d, 0x7E));
    last = hn::IfThenElse(hn::Eq(row, hn::Set(d, 0x24)), hn::Set(d, 0x73), last);
    last = hn::IfThenElse(hn::Eq(row, hn::Set(d, 0x25)), hn::Set(d, 0x76), last);
    return hn::IfThenElse(hn::Eq(row, hn::Set(d, 0x4F)), hn::Set(d, 0x53), last);
}

std::size_t JisPairsToShiftJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* o)
{
    // A pair to a lane, as many as the vector holds: a run of kana and kanji is some 36 pairs
    // long, and most of the time here goes to finding where it ends (measured with AVX-512: 64
    // pairs a step beat 32).
    const U8 d;
    using V = hn::Vec<U8>;
    const std::size_t N = hn::Lanes(d);
    const V full = hn::Set(d, 0x7E);
    std::size_t i = 0;
    for (; i + N <= pairs; i += N) {
        V row, cell;
        hn::LoadInterleaved2(d, s + 2 * i, row, cell);
        // Two rows to a lead byte, from 0x81 and, after 0x9F, from 0xE0; an odd row's cells take
        // the trail bytes 0x40-0x9E (0x7F skipped), an even row's 0x9F-0xFC.
        const V lead = hn::Add(hn::AverageRound(row, hn::Zero(d)),
                               hn::IfThenElse(hn::Gt(row, hn::Set(d, 0x5E)), hn::Set(d, 0xB0), hn::Set(d, 0x70)));
        const auto odd = hn::Eq(hn::And(row, hn::Set(d, 1)), hn::Set(d, 1));
        const V oddShift = hn::IfThenElse(hn::Gt(cell, hn::Set(d, 0x5F)), hn::Set(d, 0x20), hn::Set(d, 0x1F));
        const V trail = hn::Add(cell, hn::IfThenElse(odd, oddShift, full));
        hn::StoreInterleaved2(lead, trail, d, o + 2 * i);
        const auto other = hn::Or(hn::Lt(cell, hn::Set(d, 0x21)), hn::Gt(cell, LastPlainCells(row)));
        if (!hn::AllFalse(d, other))
            return i + hn::FindKnownFirstTrue(d, other);
    }
    return step::JisPairsToShiftJisFrom(s, pairs, o, i);
}

std::size_t ShiftJisPairsToJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* o)
{
    const U8 d; // as JisPairsToShiftJis
    using V = hn::Vec<U8>;
    const std::size_t N = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + N <= pairs; i += N) {
        V lead, trail;
        hn::LoadInterleaved2(d, s + 2 * i, lead, trail);
        const auto leadOk = hn::Or(hn::Lt(hn::Sub(lead, hn::Set(d, 0x81)), hn::Set(d, 0x1F)),
                                   hn::Lt(hn::Sub(lead, hn::Set(d, 0xE0)), hn::Set(d, 0x10)));
        const auto trailOk = hn::AndNot(hn::Eq(trail, hn::Set(d, 0x7F)),
                                        hn::And(hn::Gt(trail, hn::Set(d, 0x3F)), hn::Lt(trail, hn::Set(d, 0xFD))));
        // A lead byte holds two rows, the even one from the trail byte 0x9F on.
        const V pairIndex =
            hn::Sub(lead, hn::IfThenElse(hn::Gt(lead, hn::Set(d, 0x9F)), hn::Set(d, 0xC1), hn::Set(d, 0x81)));
        const auto even = hn::Gt(trail, hn::Set(d, 0x9E));
        const V row = hn::Add(hn::Add(pairIndex, pairIndex), hn::IfThenElse(even, hn::Set(d, 0x22), hn::Set(d, 0x21)));
        const V cell = hn::Sub(
            trail, hn::IfThenElse(even, hn::Set(d, 0x7E),
                                  hn::IfThenElse(hn::Gt(trail, hn::Set(d, 0x7F)), hn::Set(d, 0x20), hn::Set(d, 0x1F))));
        hn::StoreInterleaved2(row, cell, d, o + 2 * i);
        const auto other = hn::Or(hn::Not(hn::And(leadOk, trailOk)), hn::Gt(cell, LastPlainCells(row)));
        if (!hn::AllFalse(d, other))
            return i + hn::FindKnownFirstTrue(d, other);
    }
    return step::ShiftJisPairsToJisFrom(s, pairs, o, i);
}

} // namespace karvo::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
