// The kernels for runs of ASCII: found, widened into UTF-16, narrowed from it, copied line by line;
// and the table encoder, which narrows the ASCII between its codes with the same loop, inlined.
// Each scalar twin first, then its vector loop, which foreach_target.h compiles for every
// instruction set the compiler can target (Dispatch.cpp chooses one). Tails shorter than a vector
// go through the scalar steps, so that no load or store strays past the ranges the caller gave.

#include "engine/kernels/TextKernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernels/Ascii.cpp"
#include <hwy/foreach_target.h> // before highway.h

#include <hwy/highway.h>

// Compiled once: the scalar steps that the twins and the vector loops' tails share, and the twins.
#ifndef KARVO_KERNELS_ASCII_ONCE
#define KARVO_KERNELS_ASCII_ONCE
namespace karvo::kernels {

namespace step {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSo = 0x0E;
constexpr std::uint8_t kSi = 0x0F;

// A byte of ASCII text in JIS: below 0x80 and no escape or shift.
inline bool IsJisAscii(std::uint8_t b)
{
    return b < 0x80 && b != kEsc && b != kSo && b != kSi;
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

// Code units as the numbers the vectors hold.
inline const std::uint16_t* Units(const char16_t* s)
{
    return reinterpret_cast<const std::uint16_t*>(s);
}

} // namespace step

namespace scalar {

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

AsciiLines CopyAsciiLines(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* d)
{
    return step::CopyAsciiLinesFrom(s, n, jis, d, 0, 0);
}

ReadWritten EncodeByTable(const char16_t* s, std::size_t n, const std::uint16_t* codes, bool singles, std::uint8_t* d)
{
    return step::EncodeByTable(s, n, codes, singles, d, &NarrowAscii);
}

} // namespace scalar

} // namespace karvo::kernels
#endif

// Compiled for each instruction set.
HWY_BEFORE_NAMESPACE();
namespace karvo::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using U8 = hn::ScalableTag<std::uint8_t>;
using I8 = hn::ScalableTag<std::int8_t>;
using U16 = hn::ScalableTag<std::uint16_t>;
using U8Half = hn::Rebind<std::uint8_t, U16>; // one byte per 16-bit lane
using I16 = hn::Rebind<std::int16_t, U16>;

std::size_t AsciiPrefix(const std::uint8_t* s, std::size_t n)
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

std::size_t WidenAscii(const std::uint8_t* s, std::size_t n, char16_t* out)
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

std::size_t WidenJisAscii(const std::uint8_t* s, std::size_t n, char16_t* out)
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

// NarrowAscii without its answer for an empty run, for the table encoder, which calls it where a
// run begins; as small as this, the compiler puts it inside the encoder's loops.
std::size_t NarrowAsciiRun(const char16_t* text, std::size_t n, std::uint8_t* o)
{
    const U16 d;
    const U8Half d8;
    const I16 di;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = step::Units(text);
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

std::size_t NarrowAscii(const char16_t* text, std::size_t n, std::uint8_t* o)
{
    if (n == 0 || text[0] >= 0x80)
        return 0; // as most runs in Japanese text are: no vector is loaded for them
    return NarrowAsciiRun(text, n, o);
}

AsciiLines CopyAsciiLines(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* o)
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

// Each unit's code fetched a vector at a time by gathers from the table, and written as one or
// two bytes, those a single byte does not use squeezed out. Only where the processor gathers and
// compresses bytes itself: elsewhere the unit-at-a-time loop, with ASCII runs a vector at a time.
ReadWritten EncodeByTable(const char16_t* text, std::size_t n, const std::uint16_t* codes, bool singles,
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
    const std::uint16_t* s = step::Units(text);
    const auto x80 = hn::Set(d16, 0x80), xFF = hn::Set(d16, 0xFF);
    while (i + N <= n) {
        const auto units = hn::LoadU(d16, s + i);
        const auto ascii = hn::Lt(units, x80);
        if (singles && hn::AllTrue(d16, ascii)) {
            const std::size_t run = NarrowAsciiRun(text + i, n - i, o + w);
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
    const ReadWritten rest = step::EncodeByTable(text + i, n - i, codes, singles, o + w, &NarrowAsciiRun);
    return {i + rest.read, w + rest.written};
}

} // namespace karvo::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
