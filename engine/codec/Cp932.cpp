#include "engine/codec/Cp932.h"

#include "engine/codec/Cp932Tables.h"
#include "engine/codec/Utf.h"
#include "engine/kernels/TextKernels.h"

#include <cstddef>
#include <cstdint>

namespace karvo {

namespace {

namespace t = cp932_tables;
static_assert(cp932::tables::kUnmapped == cp932::kUnmapped);
using cp932::tables::CodeOf;
using cp932::tables::DecodeCode;
using cp932::tables::kPairs;

inline char16_t PairAt(unsigned row, std::uint8_t trail)
{
    return t::kDoubleByte[(row - 1) * 256 + trail];
}

inline char16_t PairOrZero(std::uint8_t lead, std::uint8_t trail)
{
    return kPairs[static_cast<unsigned>(lead) << 8 | trail];
}

} // namespace

namespace cp932 {

char16_t DecodeByte(std::uint8_t byte)
{
    return t::kSingleByte[byte];
}

bool IsLeadByte(std::uint8_t byte)
{
    return t::kLeadRow[byte] != 0;
}

char16_t DecodePair(std::uint8_t lead, std::uint8_t trail)
{
    const unsigned row = t::kLeadRow[lead];
    const char16_t c = row == 0 ? kUnmapped : PairAt(row, trail);
    return c == 0 ? kUnmapped : c; // the table's 0 for a trail byte of 00
}

std::uint16_t EncodeUnit(char16_t unit)
{
    return CodeOf(unit);
}

// After a lead byte, a line feed may be its (malformed) trail byte.
std::size_t LastNeutralCut(std::string_view bytes)
{
    for (std::size_t at = bytes.rfind('\n'); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : bytes.rfind('\n', at - 1)) {
        if (at == 0 || !IsLeadByte(static_cast<std::uint8_t>(bytes[at - 1])))
            return at + 1;
    }
    return 0;
}

} // namespace cp932

// Every byte gives at most one unit; a lead byte held from the last chunk adds one.
std::size_t Cp932Decoder::MaxUnits(std::size_t bytes) const
{
    return bytes + 1;
}

std::size_t Cp932Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    const auto* const lastLead = src.empty() ? end : end - 1; // the last byte with a byte after it
    char16_t* d = out;
    const char16_t* const base = d;
    const auto malformed = [&](char16_t* at) {
        if (loss_)
            loss_->Note(LossKind::Malformed, at - base, kNoCharacter, std::u16string_view(&cp932::kUnmapped, 1));
    };

    if (pendingLead_ != 0 && s < end) {
        const char16_t c = PairOrZero(pendingLead_, *s);
        if (c == 0)
            malformed(d);
        *d++ = c != 0 ? c : cp932::kUnmapped;
        ++s;
        pendingLead_ = 0;
    }
    while (s < end) {
        if (*s < 0x80) {
            const std::size_t n = ascii::WidenRun(s, static_cast<std::size_t>(end - s), d);
            s += n;
            d += n;
            continue;
        }
        // A run of pairs: one lookup each, which also tells a single byte or a malformed pair.
        while (s < lastLead) {
            const char16_t c = kPairs[static_cast<unsigned>(s[0]) << 8 | s[1]];
            if (c == 0)
                break;
            *d++ = c;
            s += 2;
        }
        if (s == end || *s < 0x80)
            continue;
        if (t::kLeadRow[*s] == 0) {
            *d++ = t::kSingleByte[*s];
            ++s;
            continue;
        }
        if (end - s < 2) {
            pendingLead_ = *s;
            ++s;
            break;
        }
        malformed(d);
        *d++ = cp932::kUnmapped;
        s += 2; // the trail byte goes with it, 00 included
    }
    if (last && pendingLead_ != 0) {
        malformed(d);
        *d++ = cp932::kUnmapped;
        pendingLead_ = 0;
    }
    return static_cast<std::size_t>(d - out);
}

namespace {

constexpr TableEncoder::Table kEncoderTable {cp932::tables::kFaithfulCodes.data(), &CodeOf, &DecodeCode};

} // namespace

Cp932Encoder::Cp932Encoder() : TableEncoder(kEncoderTable) {}

} // namespace karvo
