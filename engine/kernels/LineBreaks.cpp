// The line-break kernels: where a line ends in UTF-16, which breaks are not CR LF pairs, and how
// many lines a text holds.
// Each scalar twin first, then its vector loop, which foreach_target.h compiles for every
// instruction set the compiler can target (Dispatch.cpp chooses one). Tails shorter than a vector
// go through the scalar steps, so that no load or store strays past the ranges the caller gave.

#include "engine/kernels/TextKernels.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernels/LineBreaks.cpp"
#include <hwy/foreach_target.h> // before highway.h

#include <hwy/highway.h>

// Compiled once: the scalar steps that the twins and the vector loops' tails share, and the twins.
#ifndef KARVO_KERNELS_LINE_BREAKS_ONCE
#define KARVO_KERNELS_LINE_BREAKS_ONCE
namespace karvo::kernels {

namespace step {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr std::uint16_t kCR16 = kCR;
constexpr std::uint16_t kLF16 = kLF;

inline bool IsLoneAfterFirst(const char16_t* s, std::size_t n, std::size_t i)
{
    if (s[i] == kCR)
        return i + 1 == n || s[i + 1] != kLF;
    return s[i] == kLF && s[i - 1] != kCR;
}

// Code units as the numbers the vectors hold.
inline const std::uint16_t* Units(const char16_t* s)
{
    return reinterpret_cast<const std::uint16_t*>(s);
}

} // namespace step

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

std::size_t CountLineFeeds(const char16_t* s, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += s[i] == step::kLF;
    return count;
}

} // namespace scalar

} // namespace karvo::kernels
#endif

// Compiled for each instruction set.
HWY_BEFORE_NAMESPACE();
namespace karvo::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using U16 = hn::ScalableTag<std::uint16_t>;

std::size_t FindBreak(const char16_t* text, std::size_t n, std::size_t from)
{
    const U16 d;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = step::Units(text);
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

LoneBreak FindLoneBreak(const char16_t* text, std::size_t n, std::size_t from)
{
    if (from >= n)
        return {n, 0};
    if (text[from] == step::kLF || (text[from] == step::kCR && (from + 1 == n || text[from + 1] != step::kLF)))
        return {from, 0};
    const U16 d;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = step::Units(text);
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

// Whether the processor counts the bits of a mask in an instruction (all x86 targets but SSSE3):
// there the matches of each vector are counted, elsewhere adding them up lane by lane costs less.
constexpr bool kCountsBits = HWY_TARGET != HWY_SSSE3;

std::size_t CountLineFeeds(const char16_t* text, std::size_t n)
{
    const U16 d;
    const std::size_t N = hn::Lanes(d);
    const std::uint16_t* s = step::Units(text);
    const auto lf = hn::Set(d, step::kLF16);
    std::size_t i = 0;
    std::size_t count = 0;
    if constexpr (kCountsBits) {
        for (; i + N <= n; i += N)
            count += hn::CountTrue(d, hn::Eq(hn::LoadU(d, s + i), lf));
    } else {
        while (i + N <= n) {
            // Each lane counts its LFs through a block of fewer than 65536 units, so that their sum,
            // which SumOfLanes gives in 16 bits, cannot overflow.
            const std::size_t end = i + std::min<std::size_t>((n - i) / N * N, 0xFFFF / N * N);
            auto lanes = hn::Zero(d);
            for (; i < end; i += N)
                lanes = hn::Sub(lanes, hn::VecFromMask(d, hn::Eq(hn::LoadU(d, s + i), lf))); // a match is all ones
            count += hn::GetLane(hn::SumOfLanes(d, lanes));
        }
    }
    if (i < n && n >= N) {
        // The tail as the last vector of the text, its lanes before `i` already counted.
        const std::size_t last = n - N;
        return count + hn::CountTrue(d, hn::AndNot(hn::FirstN(d, i - last), hn::Eq(hn::LoadU(d, s + last), lf)));
    }
    for (; i < n; ++i)
        count += s[i] == step::kLF16;
    return count;
}

} // namespace karvo::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
