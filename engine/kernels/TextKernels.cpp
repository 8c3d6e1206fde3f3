// The vector loops are written once against Highway and compiled by foreach_target.h for every
// instruction set the compiler can target; the table at the end calls the best one the processor
// runs. Tails shorter than a vector go through the scalar loops, so no load or store
// strays past the ranges the caller gave.

#include "engine/kernels/TextKernels.h"

#include "engine/charset/JisRowCell.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernels/TextKernels.cpp"
#include <hwy/foreach_target.h> // before highway.h

#include <hwy/highway.h>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

#ifndef KARVO_TEXT_KERNELS_SCALAR_STEPS
#define KARVO_TEXT_KERNELS_SCALAR_STEPS
namespace karvo::kernels::step {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr std::uint16_t kCR16 = kCR;
constexpr std::uint16_t kLF16 = kLF;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSo = 0x0E;
constexpr std::uint8_t kSi = 0x0F;

// A byte of ASCII text in JIS: below 0x80 and no escape or shift.
inline bool IsJisAscii(std::uint8_t b)
{
    return b < 0x80 && b != kEsc && b != kSo && b != kSi;
}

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

// Whether s[i] belongs to the ASCII text CopyAsciiLines copies, s[0, i) being of it.
inline bool IsAsciiLineByte(const std::uint8_t* s, std::size_t n, std::size_t i, bool jis)
{
    const std::uint8_t b = s[i];
    if (b >= 0x80 || (jis && !IsJisAscii(b)))
        return false;
    if (b == kCR)
        return i + 1 < n && s[i + 1] == kLF;
    return b != kLF || (i > 0 && s[i - 1] == kCR);
}

// CopyAsciiLines from s[i] on, with `lineFeeds` in s[0, i).
inline AsciiLines CopyAsciiLinesFrom(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* d, std::size_t i,
                                     std::size_t lineFeeds)
{
    for (; i < n && IsAsciiLineByte(s, n, i, jis); ++i) {
        lineFeeds += s[i] == kLF;
        d[i] = s[i];
    }
    return {i, lineFeeds};
}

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

inline bool IsLoneAfterFirst(const char16_t* s, std::size_t n, std::size_t i)
{
    if (s[i] == kCR)
        return i + 1 == n || s[i + 1] != kLF;
    return s[i] == kLF && s[i - 1] != kCR;
}

// The table encoding one unit at a time (see EncodeByTable), with runs of ASCII, when `singles`,
// written by `narrow`.
template <class Narrow>
ReadWritten EncodeByTable(const char16_t* s, std::size_t n, const std::uint16_t* codes, bool singles, std::uint8_t* d,
                          Narrow narrow)
{
    ReadWritten p;
    while (p.read < n) {
        const char16_t unit = s[p.read];
        if (singles && unit < 0x80) {
            const std::size_t run = narrow(s + p.read, n - p.read, d + p.written);
            p.read += run, p.written += run;
            continue;
        }
        const std::uint16_t code = codes[unit];
        if (code > 0xFF) {
            d[p.written] = static_cast<std::uint8_t>(code >> 8);
            d[p.written + 1] = static_cast<std::uint8_t>(code);
            p.written += 2;
        } else if (singles && code != 0) {
            d[p.written++] = static_cast<std::uint8_t>(code);
        } else {
            break;
        }
        ++p.read;
    }
    return p;
}

} // namespace karvo::kernels::step

namespace karvo::kernels {

// The loops of one path, a pointer for each kernel of the list.
struct Loops {
#define KARVO_KERNEL(result, name, parameters, arguments) result(*name) parameters;
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL
};

} // namespace karvo::kernels
#endif

HWY_BEFORE_NAMESPACE();
namespace karvo::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using U8 = hn::ScalableTag<std::uint8_t>;
// At most 32 characters a step for the UTF converters: Japanese lines are short, and a longer
// vector would mostly be cut at the line end.
using UtfTag = hn::CappedTag<std::uint8_t, 32>;
using I8 = hn::ScalableTag<std::int8_t>;
using U16 = hn::ScalableTag<std::uint16_t>;
using U8Half = hn::Rebind<std::uint8_t, U16>; // one byte per 16-bit lane
using I16 = hn::Rebind<std::int16_t, U16>;

const std::uint16_t* Units(const char16_t* s)
{
    return reinterpret_cast<const std::uint16_t*>(s);
}

std::size_t FindBreakImpl(const char16_t* text, std::size_t n, std::size_t from)
{
    const U16 d;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = Units(text);
    const auto cr = hn::Set(d, step::kCR16), lf = hn::Set(d, step::kLF16);
    std::size_t i = from;
    // Two vectors a step: lines are long enough that most steps find nothing.
    for (; i + 2 * N <= n; i += 2 * N) {
        const auto a = hn::LoadU(d, s + i);
        const auto b = hn::LoadU(d, s + i + N);
        const auto inA = hn::Or(hn::Eq(a, cr), hn::Eq(a, lf));
        const auto inB = hn::Or(hn::Eq(b, cr), hn::Eq(b, lf));
        if (!hn::AllFalse(d, hn::Or(inA, inB))) {
            const intptr_t k = hn::FindFirstTrue(d, inA);
            return k >= 0 ? i + static_cast<std::size_t>(k)
                          : i + N + static_cast<std::size_t>(hn::FindFirstTrue(d, inB));
        }
    }
    for (; i + N <= n; i += N) {
        const auto a = hn::LoadU(d, s + i);
        const intptr_t k = hn::FindFirstTrue(d, hn::Or(hn::Eq(a, cr), hn::Eq(a, lf)));
        if (k >= 0)
            return i + static_cast<std::size_t>(k);
    }
    if (i < n && n - from >= N) {
        // The tail as the last vector of the text, its lanes before `i` already searched.
        const std::size_t last = n - N;
        const auto a = hn::LoadU(d, s + last);
        const auto found = hn::AndNot(hn::FirstN(d, i - last), hn::Or(hn::Eq(a, cr), hn::Eq(a, lf)));
        const intptr_t k = hn::FindFirstTrue(d, found);
        return k >= 0 ? last + static_cast<std::size_t>(k) : n;
    }
    while (i < n && s[i] != step::kCR16 && s[i] != step::kLF16)
        ++i;
    return i;
}

LoneBreak FindLoneBreakImpl(const char16_t* text, std::size_t n, std::size_t from)
{
    if (from >= n)
        return {n, 0};
    if (text[from] == step::kLF || (text[from] == step::kCR && (from + 1 == n || text[from + 1] != step::kLF)))
        return {from, 0};
    const U16 d;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = Units(text);
    const auto cr = hn::Set(d, step::kCR16), lf = hn::Set(d, step::kLF16);
    // Each unit is judged with its neighbours, loaded one unit to either side: a CR is lone unless
    // the next is LF, an LF unless the one before is CR.
    std::size_t i = from + 1;
    std::size_t lineFeeds = 0;
    for (; i + N + 1 <= n; i += N) {
        const auto before = hn::LoadU(d, s + i - 1);
        const auto here = hn::LoadU(d, s + i);
        const auto after = hn::LoadU(d, s + i + 1);
        const auto feeds = hn::Eq(here, lf);
        const auto loneCR = hn::AndNot(hn::Eq(after, lf), hn::Eq(here, cr));
        const auto loneLF = hn::AndNot(hn::Eq(before, cr), feeds);
        const intptr_t k = hn::FindFirstTrue(d, hn::Or(loneCR, loneLF));
        if (k >= 0) {
            const auto passed = hn::And(feeds, hn::FirstN(d, static_cast<std::size_t>(k)));
            return {i + static_cast<std::size_t>(k), lineFeeds + hn::CountTrue(d, passed)};
        }
        lineFeeds += hn::CountTrue(d, feeds);
    }
    for (; i < n; ++i) {
        if (step::IsLoneAfterFirst(text, n, i))
            return {i, lineFeeds};
        lineFeeds += text[i] == step::kLF;
    }
    return {n, lineFeeds};
}

std::size_t AsciiPrefixImpl(const std::uint8_t* s, std::size_t n)
{
    if (n == 0 || s[0] >= 0x80)
        return 0; // as most runs in Japanese text are: no vector is loaded for them
    const U8 d;
    const I8 di;
    const std::size_t N = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + 2 * N <= n; i += 2 * N) {
        const auto a = hn::LoadU(d, s + i);
        const auto b = hn::LoadU(d, s + i + N);
        // The high bits of both at once; a byte of 0x80 or more is negative as int8.
        if (!hn::AllFalse(di, hn::Lt(hn::BitCast(di, hn::Or(a, b)), hn::Zero(di)))) {
            const intptr_t k = hn::FindFirstTrue(di, hn::Lt(hn::BitCast(di, a), hn::Zero(di)));
            return k >= 0
                       ? i + static_cast<std::size_t>(k)
                       : i + N +
                             static_cast<std::size_t>(hn::FindFirstTrue(di, hn::Lt(hn::BitCast(di, b), hn::Zero(di))));
        }
    }
    for (; i + N <= n; i += N) {
        const auto a = hn::LoadU(d, s + i);
        const intptr_t k = hn::FindFirstTrue(di, hn::Lt(hn::BitCast(di, a), hn::Zero(di)));
        if (k >= 0)
            return i + static_cast<std::size_t>(k);
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

std::size_t WidenAsciiImpl(const std::uint8_t* s, std::size_t n, char16_t* out)
{
    if (n == 0 || s[0] >= 0x80)
        return 0; // as most runs in Japanese text are: no vector is loaded for them
    const U16 d;
    const U8Half d8;
    const hn::Rebind<std::int8_t, U16> di8;
    const std::size_t N = hn::Lanes(d);
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    std::size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto bytes = hn::LoadU(d8, s + i);
        const intptr_t k = hn::FindFirstTrue(di8, hn::Lt(hn::BitCast(di8, bytes), hn::Zero(di8)));
        if (k >= 0) {
            n = i + static_cast<std::size_t>(k); // the rest of the run, by the loop below
            break;
        }
        hn::StoreU(hn::PromoteTo(d, bytes), d, o + i);
    }
    for (; i < n && s[i] < 0x80; ++i)
        o[i] = s[i];
    return i;
}

std::size_t WidenJisAsciiImpl(const std::uint8_t* s, std::size_t n, char16_t* out)
{
    const U16 d;
    const U8Half d8;
    const hn::Rebind<std::int8_t, U16> di8;
    const std::size_t N = hn::Lanes(d);
    const auto esc = hn::Set(d8, step::kEsc), si = hn::Set(d8, step::kSi), one = hn::Set(d8, 1);
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    std::size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto bytes = hn::LoadU(d8, s + i);
        // From 0x80 on (negative as int8), ESC, and SO or SI (which ORed with 1 are SI).
        const auto stop = hn::Or(hn::RebindMask(d8, hn::Lt(hn::BitCast(di8, bytes), hn::Zero(di8))),
                                 hn::Or(hn::Eq(bytes, esc), hn::Eq(hn::Or(bytes, one), si)));
        const intptr_t k = hn::FindFirstTrue(d8, stop);
        if (k >= 0) {
            n = i + static_cast<std::size_t>(k); // the rest of the run, by the loop below
            break;
        }
        hn::StoreU(hn::PromoteTo(d, bytes), d, o + i);
    }
    for (; i < n && step::IsJisAscii(s[i]); ++i)
        o[i] = s[i];
    return i;
}

std::size_t NarrowAsciiImpl(const char16_t* text, std::size_t n, std::uint8_t* o)
{
    if (n == 0 || text[0] >= 0x80)
        return 0; // as most runs in Japanese text are: no vector is loaded for them
    const U16 d;
    const U8Half d8;
    const I16 di;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = Units(text);
    const auto maxAscii = hn::Set(d, 0x7F);
    std::size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto units = hn::LoadU(d, s + i);
        const intptr_t k = hn::FindFirstTrue(d, hn::Gt(units, maxAscii));
        if (k >= 0) {
            n = i + static_cast<std::size_t>(k);
            break;
        }
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, units)), d8, o + i);
    }
    for (; i < n && s[i] < 0x80; ++i)
        o[i] = static_cast<std::uint8_t>(s[i]);
    return i;
}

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
ReadWritten Utf16ToUtf8Impl(const char16_t* text, std::size_t n, std::uint8_t* o)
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
ReadWritten Utf8ToUtf16Impl(const std::uint8_t* s, std::size_t n, char16_t* out)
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

// Each unit's code fetched a vector at a time by gathers from the table, and written as one or
// two bytes, those a single byte does not use squeezed out. Only where the processor gathers and
// compresses bytes itself: elsewhere the unit-at-a-time loop, with ASCII runs a vector at a time.
ReadWritten EncodeByTableImpl(const char16_t* text, std::size_t n, const std::uint16_t* codes, bool singles,
                              std::uint8_t* o)
{
    std::size_t i = 0, w = 0;
#if HWY_TARGET == HWY_AVX3_DL
    const U16 d16;
    const hn::Repartition<std::uint8_t, U16> d8;
    const hn::Half<U16> dh;
    const hn::Rebind<std::uint32_t, hn::Half<U16>> d32;
    const hn::RebindToSigned<decltype(d32)> di32;
    const std::size_t N = hn::Lanes(d16);
    const auto* table = reinterpret_cast<const std::int32_t*>(codes); // two entries a read: the first
    const std::uint16_t* s = Units(text);
    const auto x80 = hn::Set(d16, 0x80), xFF = hn::Set(d16, 0xFF);
    while (i + N <= n) {
        const auto units = hn::LoadU(d16, s + i);
        const auto ascii = hn::Lt(units, x80);
        if (singles && hn::AllTrue(d16, ascii)) {
            const std::size_t run = NarrowAsciiImpl(text + i, n - i, o + w);
            i += run, w += run;
            continue;
        }
        const auto low = hn::PromoteTo(d32, hn::LowerHalf(dh, units));
        const auto high = hn::PromoteTo(d32, hn::UpperHalf(dh, units));
        const auto fromLow = hn::GatherOffset(di32, table, hn::BitCast(di32, hn::Add(low, low)));
        const auto fromHigh = hn::GatherOffset(di32, table, hn::BitCast(di32, hn::Add(high, high)));
        auto code = hn::Combine(d16, hn::TruncateTo(dh, hn::BitCast(d32, fromHigh)),
                                hn::TruncateTo(dh, hn::BitCast(d32, fromLow)));
        const auto isPair = hn::Gt(code, xFF);
        hn::Mask<U16> stop = hn::Not(isPair);
        if (singles) {
            code = hn::IfThenElse(ascii, units, code);
            stop = hn::AndNot(ascii, hn::Eq(code, hn::Zero(d16)));
        }
        const std::size_t lanes = hn::AllFalse(d16, stop) ? N : hn::FindKnownFirstTrue(d16, stop);
        // Lead byte first: each code with its two bytes swapped is what the output holds.
        const auto bytes = hn::BitCast(d8, hn::Or(hn::ShiftLeft<8>(code), hn::ShiftRight<8>(code)));
        if (!singles || hn::AllTrue(d16, isPair)) {
            hn::StoreU(bytes, d8, o + w);
            w += 2 * lanes;
        } else {
            // A single byte's code has its lead byte 00, and that byte goes.
            const auto used = hn::IfThenElseZero(hn::FirstN(d16, lanes),
                                                 hn::IfThenElse(isPair, hn::Set(d16, 0xFFFF), hn::Set(d16, 0xFF00)));
            const auto keep = hn::Ne(hn::BitCast(d8, used), hn::Zero(d8));
            hn::StoreU(hn::Compress(bytes, keep), d8, o + w);
            w += hn::CountTrue(d8, keep);
        }
        i += lanes;
        if (lanes < N)
            return {i, w};
    }
#endif
    const ReadWritten rest = step::EncodeByTable(text + i, n - i, codes, singles, o + w, &NarrowAsciiImpl);
    return {i + rest.read, w + rest.written};
}

AsciiLines CopyAsciiLinesImpl(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* o)
{
    if (n == 0 || !step::IsAsciiLineByte(s, n, 0, jis))
        return {};
    const U8 d;
    const std::size_t N = hn::Lanes(d);
    const auto cr = hn::Set(d, step::kCR), lf = hn::Set(d, step::kLF);
    const auto esc = hn::Set(d, step::kEsc), so = hn::Set(d, step::kSo), si = hn::Set(d, step::kSi);
    const auto high = hn::Set(d, 0x80);
    o[0] = s[0];
    std::size_t i = 1;
    std::size_t lineFeeds = 0;
    // Each byte judged with its neighbours, loaded one byte to either side, as the lone break
    // search does for units.
    for (; i + N + 1 <= n; i += N) {
        const auto before = hn::LoadU(d, s + i - 1);
        const auto here = hn::LoadU(d, s + i);
        const auto after = hn::LoadU(d, s + i + 1);
        auto stop =
            hn::Or(hn::AndNot(hn::Eq(after, lf), hn::Eq(here, cr)), hn::AndNot(hn::Eq(before, cr), hn::Eq(here, lf)));
        stop = hn::Or(stop, hn::TestBit(here, high));
        if (jis)
            stop = hn::Or(stop, hn::Or(hn::Eq(here, esc), hn::Or(hn::Eq(here, so), hn::Eq(here, si))));
        const auto feeds = hn::Eq(here, lf);
        const intptr_t k = hn::FindFirstTrue(d, stop);
        if (k >= 0) {
            const auto kept = hn::FirstN(d, static_cast<std::size_t>(k));
            hn::BlendedStore(here, kept, d, o + i);
            return {i + static_cast<std::size_t>(k), lineFeeds + hn::CountTrue(d, hn::And(feeds, kept))};
        }
        hn::StoreU(here, d, o + i);
        lineFeeds += hn::CountTrue(d, feeds);
    }
    return step::CopyAsciiLinesFrom(s, n, jis, o, i, lineFeeds); // s[0], not an LF, is copied
}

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

std::size_t JisPairsToShiftJisImpl(const std::uint8_t* s, std::size_t pairs, std::uint8_t* o)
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

std::size_t ShiftJisPairsToJisImpl(const std::uint8_t* s, std::size_t pairs, std::uint8_t* o)
{
    const U8 d; // as JisPairsToShiftJisImpl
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

void SwapBytePairsImpl(const std::uint8_t* s, std::size_t pairs, std::uint8_t* o)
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

// This instruction set's loops.
constexpr Loops kLoops = {
#define KARVO_KERNEL(result, name, parameters, arguments) &name##Impl,
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL
};

} // namespace karvo::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace karvo::kernels {

namespace scalar {

std::size_t FindBreak(const char16_t* s, std::size_t n, std::size_t from)
{
    while (from < n && s[from] != step::kCR && s[from] != step::kLF)
        ++from;
    return from;
}

LoneBreak FindLoneBreak(const char16_t* s, std::size_t n, std::size_t from)
{
    std::size_t lineFeeds = 0;
    for (std::size_t i = from; i < n; ++i) {
        if (s[i] == step::kCR && i + 1 < n && s[i + 1] == step::kLF) {
            ++i; // the pair's LF
            ++lineFeeds;
        } else if (s[i] == step::kCR || s[i] == step::kLF) {
            return {i, lineFeeds};
        }
    }
    return {n, lineFeeds};
}

std::size_t AsciiPrefix(const std::uint8_t* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

std::size_t WidenAscii(const std::uint8_t* s, std::size_t n, char16_t* d)
{
    std::size_t i = 0;
    for (; i < n && s[i] < 0x80; ++i)
        d[i] = s[i];
    return i;
}

std::size_t WidenJisAscii(const std::uint8_t* s, std::size_t n, char16_t* d)
{
    std::size_t i = 0;
    for (; i < n && step::IsJisAscii(s[i]); ++i)
        d[i] = s[i];
    return i;
}

std::size_t NarrowAscii(const char16_t* s, std::size_t n, std::uint8_t* d)
{
    std::size_t i = 0;
    for (; i < n && s[i] < 0x80; ++i)
        d[i] = static_cast<std::uint8_t>(s[i]);
    return i;
}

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

ReadWritten EncodeByTable(const char16_t* s, std::size_t n, const std::uint16_t* codes, bool singles, std::uint8_t* d)
{
    return step::EncodeByTable(s, n, codes, singles, d, &NarrowAscii);
}

void SwapBytePairs(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d)
{
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::uint8_t first = s[2 * i];
        d[2 * i] = s[2 * i + 1];
        d[2 * i + 1] = first;
    }
}

AsciiLines CopyAsciiLines(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* d)
{
    return step::CopyAsciiLinesFrom(s, n, jis, d, 0, 0);
}

std::size_t JisPairsToShiftJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d)
{
    return step::JisPairsToShiftJisFrom(s, pairs, d, 0);
}

std::size_t ShiftJisPairsToJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d)
{
    return step::ShiftJisPairsToJisFrom(s, pairs, d, 0);
}

} // namespace scalar

namespace {

constexpr Loops kScalarLoops = {
#define KARVO_KERNEL(result, name, parameters, arguments) &scalar::name,
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL
};

struct Target {
    std::int64_t target; // Highway's bit for it
    bool (*runs)();      // whether this processor and system run it
    const Loops& loops;
};

#if HWY_ARCH_X86
// The features each instruction set asks of the processor, as Highway's own check has them; the
// checks also ask whether the system saves the wide registers. (Highway also asks for F16C and
// LZCNT with AVX2: every processor with BMI2 and FMA has them, and the compilers cannot ask.)
bool RunsSsse3()
{
    return __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3");
}

bool RunsSse4()
{
    return RunsSsse3() && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
           __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
}

bool RunsAvx2()
{
    return RunsSse4() && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
}

bool RunsAvx3()
{
    return RunsAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}

// VAES asked of the processor itself: not every compiler's __builtin_cpu_supports knows it.
bool RunsVaes()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (c & bit_VAES) != 0;
}

bool RunsAvx3Dl()
{
    return RunsAvx3() && __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("vpclmulqdq") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") && RunsVaes() &&
           __builtin_cpu_supports("avx512vpopcntdq") && __builtin_cpu_supports("avx512bitalg");
}
#endif

bool RunsAnywhere()
{
    return true;
}

// The instruction sets built, best first; the last, the build's baseline, runs everywhere.
// Choosing here rather than through Highway's library spares every start of the program the
// library's own start-up, which measures timers for its benchmarks and took most of a short run.
constexpr Target kTargets[] = {
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX3_DL) && HWY_STATIC_TARGET != HWY_AVX3_DL
    {HWY_AVX3_DL, &RunsAvx3Dl, N_AVX3_DL::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX3) && HWY_STATIC_TARGET != HWY_AVX3
    {HWY_AVX3, &RunsAvx3, N_AVX3::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2) && HWY_STATIC_TARGET != HWY_AVX2
    {HWY_AVX2, &RunsAvx2, N_AVX2::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_SSE4) && HWY_STATIC_TARGET != HWY_SSE4
    {HWY_SSE4, &RunsSse4, N_SSE4::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_SSSE3) && HWY_STATIC_TARGET != HWY_SSSE3
    {HWY_SSSE3, &RunsSsse3, N_SSSE3::kLoops},
#endif
    {HWY_STATIC_TARGET, &RunsAnywhere, HWY_NAMESPACE::kLoops},
};

// The targets this processor runs, best first: indexes into kTargets.
const std::vector<std::size_t>& Runnable()
{
    static const std::vector<std::size_t> runnable = [] {
#if HWY_ARCH_X86
        __builtin_cpu_init();
#endif
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < std::size(kTargets); ++i) {
            if (kTargets[i].runs())
                found.push_back(i);
        }
        return found;
    }();
    return runnable;
}

// The vector loops in use: the best the processor runs, unless a test chose another.
std::atomic<std::size_t> gVectorTarget {std::size(kTargets)};

const Loops& VectorLoops()
{
    std::size_t at = gVectorTarget.load(std::memory_order_relaxed);
    if (at >= std::size(kTargets)) {
        at = Runnable().front();
        gVectorTarget.store(at, std::memory_order_relaxed);
    }
    return kTargets[at].loops;
}

Loops gVectorLoops {};
bool gForcedScalar = false;
// The loops the unqualified functions take; null until the first call chooses them.
std::atomic<const Loops*> gTaken {nullptr};

bool EnvironmentAllowsVector()
{
    static const bool allowed = [] {
        const char* value = std::getenv("KARVO_SIMD");
        return value == nullptr || std::string_view(value) != "off";
    }();
    return allowed;
}

// Chooses the path, unless `again` is false and another thread has chosen it meanwhile: the path
// is never written while a kernel may be reading it, except by the test switches.
const Loops* Choose(bool again)
{
    static std::mutex choosing;
    const std::lock_guard lock(choosing);
    if (const Loops* chosen = gTaken.load(std::memory_order_acquire); chosen != nullptr && !again)
        return chosen;
    if (!EnvironmentAllowsVector() || gForcedScalar) {
        gTaken.store(&kScalarLoops, std::memory_order_release);
    } else {
        gVectorLoops = VectorLoops();
        gTaken.store(&gVectorLoops, std::memory_order_release);
    }
    return gTaken.load(std::memory_order_relaxed);
}

inline const Loops& Taken()
{
    const Loops* loops = gTaken.load(std::memory_order_acquire);
    return loops != nullptr ? *loops : *Choose(false);
}

} // namespace

// Each kernel of the list calls through the loops its path takes.
#define KARVO_KERNEL(result, name, parameters, arguments)                                                              \
    result name parameters                                                                                             \
    {                                                                                                                  \
        return Taken().name arguments;                                                                                 \
    }
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL

namespace vector {

#define KARVO_KERNEL(result, name, parameters, arguments)                                                              \
    result name parameters                                                                                             \
    {                                                                                                                  \
        return VectorLoops().name arguments;                                                                           \
    }
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL

std::vector<std::string> Targets()
{
    std::vector<std::string> names;
    for (const std::size_t at : Runnable())
        names.emplace_back(hwy::TargetName(kTargets[at].target));
    return names;
}

bool UseTarget(const std::string& name)
{
    std::size_t chosen = Runnable().front();
    bool found = name.empty();
    for (const std::size_t at : Runnable()) {
        if (!found && name == hwy::TargetName(kTargets[at].target)) {
            chosen = at;
            found = true;
        }
    }
    if (!found)
        return false;
    gVectorTarget.store(chosen, std::memory_order_relaxed);
    if (gTaken.load(std::memory_order_acquire) != nullptr)
        Choose(true); // the unqualified functions follow the choice too
    return true;
}

} // namespace vector

void ForceScalarPath(bool force)
{
    gForcedScalar = force;
    Choose(true);
}

bool VectorPathEnabled()
{
    return &Taken() != &kScalarLoops;
}

} // namespace karvo::kernels
#endif // HWY_ONCE
