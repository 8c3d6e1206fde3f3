#include "engine/codec/Cp51932.h"

#include "engine/codec/Cp51932Tables.h"
#include "engine/codec/Utf.h"
#include "engine/kernels/TextKernels.h"

#include <cstddef>
#include <cstdint>

namespace karvo {

namespace {

namespace t = cp51932_tables;
using cp51932::tables::CodeOf;
using cp51932::tables::DecodeCode;
using cp51932::tables::IsLead;
using cp51932::tables::kPairs;

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

inline bool IsLineBreak(std::uint8_t byte)
{
    return byte == kCr || byte == kLf;
}

} // namespace

namespace cp51932 {

char16_t DecodeByte(std::uint8_t byte)
{
    return t::kSingleByte[byte];
}

bool IsLeadByte(std::uint8_t byte)
{
    return IsLead(byte);
}

// From the rule itself, not the decoder's table: the reference loops read through these.
char16_t DecodePair(std::uint8_t lead, std::uint8_t trail)
{
    const char16_t c = cp51932::tables::PairOf(lead, trail);
    return c == 0 ? kUnmapped : c;
}

std::uint16_t EncodeUnit(char16_t unit)
{
    return CodeOf(unit);
}

std::size_t LastNeutralCut(std::string_view bytes)
{
    const std::size_t at = bytes.rfind('\n');
    return at == std::string_view::npos ? 0 : at + 1;
}

} // namespace cp51932

// Every byte gives at most one unit; a lead byte held from the last chunk adds one (two when the
// byte after it is a line break, which stays).
std::size_t Cp51932Decoder::MaxUnits(std::size_t bytes) const
{
    return bytes + 1;
}

std::size_t Cp51932Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    const auto* const lastLead = src.empty() ? end : end - 1; // the last byte with a byte after it
    char16_t* d = out;
    const auto unmapped = [&] {
        if (loss_)
            loss_->Note(LossKind::Malformed, d - out, kNoCharacter, std::u16string_view(&cp51932::kUnmapped, 1));
        *d++ = cp51932::kUnmapped;
    };

    if (pendingLead_ != 0 && s < end) {
        const char16_t c = kPairs[static_cast<unsigned>(pendingLead_) << 8 | *s];
        if (c != 0)
            *d++ = c;
        else
            unmapped();
        s += IsLineBreak(*s) ? 0 : 1;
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
        if (!IsLead(*s)) {
            const char16_t c = t::kSingleByte[*s++];
            if (c == cp51932::kUnmapped)
                unmapped();
            else
                *d++ = c;
            continue;
        }
        if (end - s < 2) {
            pendingLead_ = *s;
            ++s;
            break;
        }
        unmapped();
        s += IsLineBreak(s[1]) ? 1 : 2; // the trail byte goes with it, but for a line break
    }
    if (last && pendingLead_ != 0) {
        unmapped();
        pendingLead_ = 0;
    }
    return static_cast<std::size_t>(d - out);
}

namespace {

constexpr TableEncoder::Table kEncoderTable {cp51932::tables::kFaithfulCodes.data(), &CodeOf, &DecodeCode};

} // namespace

Cp51932Encoder::Cp51932Encoder() : TableEncoder(kEncoderTable) {}

} // namespace karvo
