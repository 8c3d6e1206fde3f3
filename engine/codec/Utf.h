#pragma once
// UTF-8 and UTF-16 (little- and big-endian) codecs, and the ASCII runs that every byte codec
// copies in bulk.
//
// UTF-8 is read as WHATWG and every browser read it: each malformed sequence becomes one U+FFFD
// per maximal subpart and the rest is kept, so a bad byte never empties a text. Writing turns a
// lone surrogate into U+FFFD (EF BF BD) and a surrogate pair into four bytes. UTF-16 is read and
// written unit for unit, surrogates unchecked; an odd last byte becomes U+FFFD. U+0000 is an
// ordinary character in all of them.

#include "engine/codec/Codec.h"
#include "engine/kernels/TextKernels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace karvo {

namespace ascii {

// The vector kernels are called for runs of 16 or more: a shorter run (a line end, a word among
// kanji) is done here in less time than the call takes.
inline constexpr std::size_t kShortRun = 16;

// Widens the ASCII bytes at the start of [s, s + n) into d; returns how many there were.
inline std::size_t WidenRun(const std::uint8_t* s, std::size_t n, char16_t* d)
{
    std::size_t i = 0;
    for (; i < n && i < kShortRun; ++i) {
        if (s[i] >= 0x80)
            return i;
        d[i] = s[i];
    }
    return i < n ? i + kernels::WidenAscii(s + i, n - i, d + i) : i;
}

// Narrows the code units below U+0080 at the start of [s, s + n) into d; returns how many there were.
inline std::size_t NarrowRun(const char16_t* s, std::size_t n, std::uint8_t* d)
{
    std::size_t i = 0;
    for (; n - i >= 4; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & 0xFF80FF80FF80FF80u)
            break;
        for (std::size_t k = 0; k < 4; ++k)
            d[i + k] = static_cast<std::uint8_t>(s[i + k]);
        if (i + 4 >= kShortRun)
            return i + 4 + kernels::NarrowAscii(s + i + 4, n - i - 4, d + i + 4);
    }
    while (i < n && s[i] < 0x80) {
        d[i] = static_cast<std::uint8_t>(s[i]);
        ++i;
    }
    return i;
}

} // namespace ascii

class Utf8Decoder final : public Decoder {
public:
    std::size_t MaxUnits(std::size_t bytes) const override;
    std::size_t DecodeTo(std::string_view src, bool last, char16_t* out) override;

    // The WHATWG decoder's state for a sequence cut off at the end of a chunk.
    struct State {
        std::uint32_t codePoint = 0;
        std::uint8_t needed = 0; // continuation bytes still to come
        std::uint8_t lower = 0x80;
        std::uint8_t upper = 0xBF;
    };

private:
    State state_;
};

class Utf8Encoder final : public Encoder {
public:
    std::size_t MaxBytes(std::size_t units) const override;
    std::size_t EncodeTo(std::u16string_view src, bool last, std::uint8_t* out) override;

private:
    char16_t pendingHigh_ = 0; // a high surrogate at the end of the last chunk
};

class Utf16Decoder final : public Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
    std::size_t MaxUnits(std::size_t bytes) const override;
    std::size_t DecodeTo(std::string_view src, bool last, char16_t* out) override;

private:
    bool bigEndian_;
    bool hasOddByte_ = false;
    std::uint8_t oddByte_ = 0;
};

// Every code unit is written as it is, so the encoder keeps no state between chunks.
class Utf16Encoder final : public Encoder {
public:
    explicit Utf16Encoder(bool bigEndian) : bigEndian_(bigEndian) {}
    std::size_t MaxBytes(std::size_t units) const override;
    std::size_t EncodeTo(std::u16string_view src, bool last, std::uint8_t* out) override;
    bool WritesUnitsAsTheyAre() const override;

private:
    bool bigEndian_;
};

// Where a text may be cut so that each part decodes on its own as within the whole: the end of the
// last line feed in `bytes` after which the decoder is in its neutral state, as it starts, with
// nothing held; 0 if there is none. `bytes` start in that state.
namespace utf8 {
std::size_t LastNeutralCut(std::string_view bytes);
} // namespace utf8
namespace utf16 {
std::size_t LastNeutralCut(std::string_view bytes, bool bigEndian);
} // namespace utf16

// True when `bytes` are well-formed UTF-8 throughout: no overlong form, no surrogate, nothing
// beyond U+10FFFF, no sequence cut short at the end.
bool IsValidUtf8(std::string_view bytes);

} // namespace karvo
