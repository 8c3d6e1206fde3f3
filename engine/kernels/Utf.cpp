// The UTF kernels: UTF-16 into UTF-8 and back, and UTF-16 from one byte order into the other.
// Each scalar twin first, then its vector loop, which foreach_target.h compiles for every
// instruction set the compiler can target (Dispatch.cpp chooses one). Tails shorter than a vector
// go through the scalar steps, so that no load or store strays past the ranges the caller gave.

#include "engine/kernels/TextKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernels/Utf.cpp"
#include <hwy/foreach_target.h> // before highway.h

#include <hwy/highway.h>

// Compiled once: the scalar steps that the twins and the vector loops' tails share, and the twins.
#ifndef KARVO_KERNELS_UTF_ONCE
#define KARVO_KERNELS_UTF_ONCE
namespace karvo::kernels {

namespace step {

// The length of the well-formed one-, two- or three-byte sequence at s[i] (written to *d), or 0.
inline std::size_t Utf8ToUtf16(const std::uint8_t* s, std::size_t n, std::size_t i, char16_t* d)
{
    const std::uint8_t b = s[i];
    if (b < 0x80) {
        *d = b;
        return 1;
    }
    const auto continuation = [](std::uint8_t c) { return (c & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF) {
        if (n - i < 2 || !continuation(s[i + 1]))
            return 0;
        *d = static_cast<char16_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (n - i < 3)
            return 0;
        const std::uint8_t lower = b == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t upper = b == 0xED ? 0x9F : 0xBF;
        if (s[i + 1] < lower || s[i + 1] > upper || !continuation(s[i + 2]))
            return 0;
        *d = static_cast<char16_t>((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
        return 3;
    }
    return 0;
}

// The sequences from s[i] on, w units already written, up to the first that is not well formed.
inline ReadWritten Utf8ToUtf16From(const std::uint8_t* s, std::size_t n, std::size_t i, char16_t* out, std::size_t w)
{
    while (i < n) {
        const std::size_t read = Utf8ToUtf16(s, n, i, out + w);
        if (read == 0)
            break;
        i += read, ++w;
    }
    return {i, w};
}

} // namespace step

namespace scalar {

ReadWritten Utf16ToUtf8(const char16_t* s, std::size_t n, std::uint8_t* d)
{
    ReadWritten p;
    for (; p.read < n; ++p.read) {
        const std::size_t written = UnitToUtf8(s[p.read], d + p.written);
        if (written == 0)
            break;
        p.written += written;
    }
    return p;
}

ReadWritten Utf8ToUtf16(const std::uint8_t* s, std::size_t n, char16_t* d)
{
    return step::Utf8ToUtf16From(s, n, 0, d, 0);
}

void SwapBytePairs(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d)
{
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::uint8_t first = s[2 * i];
        d[2 * i] = s[2 * i + 1];
        d[2 * i + 1] = first;
    }
}

} // namespace scalar

} // namespace karvo::kernels
#endif

// Compiled for each instruction set.
HWY_BEFORE_NAMESPACE();
namespace karvo::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using U8 = hn::ScalableTag<std::uint8_t>;
// At most 32 characters a step for the UTF converters: Japanese lines are short, and a longer
// vector would mostly be cut at the line end.
using UtfTag = hn::CappedTag<std::uint8_t, 32>;
using U16 = hn::ScalableTag<std::uint16_t>;

// Bit k set when lane k of the mask is.
template <class D>
std::uint64_t Bits(D d, hn::Mask<D> mask)
{
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, mask, bytes);
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

// Whether bytes are squeezed out of a vector in a few instructions (AVX-512: natively with VBMI2,
// else through 32-bit lanes); elsewhere Highway's table for it costs more than the copy of runs.
constexpr bool kCompressesBytes = HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL;

// UTF-16 is taken as its low and high bytes, de-interleaved, and UTF-8 written from them a
// vector of characters at a time.
ReadWritten Utf16ToUtf8(const char16_t* text, std::size_t n, std::uint8_t* o)
{
    static_assert(std::endian::native == std::endian::little);
    const std::conditional_t<HWY_TARGET == HWY_AVX3_DL, U8, UtfTag> d;
    const std::size_t N = hn::Lanes(d);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const auto zero = hn::Zero(d);
    const auto x80 = hn::Set(d, 0x80), x3F = hn::Set(d, 0x3F);
    alignas(64) std::uint8_t one[HWY_MAX_BYTES], two[2 * HWY_MAX_BYTES], three[3 * HWY_MAX_BYTES];
    alignas(64) std::uint8_t used[3 * HWY_MAX_BYTES];
    std::size_t i = 0, w = 0;
    while (i + N <= n) {
        hn::Vec<decltype(d)> lo, hi;
        hn::LoadInterleaved2(d, bytes + 2 * i, lo, hi);
        const auto isAscii = hn::Eq(hn::Or(hi, hn::And(lo, x80)), zero);
        const auto isTwo = hn::AndNot(isAscii, hn::Lt(hi, hn::Set(d, 0x08)));
        const auto isThree =
            hn::And(hn::Gt(hi, hn::Set(d, 0x07)), hn::Ne(hn::And(hi, hn::Set(d, 0xF8)), hn::Set(d, 0xD8)));
        if (hn::AllTrue(d, isAscii)) {
            hn::StoreU(lo, d, o + w);
            i += N, w += N;
            continue;
        }
        const auto lead3 = hn::Or(hn::Set(d, 0xE0), hn::ShiftRight<4>(hi));
        const auto middle3 =
            hn::Or(x80, hn::Or(hn::ShiftLeft<2>(hn::And(hi, hn::Set(d, 0x0F))), hn::ShiftRight<6>(lo)));
        const auto last = hn::Or(x80, hn::And(lo, x3F));
        const auto lead2 = hn::Or(hn::Set(d, 0xC0), hn::Or(hn::ShiftLeft<2>(hi), hn::ShiftRight<6>(lo)));
        if (hn::AllTrue(d, isThree)) {
            hn::StoreInterleaved3(lead3, middle3, last, d, o + w);
            i += N, w += 3 * N;
            continue;
        }
        if constexpr (kCompressesBytes) {
            // Lengths mixed (a line end in Japanese text): each lane as three bytes, lead, middle and
            // last, of which those its length does not use are squeezed out; lanes from the first
            // surrogate on are left to the codec.
            const auto isSurrogate = hn::Not(hn::Or(isAscii, hn::Or(isTwo, isThree)));
            const std::size_t lanes = hn::AllFalse(d, isSurrogate) ? N : hn::FindKnownFirstTrue(d, isSurrogate);
            hn::StoreInterleaved3(hn::IfThenElse(isThree, lead3, lead2), middle3, hn::IfThenElse(isAscii, lo, last), d,
                                  three);
            hn::StoreInterleaved3(hn::VecFromMask(d, hn::Not(isAscii)), hn::VecFromMask(d, isThree), hn::Set(d, 0xFF),
                                  d, used);
            for (std::size_t k = 0; k * N < 3 * lanes; ++k) {
                const auto keep = hn::And(hn::Ne(hn::LoadU(d, used + k * N), zero), hn::FirstN(d, 3 * lanes - k * N));
                hn::StoreU(hn::Compress(hn::LoadU(d, three + k * N), keep), d, o + w);
                w += hn::CountTrue(d, keep);
            }
            if (lanes < N)
                return {i + lanes, w};
        } else {
            // Lengths mixed (a line end in Japanese text): every lane in each of the three forms, then
            // each run of equal lengths copied from its form, up to a surrogate if there is one.
            hn::StoreU(lo, d, one);
            hn::StoreInterleaved2(lead2, last, d, two);
            hn::StoreInterleaved3(lead3, middle3, last, d, three);
            const std::uint64_t lengths[3] = {Bits(d, isAscii), Bits(d, isTwo), Bits(d, isThree)};
            const std::uint8_t* forms[3] = {one, two, three};
            std::size_t j = 0;
            while (j < N) {
                std::size_t form = 0;
                while (form < 3 && (lengths[form] >> j & 1) == 0)
                    ++form;
                if (form == 3)
                    return {i + j, w}; // a surrogate
                const std::size_t run = std::min<std::size_t>(N - j, std::countr_one(lengths[form] >> j));
                std::memcpy(o + w, forms[form] + j * (form + 1), run * (form + 1));
                w += run * (form + 1);
                j += run;
            }
        }
        i += N;
    }
    for (; i < n; ++i) {
        const std::size_t written = UnitToUtf8(text[i], o + w);
        if (written == 0)
            break;
        w += written;
    }
    return {i, w};
}

#if HWY_TARGET == HWY_AVX3_DL
// UTF-8 a window of a vector's bytes at a time: the lead byte of each character, and the two bytes
// after each, squeezed together, give a character a lane. A window holding anything but well-formed
// one-, two- and three-byte sequences goes a character at a time, up to the first that is not.
ReadWritten Utf8ToUtf16ByCompress(const std::uint8_t* s, std::size_t n, char16_t* out)
{
    const U8 d;
    const hn::RebindToSigned<U8> di;
    const std::size_t N = hn::Lanes(d);
    auto* o = reinterpret_cast<std::uint8_t*>(out); // two bytes a unit, low first
    const auto x3F = hn::Set(d, 0x3F), xC0 = hn::Set(d, 0xC0), x80 = hn::Set(d, 0x80), xE0 = hn::Set(d, 0xE0);
    std::size_t i = 0, w = 0;
    while (i + N + 2 <= n) {
        const auto first = hn::LoadU(d, s + i);
        const auto ascii = hn::Gt(hn::BitCast(di, first), hn::Set(di, -1));
        if (hn::AllTrue(di, ascii)) {
            hn::StoreInterleaved2(first, hn::Zero(d), d, o + 2 * w);
            i += N, w += N;
            continue;
        }
        const auto continuation = hn::Eq(hn::And(first, xC0), x80);
        const std::uint64_t one = Bits(di, ascii), rest = Bits(d, continuation);
        const std::uint64_t two = Bits(d, hn::Eq(hn::And(first, xE0), xC0));
        const std::uint64_t three = Bits(d, hn::Eq(hn::And(first, hn::Set(d, 0xF0)), xE0));
        // Characters that run past the window wait for the next.
        const std::uint64_t over = (two & std::uint64_t {1} << (N - 1)) | (three & std::uint64_t {3} << (N - 2));
        const std::size_t k = over == 0 ? N : static_cast<std::size_t>(std::countr_zero(over));
        const std::uint64_t window = k == 64 ? ~std::uint64_t {0} : (std::uint64_t {1} << k) - 1;
        // Every byte a lead or a continuation, and the continuations just those the leads ask for:
        // none missing, none astray, none past the window (where a character is cut short).
        const std::uint64_t asked = ((two | three) & window) << 1 | (three & window) << 2;
        const bool wellFormed =
            ((one | two | three | rest) & window) == window && (rest & window) == asked && (asked & ~window) == 0;
        if (wellFormed) {
            const auto leads = hn::AndNot(continuation, hn::FirstN(d, k));
            const auto b0 = hn::Compress(first, leads);
            const auto b1 = hn::Compress(hn::LoadU(d, s + i + 1), leads);
            const auto b2 = hn::Compress(hn::LoadU(d, s + i + 2), leads);
            const std::size_t m = static_cast<std::size_t>(std::popcount((one | two | three) & window));
            const auto isOne = hn::Gt(hn::BitCast(di, b0), hn::Set(di, -1));
            const auto isThree = hn::Gt(b0, hn::Set(d, 0xDF));
            // Overlong forms (C0, C1; E0 then below A0) and surrogates (ED then above 9F).
            const auto bad = hn::Or(hn::AndNot(hn::Or(hn::RebindMask(d, isOne), isThree), hn::Lt(b0, hn::Set(d, 0xC2))),
                                    hn::Or(hn::And(hn::Eq(b0, xE0), hn::Lt(b1, hn::Set(d, 0xA0))),
                                           hn::And(hn::Eq(b0, hn::Set(d, 0xED)), hn::Gt(b1, hn::Set(d, 0x9F)))));
            if (hn::AllFalse(d, hn::And(bad, hn::FirstN(d, m)))) {
                const auto hi = hn::IfThenElse(
                    isThree, hn::Or(hn::ShiftLeft<4>(b0), hn::And(hn::ShiftRight<2>(b1), hn::Set(d, 0x0F))),
                    hn::IfThenZeroElse(hn::RebindMask(d, isOne), hn::And(hn::ShiftRight<2>(b0), hn::Set(d, 0x07))));
                const auto lo = hn::IfThenElse(
                    isThree, hn::Or(hn::ShiftLeft<6>(b1), hn::And(b2, x3F)),
                    hn::IfThenElse(hn::RebindMask(d, isOne), b0, hn::Or(hn::ShiftLeft<6>(b0), hn::And(b1, x3F))));
                hn::StoreInterleaved2(lo, hi, d, o + 2 * w);
                i += k, w += m;
                continue;
            }
        }
        for (const std::size_t stop = i + k; i < stop; ++w) {
            const std::size_t read = step::Utf8ToUtf16(s, n, i, out + w);
            if (read == 0)
                return {i, w};
            i += read;
        }
    }
    return step::Utf8ToUtf16From(s, n, i, out, w);
}
#endif

// UTF-8 is taken three, two or one bytes a lane, de-interleaved, checked and turned into the low
// and high bytes of UTF-16, a vector at a time; a vector that is not all one length is written up
// to its first lane of another length, through a buffer. Where the processor compresses bytes
// itself, the windows above instead (compress through 32-bit lanes measured slower than this).
ReadWritten Utf8ToUtf16(const std::uint8_t* s, std::size_t n, char16_t* out)
{
#if HWY_TARGET == HWY_AVX3_DL
    return Utf8ToUtf16ByCompress(s, n, out);
#endif
    const UtfTag d;
    const hn::RebindToSigned<UtfTag> di;
    const std::size_t N = hn::Lanes(d);
    auto* o = reinterpret_cast<std::uint8_t*>(out); // two bytes a unit, low first
    const auto x3F = hn::Set(d, 0x3F), xC0 = hn::Set(d, 0xC0), x80 = hn::Set(d, 0x80);
    alignas(64) std::uint8_t buffer[2 * HWY_MAX_BYTES];
    const auto continuation = [&](hn::Vec<UtfTag> b) HWY_ATTR { return hn::Eq(hn::And(b, xC0), x80); };
    const auto storeUnits = [&](hn::Vec<UtfTag> lo, hn::Vec<UtfTag> hi, hn::Mask<UtfTag> valid, std::size_t& i,
                                std::size_t& w, std::size_t width) HWY_ATTR {
        if (hn::AllTrue(d, valid)) {
            hn::StoreInterleaved2(lo, hi, d, o + 2 * w);
            i += width * N, w += N;
            return true;
        }
        const intptr_t end = hn::FindFirstTrue(d, hn::Not(valid));
        if (end <= 0) // never negative after AllTrue, but the compiler cannot know
            return false;
        const auto k = static_cast<std::size_t>(end);
        hn::StoreInterleaved2(lo, hi, d, buffer);
        std::memcpy(o + 2 * w, buffer, 2 * k);
        i += width * k, w += k;
        return true;
    };
    std::size_t i = 0, w = 0;
    while (i + 3 * N <= n) {
        const auto first = hn::LoadU(d, s + i);
        const auto ascii = hn::Gt(hn::BitCast(di, first), hn::Set(di, -1));
        if (hn::AllTrue(di, ascii)) {
            hn::StoreInterleaved2(first, hn::Zero(d), d, o + 2 * w);
            i += N, w += N;
            continue;
        }
        if (s[i] < 0x80) {
            storeUnits(first, hn::Zero(d), hn::RebindMask(d, ascii), i, w, 1);
            continue;
        }
        if (s[i] >= 0xE0) {
            hn::Vec<UtfTag> b0, b1, b2;
            hn::LoadInterleaved3(d, s + i, b0, b1, b2);
            // A lead E0 to EF, two continuation bytes, no overlong form (E0 then below A0) and no
            // surrogate (ED then above 9F).
            const auto lead = hn::Eq(hn::And(b0, hn::Set(d, 0xF0)), hn::Set(d, 0xE0));
            const auto overlong = hn::And(hn::Eq(b0, hn::Set(d, 0xE0)), hn::Lt(b1, hn::Set(d, 0xA0)));
            const auto surrogate = hn::And(hn::Eq(b0, hn::Set(d, 0xED)), hn::Gt(b1, hn::Set(d, 0x9F)));
            const auto valid =
                hn::AndNot(hn::Or(overlong, surrogate), hn::And(lead, hn::And(continuation(b1), continuation(b2))));
            const auto hi = hn::Or(hn::ShiftLeft<4>(b0), hn::And(hn::ShiftRight<2>(b1), hn::Set(d, 0x0F)));
            const auto lo = hn::Or(hn::ShiftLeft<6>(b1), hn::And(b2, x3F));
            if (!storeUnits(lo, hi, valid, i, w, 3))
                break;
            continue;
        }
        hn::Vec<UtfTag> b0, b1;
        hn::LoadInterleaved2(d, s + i, b0, b1);
        const auto valid =
            hn::And(hn::And(hn::Gt(b0, hn::Set(d, 0xC1)), hn::Lt(b0, hn::Set(d, 0xE0))), continuation(b1));
        const auto hi = hn::And(hn::ShiftRight<2>(b0), hn::Set(d, 0x07));
        const auto lo = hn::Or(hn::ShiftLeft<6>(b0), hn::And(b1, x3F));
        if (!storeUnits(lo, hi, valid, i, w, 2))
            break;
    }
    return step::Utf8ToUtf16From(s, n, i, out, w);
}

void SwapBytePairs(const std::uint8_t* s, std::size_t pairs, std::uint8_t* o)
{
    const U16 d;
    const std::size_t N = hn::Lanes(d);
    // Highway's unaligned loads and stores copy bytes, so any byte address will do.
    const auto* from = reinterpret_cast<const std::uint16_t*>(s);
    auto* to = reinterpret_cast<std::uint16_t*>(o);
    std::size_t i = 0;
    for (; i + N <= pairs; i += N) {
        const auto units = hn::LoadU(d, from + i);
        hn::StoreU(hn::Or(hn::ShiftLeft<8>(units), hn::ShiftRight<8>(units)), d, to + i);
    }
    for (; i < pairs; ++i) {
        const std::uint8_t first = s[2 * i];
        o[2 * i] = s[2 * i + 1];
        o[2 * i + 1] = first;
    }
}

} // namespace karvo::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
