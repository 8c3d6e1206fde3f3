#include "engine/Cp932.h"

#include "engine/Utf.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/generated/cp932_tables.inc"

namespace karvo {

namespace {

namespace t = cp932_tables;

inline char16_t PairAt(unsigned row, std::uint8_t trail)
{
    return t::kDoubleByte[(row - 1) * 256 + trail];
}

inline std::uint16_t CodeOf(char16_t unit)
{
    return t::kEncodePages[t::kEncodePageIndex[unit >> 8]][unit & 0xFF];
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
    return row == 0 ? kUnmapped : PairAt(row, trail);
}

std::uint16_t EncodeUnit(char16_t unit)
{
    return CodeOf(unit);
}

} // namespace cp932

void Cp932Decoder::Decode(std::string_view src, bool last, std::u16string& out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    const std::size_t old = out.size();
    // Every byte gives at most one unit; a pending lead byte before 00 adds one.
    out.resize(old + src.size() + 1);
    char16_t* d = out.data() + old;

    if (pendingLead_ != 0 && s < end) {
        const char16_t c = PairAt(t::kLeadRow[pendingLead_], *s);
        if (c == 0) {
            *d++ = cp932::kUnmapped;
        } else {
            *d++ = c;
            ++s;
        }
        pendingLead_ = 0;
    }
    while (s < end) {
        const std::uint8_t b = *s;
        if (b < 0x80) {
            const std::size_t n = ascii::WidenRun(s, static_cast<std::size_t>(end - s), d);
            s += n;
            d += n;
            continue;
        }
        const unsigned row = t::kLeadRow[b];
        if (row == 0) {
            *d++ = t::kSingleByte[b];
            ++s;
            continue;
        }
        if (end - s < 2) {
            pendingLead_ = b;
            ++s;
            break;
        }
        const char16_t c = PairAt(row, s[1]);
        if (c != 0) {
            *d++ = c;
            s += 2;
        } else {
            *d++ = cp932::kUnmapped; // the 00 is read next, on its own
            ++s;
        }
    }
    if (last && pendingLead_ != 0) {
        *d++ = cp932::kUnmapped;
        pendingLead_ = 0;
    }
    out.resize(static_cast<std::size_t>(d - out.data()));
}

void Cp932Encoder::Encode(std::u16string_view src, bool /*last*/, std::string& out)
{
    const std::size_t old = out.size();
    out.resize(old + 2 * src.size());
    auto* const begin = reinterpret_cast<std::uint8_t*>(out.data());
    std::uint8_t* d = begin + old;
    const char16_t* s = src.data();
    const char16_t* const end = s + src.size();
    while (s < end) {
        const char16_t u = *s;
        if (u < 0x80) {
            const std::size_t n = ascii::NarrowRun(s, static_cast<std::size_t>(end - s), d);
            s += n;
            d += n;
            continue;
        }
        const std::uint16_t code = CodeOf(u);
        ++s;
        if (code < 0x100) {
            *d++ = static_cast<std::uint8_t>(code);
        } else {
            d[0] = static_cast<std::uint8_t>(code >> 8);
            d[1] = static_cast<std::uint8_t>(code);
            d += 2;
        }
    }
    out.resize(static_cast<std::size_t>(d - begin));
}

namespace reference {

std::u16string DecodeCp932(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (!cp932::IsLeadByte(b)) {
            text += cp932::DecodeByte(b);
        } else if (i + 1 == bytes.size() || bytes[i + 1] == '\0') {
            text += cp932::kUnmapped;
        } else {
            text += cp932::DecodePair(b, static_cast<std::uint8_t>(bytes[i + 1]));
            ++i;
        }
    }
    return text;
}

std::string EncodeCp932(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const std::uint16_t code = cp932::EncodeUnit(unit);
        if (code > 0xFF)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
    }
    return bytes;
}

} // namespace reference

} // namespace karvo
