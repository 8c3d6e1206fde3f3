/*
 * Encodes text through a code page's table. EncodeTo() lets the kernel write a run of units, then
 * hands the unit it stopped at to PutLossy(), which writes that one, notes a loss if its code
 * reads back as another character, and lets the next run begin.
 */
#include "engine/codec/TableEncoder.h"

#include "engine/kernels/TextKernels.h"

namespace karvo {

std::uint8_t* TableEncoder::PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d)
{
    const std::uint16_t code = table_.codeOf(unit);
    const char16_t became = table_.readsAs(code);
    if (loss_ && became != unit)
        loss_->Note(code == '?' ? LossKind::Unmappable : LossKind::BestFit, position, unit,
                    std::u16string_view(&became, 1));
    // A code of 0x82A0 goes out as 0x82 and then 0xA0, one below 0x100 as a single byte.
    if (code < 0x100) {
        *d++ = static_cast<std::uint8_t>(code);
    } else {
        d[0] = static_cast<std::uint8_t>(code >> 8);
        d[1] = static_cast<std::uint8_t>(code);
        d += 2;
    }
    return d;
}

std::size_t TableEncoder::MaxBytes(std::size_t units) const
{
    // No unit takes more than a pair, and nothing is held over from an earlier chunk.
    return 2 * units;
}

std::size_t TableEncoder::EncodeTo(std::u16string_view src, bool /*last*/, std::uint8_t* const begin)
{
    std::uint8_t* d = begin;
    const char16_t* s = src.data();
    const char16_t* const end = s + src.size();
    while (s < end) {
        const kernels::ReadWritten run =
            kernels::EncodeByTable(s, static_cast<std::size_t>(end - s), table_.faithfulCodes, /*singles=*/true, d);
        s += run.read;
        d += run.written;
        if (s == end)
            break;
        d = PutLossy(*s, s - src.data(), d);
        ++s;
    }
    return static_cast<std::size_t>(d - begin);
}

} // namespace karvo
