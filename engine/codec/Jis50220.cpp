#include "engine/codec/Jis50220.h"

#include "engine/codec/Cp932.h"
#include "engine/codec/Cp932Tables.h"
#include "engine/codec/Jis50220Tables.h"
#include "engine/codec/JisEscapes.h"
#include "engine/codec/Utf.h"
#include "engine/kernels/TextKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace karvo {

namespace {

namespace t = cp932_tables;
using jis50220::tables::InRange;
using jis50220::tables::IsMalformed;
using jis50220::tables::JisCodeToUnit;
using jis50220::tables::JisValueOf;
using jis50220::tables::kFastValues;
using jis50220::tables::kJisDecode;
using jis50220::tables::kLossy;
using jis50220::tables::ReadBack;

using iso2022jp::kEsc;
using iso2022jp::kLineEndBetweenKanji;
using iso2022jp::kSi;
using iso2022jp::kSo;
using iso2022jp::kToAscii;
using iso2022jp::kToDoubleByte;
using iso2022jp::kToKatakana;
using iso2022jp::PutEscape;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr char16_t kUnmapped = cp932::kUnmapped;
using Mode = iso2022jp::Mode;

// Outside double-byte mode. In katakana mode 21-5F are the half-width katakana and 60-7E, past
// the last of them, make no character, as Windows reads them.
constexpr char16_t ReadSingle(std::uint8_t byte, bool katakana)
{
    if (katakana && byte >= 0x21 && byte <= 0x7E)
        return byte <= 0x5F ? static_cast<char16_t>(0xFF40 + byte) : kUnmapped;
    return t::kSingleByte[byte];
}

// U+FF61-FF9F, which 932 writes as the single bytes A1-DF.
constexpr bool IsHalfWidthKana(char16_t unit)
{
    return unit >= 0xFF61 && unit <= 0xFF9F;
}

// A half-width katakana as katakana mode and SO write it: 21-5F.
constexpr std::uint8_t KanaByte(char16_t unit)
{
    return static_cast<std::uint8_t>(unit - 0xFF40);
}

constexpr bool IsAsciiText(std::uint8_t byte)
{
    return byte < 0x80 && byte != kEsc && byte != kSo && byte != kSi;
}

// Bytes that are never the second half of a double-byte code.
constexpr bool BreaksPair(std::uint8_t byte)
{
    return byte == kEsc || byte == kCr || byte == kLf || byte == kSo || byte == kSi;
}

} // namespace

namespace jis50220 {

char16_t DecodeSingle(std::uint8_t byte, bool katakana)
{
    return ReadSingle(byte, katakana);
}

char16_t DecodePair(std::uint8_t row, std::uint8_t cell)
{
    return InRange(row, cell) ? JisCodeToUnit(row, cell) : kUnmapped;
}

std::uint16_t EncodeUnit(char16_t unit)
{
    return JisValueOf(cp932::EncodeUnit(unit));
}

// The shift state lasts across lines: a line feed is neutral where the state is as a fresh
// decoder starts, which is so at the start, and after an escape back to ASCII, until the next
// escape, and but for the stretches between an SO and the SI after it. An ESC always begins an
// escape (it ends a pair or an unknown escape before it), and nothing in ASCII mode is held.
std::size_t LastNeutralCut(std::string_view bytes)
{
    for (std::size_t at = bytes.rfind('\n'); at != std::string_view::npos;) {
        const std::size_t esc = bytes.rfind(static_cast<char>(kEsc), at);
        const std::string_view since =
            esc == std::string_view::npos ? bytes.substr(0, at) : bytes.substr(esc, at - esc);
        const iso2022jp::Escape* escape = iso2022jp::EscapeAt(since);
        const bool ascii = esc == std::string_view::npos ||
                           (escape != nullptr && iso2022jp::ModeAfter(escape->charset) == Mode::Ascii);
        const std::size_t so = since.rfind(static_cast<char>(kSo));
        if (ascii && (so == std::string_view::npos || since.find(static_cast<char>(kSi), so) != std::string_view::npos))
            return at + 1;
        if (esc == std::string_view::npos || esc == 0)
            return 0;
        at = bytes.rfind('\n', esc - 1);
    }
    return 0;
}

} // namespace jis50220

char16_t* Jis50220Decoder::Feed(std::uint8_t byte, char16_t* d)
{
    if (pendingLength_ != 0) {
        if (pending_[0] == kEsc) {
            pending_[pendingLength_++] = byte;
            const iso2022jp::EscapeMatch match =
                iso2022jp::MatchEscape({reinterpret_cast<const char*>(pending_), pendingLength_});
            if (match.partial)
                return d;
            if (match.escape == nullptr)
                return Unwind(d);
            pendingLength_ = 0;
            Designate(*match.escape);
            return d;
        }
        pendingLength_ = 0; // a lead byte in double-byte mode
        if (!BreaksPair(byte)) {
            const char16_t unit = InRange(pending_[0], byte) ? JisCodeToUnit(pending_[0], byte) : kUnmapped;
            if (IsMalformed(unit, pending_[0], byte))
                NoteMalformed(d);
            *d++ = unit;
            return d;
        }
        NoteMalformed(d);
        *d++ = kUnmapped;
    }
    switch (byte) {
    case kEsc:
        pending_[0] = kEsc;
        pendingLength_ = 1;
        return d;
    case kSo: shiftedOut_ = true; return d;
    case kSi: shiftedOut_ = false; return d;
    default: break;
    }
    const Mode mode = Current();
    if (mode != Mode::DoubleByte) {
        const char16_t unit = ReadSingle(byte, mode == Mode::Katakana);
        if (unit == kUnmapped) // a lead byte of 932, alone
            NoteMalformed(d);
        *d++ = unit;
    } else if (byte == kCr || byte == kLf) {
        *d++ = byte;
    } else {
        pending_[0] = byte;
        pendingLength_ = 1;
    }
    return d;
}

// An escape sequence that is none we know: ESC stands for itself, and the bytes after it are read
// again in the current mode (none of them is an ESC but the last, which then starts afresh).
char16_t* Jis50220Decoder::Unwind(char16_t* d)
{
    std::uint8_t rest[iso2022jp::kLongestEscape - 1];
    const std::size_t restLength = pendingLength_ - 1u;
    std::copy_n(pending_ + 1, restLength, rest);
    pendingLength_ = 0;
    *d++ = kEsc;
    for (std::size_t i = 0; i < restLength; ++i)
        d = Feed(rest[i], d);
    return d;
}

// Ends what is pending as if no byte followed it. An ESC alone at the end of double-byte text
// makes no character, as Windows reads it; elsewhere an unfinished escape stands for itself.
char16_t* Jis50220Decoder::Flush(char16_t* d)
{
    if (pendingLength_ == 1 && pending_[0] == kEsc && Current() == Mode::DoubleByte) {
        NoteMalformed(d);
        *d++ = kUnmapped;
        pendingLength_ = 0;
    }
    if (pendingLength_ != 0 && pending_[0] == kEsc)
        d = Unwind(d);
    if (pendingLength_ != 0) {
        NoteMalformed(d);
        *d++ = kUnmapped; // a lead byte with nothing after it
        pendingLength_ = 0;
    }
    return d;
}

// A byte gives at most one unit; the up to three bytes held from the last chunk add three.
std::size_t Jis50220Decoder::MaxUnits(std::size_t bytes) const
{
    return bytes + 3;
}

std::size_t Jis50220Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    const auto* const lastLead = src.empty() ? end : end - 1; // the last byte with a byte after it
    char16_t* d = out;
    noteBase_ = d;

    while (s < end) {
        if (pendingLength_ == 0) {
            const Mode mode = Current();
            if (mode == Mode::DoubleByte) {
                for (;;) {
                    while (s < lastLead) {
                        const char16_t unit = kJisDecode[static_cast<unsigned>(s[0]) << 8 | s[1]];
                        if (unit == 0)
                            break;
                        *d++ = unit;
                        s += 2;
                    }
                    // The line end the encoders write between two lines of kanji: out of
                    // double-byte mode, CR LF, and back, which leaves the mode as it was.
                    if (static_cast<std::size_t>(end - s) < kLineEndBetweenKanji.size() ||
                        std::memcmp(s, kLineEndBetweenKanji.data(), kLineEndBetweenKanji.size()) != 0)
                        break;
                    *d++ = kCr;
                    *d++ = kLf;
                    s += kLineEndBetweenKanji.size();
                }
            } else if (mode == Mode::Ascii) {
                // All of JIS is 7-bit: the run ends at the first shift or escape. A short one (a
                // line end between kanji) is done byte by byte; a long one a vector at a time.
                const std::size_t left = static_cast<std::size_t>(end - s);
                std::size_t n = 0;
                for (; n < left && n < ascii::kShortRun && IsAsciiText(s[n]); ++n)
                    d[n] = s[n];
                if (n == ascii::kShortRun)
                    n += kernels::WidenJisAscii(s + n, left - n, d + n);
                s += n;
                d += n;
            }
            if (s == end)
                break;
            // An escape whole in this piece, most often one of the two the encoders write at every
            // change of mode.
            if (*s == kEsc) {
                if (const iso2022jp::Escape* escape = iso2022jp::EscapeAt(s, end)) {
                    Designate(*escape);
                    s += escape->bytes.size();
                    continue;
                }
            }
        }
        d = Feed(*s++, d);
    }
    if (last)
        d = Flush(d);
    return static_cast<std::size_t>(d - out);
}

// A unit that is not written as itself: written in the mode its value needs, and noted when it is
// a loss.
std::uint8_t* Jis50220Encoder::PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d)
{
    if (kanaForm_ != JisHalfWidthKana::FullWidth && IsHalfWidthKana(unit)) {
        if (kanaForm_ == JisHalfWidthKana::ByEscape) {
            d = PutEscape(kToKatakana, d);
            doubleByteMode_ = false;
        } else {
            *d++ = kSo;
        }
        kanaMode_ = true;
        *d++ = KanaByte(unit);
        return d;
    }
    const std::uint16_t code = cp932::EncodeUnit(unit);
    const std::uint16_t value = JisValueOf(code);
    const char16_t became = ReadBack(value);
    if (loss_ && became != unit)
        loss_->Note(code == '?' ? LossKind::Unmappable : LossKind::BestFit, position, unit,
                    std::u16string_view(&became, 1));
    if (value <= 0xFF) {
        if (doubleByteMode_)
            d = PutEscape(kToAscii, d);
        doubleByteMode_ = false;
        *d++ = static_cast<std::uint8_t>(value);
    } else {
        if (!doubleByteMode_)
            d = PutEscape(kToDoubleByte, d);
        doubleByteMode_ = true;
        d[0] = static_cast<std::uint8_t>(value >> 8);
        d[1] = static_cast<std::uint8_t>(value);
        d += 2;
    }
    return d;
}

std::uint8_t* Jis50220Encoder::PutKana(const char16_t*& s, const char16_t* end, std::uint8_t* d)
{
    for (; s < end && IsHalfWidthKana(*s); ++s)
        *d++ = KanaByte(*s);
    if (s == end)
        return d;
    kanaMode_ = false;
    if (kanaForm_ == JisHalfWidthKana::ByShift) {
        *d++ = kSi;
        return d;
    }
    // Out of katakana mode straight into the mode of the unit that follows.
    doubleByteMode_ = JisValueOf(cp932::EncodeUnit(*s)) > 0xFF;
    return PutEscape(doubleByteMode_ ? kToDoubleByte : kToAscii, d);
}

// At worst every unit changes the mode: three bytes of escape and two of code (after an SI with
// 50222); then the closing escape (after an SI).
std::size_t Jis50220Encoder::MaxBytes(std::size_t units) const
{
    return kanaForm_ == JisHalfWidthKana::ByShift ? 6 * units + 4 : 5 * units + 3;
}

std::size_t Jis50220Encoder::EncodeTo(std::u16string_view src, bool last, std::uint8_t* const begin)
{
    std::uint8_t* d = begin;
    const char16_t* s = src.data();
    const char16_t* const end = s + src.size();
    const std::uint16_t* const values = kFastValues.data();

    while (s < end) {
        if (kanaMode_) {
            d = PutKana(s, end, d);
            if (s == end)
                break;
        }
        std::uint16_t value = 0;
        if (!doubleByteMode_) {
            while (s < end) {
                if (*s < 0x80) {
                    const std::size_t n = ascii::NarrowRun(s, static_cast<std::size_t>(end - s), d);
                    s += n;
                    d += n;
                    continue;
                }
                value = values[*s];
                if (static_cast<std::uint16_t>(value - 1) >= 0xFF) // a JIS code, or kLossy
                    break;
                *d++ = static_cast<std::uint8_t>(value);
                ++s;
            }
            if (s == end)
                break;
            if (value == kLossy) {
                d = PutLossy(*s, s - src.data(), d);
                ++s;
                continue;
            }
            d = PutEscape(kToDoubleByte, d);
            doubleByteMode_ = true;
        }
        while (s < end) {
            value = values[*s];
            if (value <= 0xFF)
                break;
            d[0] = static_cast<std::uint8_t>(value >> 8);
            d[1] = static_cast<std::uint8_t>(value);
            d += 2;
            ++s;
        }
        if (s == end)
            break;
        if (value == kLossy) {
            d = PutLossy(*s, s - src.data(), d);
            ++s;
            continue;
        }
        d = PutEscape(kToAscii, d);
        doubleByteMode_ = false;
    }
    if (last && kanaMode_ && kanaForm_ == JisHalfWidthKana::ByShift) {
        *d++ = kSi;
        kanaMode_ = false;
    }
    if (last && (doubleByteMode_ || kanaMode_)) {
        d = PutEscape(kToAscii, d);
        doubleByteMode_ = false;
        kanaMode_ = false;
    }
    return static_cast<std::size_t>(d - begin);
}

} // namespace karvo
