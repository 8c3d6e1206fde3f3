#include "engine/codec/Utf.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace karvo {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

char16_t* PutCodePoint(std::uint32_t cp, char16_t* d)
{
    if (cp < 0x10000) {
        *d++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *d++ = static_cast<char16_t>(0xD800 | (cp >> 10));
        *d++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
    return d;
}

// Notes a U+FFFD about to be written at `d` for malformed input.
void NoteMalformed(LossLog* loss, const char16_t* base, const char16_t* d)
{
    if (loss)
        loss->Note(LossKind::Malformed, d - base, kNoCharacter, std::u16string_view(&kReplacement, 1));
}

// One step of the WHATWG UTF-8 decoder. Returns false when `b` ended a malformed sequence without
// belonging to it: the sequence has given its U+FFFD and `b` must be fed again. Replacements are
// noted in `loss`, if any, at their distance from `base`.
bool Utf8Step(Utf8Decoder::State& st, std::uint8_t b, char16_t*& d, LossLog* loss = nullptr,
              const char16_t* base = nullptr)
{
    if (st.needed == 0) {
        if (b < 0x80) {
            *d++ = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            st.needed = 1;
            st.codePoint = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (b == 0xE0)
                st.lower = 0xA0;
            if (b == 0xED)
                st.upper = 0x9F;
            st.needed = 2;
            st.codePoint = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (b == 0xF0)
                st.lower = 0x90;
            if (b == 0xF4)
                st.upper = 0x8F;
            st.needed = 3;
            st.codePoint = b & 0x07u;
        } else {
            NoteMalformed(loss, base, d);
            *d++ = kReplacement;
        }
        return true;
    }
    if (b < st.lower || b > st.upper) {
        st = {};
        NoteMalformed(loss, base, d);
        *d++ = kReplacement;
        return false;
    }
    st.lower = 0x80;
    st.upper = 0xBF;
    st.codePoint = (st.codePoint << 6) | (b & 0x3Fu);
    if (--st.needed == 0) {
        d = PutCodePoint(st.codePoint, d);
        st = {};
    }
    return true;
}

std::uint8_t* PutUtf8(std::uint32_t cp, std::uint8_t* d)
{
    if (cp < 0x80) {
        *d++ = static_cast<std::uint8_t>(cp);
    } else if (cp < 0x800) {
        *d++ = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
        *d++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
        *d++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else {
        *d++ = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
        *d++ = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        *d++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    }
    return d;
}

std::uint32_t Combine(char16_t high, char16_t low)
{
    return 0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) + (low - 0xDC00u);
}

bool HostIs(bool bigEndian)
{
    return (std::endian::native == std::endian::big) == bigEndian;
}

} // namespace

// A byte gives at most one unit, except that the byte ending a malformed sequence gives two (the
// sequence's U+FFFD and its own) and a four-byte sequence gives two units; a sequence cut off by
// the previous chunk adds at most one.
std::size_t Utf8Decoder::MaxUnits(std::size_t bytes) const
{
    return bytes + 2;
}

std::size_t Utf8Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    char16_t* d = out;
    const char16_t* const base = d;

    while (state_.needed != 0 && s < end) {
        if (Utf8Step(state_, *s, d, loss_, base))
            ++s;
    }
    while (s < end) {
        // One-, two- and three-byte characters, all of a Japanese text, in one call.
        const kernels::ReadWritten run = kernels::Utf8ToUtf16(s, static_cast<std::size_t>(end - s), d);
        s += run.read;
        d += run.written;
        if (s == end)
            break;
        const std::uint8_t b = *s;
        const std::ptrdiff_t left = end - s;
        if (b >= 0xF0 && b <= 0xF4) {
            if (left >= 4) {
                const std::uint8_t lower = b == 0xF0 ? 0x90 : 0x80;
                const std::uint8_t upper = b == 0xF4 ? 0x8F : 0xBF;
                if (s[1] >= lower && s[1] <= upper && (s[2] & 0xC0) == 0x80 && (s[3] & 0xC0) == 0x80) {
                    d = PutCodePoint(
                        ((b & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu), d);
                    s += 4;
                    continue;
                }
            }
        }
        // Malformed, or cut off by the end of the chunk: settle it one byte at a time.
        do {
            if (Utf8Step(state_, *s, d, loss_, base))
                ++s;
        } while (state_.needed != 0 && s < end);
    }
    if (last && state_.needed != 0) {
        NoteMalformed(loss_, base, d);
        *d++ = kReplacement;
        state_ = {};
    }
    return static_cast<std::size_t>(d - out);
}

// At most three bytes a unit (a pair gives four for two); a held high surrogate adds three.
std::size_t Utf8Encoder::MaxBytes(std::size_t units) const
{
    return 3 * units + 3;
}

std::size_t Utf8Encoder::EncodeTo(std::u16string_view src, bool last, std::uint8_t* const begin)
{
    std::uint8_t* d = begin;
    const char16_t* s = src.data();
    const char16_t* const end = s + src.size();

    const auto lone = [this, &src](const char16_t* at) {
        if (loss_)
            loss_->Note(LossKind::Malformed, at - src.data(), *at, std::u16string_view(&kReplacement, 1));
    };
    if (pendingHigh_ != 0 && s < end) {
        if (IsLowSurrogate(*s)) {
            d = PutUtf8(Combine(pendingHigh_, *s), d);
            ++s;
        } else {
            if (loss_)
                loss_->Note(LossKind::Malformed, -1, pendingHigh_, std::u16string_view(&kReplacement, 1));
            d = PutUtf8(kReplacement, d);
        }
        pendingHigh_ = 0;
    }
    while (s < end) {
        // Everything up to a surrogate in one call.
        const kernels::ReadWritten run = kernels::Utf16ToUtf8(s, static_cast<std::size_t>(end - s), d);
        s += run.read;
        d += run.written;
        if (s == end)
            break;
        const char16_t u = *s;
        if (IsHighSurrogate(u) && end - s >= 2 && IsLowSurrogate(s[1])) {
            d = PutUtf8(Combine(u, s[1]), d);
            s += 2;
        } else if (IsHighSurrogate(u) && end - s == 1) {
            pendingHigh_ = u;
            ++s;
        } else {
            lone(s);
            d = PutUtf8(kReplacement, d);
            ++s;
        }
    }
    if (last && pendingHigh_ != 0) {
        if (loss_)
            loss_->Note(LossKind::Malformed, static_cast<std::ptrdiff_t>(src.size()) - 1, pendingHigh_,
                        std::u16string_view(&kReplacement, 1));
        d = PutUtf8(kReplacement, d);
        pendingHigh_ = 0;
    }
    return static_cast<std::size_t>(d - begin);
}

std::size_t Utf16Decoder::MaxUnits(std::size_t bytes) const
{
    return bytes / 2 + 2;
}

std::size_t Utf16Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    std::size_t n = src.size();
    char16_t* d = out;

    if (hasOddByte_ && n > 0) {
        const unsigned first = bigEndian_ ? oddByte_ : *s;
        const unsigned second = bigEndian_ ? *s : oddByte_;
        *d++ = static_cast<char16_t>(first << 8 | second);
        hasOddByte_ = false;
        ++s;
        --n;
    }
    const std::size_t units = n / 2;
    if (HostIs(bigEndian_)) {
        if (units != 0) // an empty chunk may have no buffer at all
            std::memcpy(d, s, units * 2);
    } else {
        kernels::SwapBytePairs(s, units, reinterpret_cast<std::uint8_t*>(d));
    }
    d += units;
    if (n % 2 != 0) {
        hasOddByte_ = true;
        oddByte_ = s[n - 1];
    }
    if (last && hasOddByte_) {
        if (loss_)
            loss_->Note(LossKind::Malformed, d - out, kNoCharacter, std::u16string_view(&kReplacement, 1));
        *d++ = kReplacement;
        hasOddByte_ = false;
    }
    return static_cast<std::size_t>(d - out);
}

std::size_t Utf16Encoder::MaxBytes(std::size_t units) const
{
    return 2 * units;
}

std::size_t Utf16Encoder::EncodeTo(std::u16string_view src, bool /*last*/, std::uint8_t* const d)
{
    if (HostIs(bigEndian_)) {
        if (!src.empty()) // an empty chunk may have no buffer at all
            std::memcpy(d, src.data(), 2 * src.size());
    } else {
        kernels::SwapBytePairs(reinterpret_cast<const std::uint8_t*>(src.data()), src.size(), d);
    }
    return 2 * src.size();
}

bool Utf16Encoder::WritesUnitsAsTheyAre() const
{
    return HostIs(bigEndian_);
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i < static_cast<std::size_t>(length))
            return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high)
            return false;
        for (int k = 2; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < 0x80 || c > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

namespace utf8 {

// A line feed is never part of another sequence.
std::size_t LastNeutralCut(std::string_view bytes)
{
    const std::size_t at = bytes.rfind('\n');
    return at == std::string_view::npos ? 0 : at + 1;
}

} // namespace utf8

namespace utf16 {

// A line feed is a whole unit, at an even place.
std::size_t LastNeutralCut(std::string_view bytes, bool bigEndian)
{
    const char first = bigEndian ? '\0' : '\n';
    const char second = bigEndian ? '\n' : '\0';
    for (std::size_t end = bytes.size() & ~std::size_t {1}; end >= 2; end -= 2) {
        if (bytes[end - 2] == first && bytes[end - 1] == second)
            return end;
    }
    return 0;
}

} // namespace utf16

} // namespace karvo
