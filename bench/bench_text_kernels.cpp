// Each text kernel, scalar and vector side by side, on 1 MiB of Japanese prose and on 1 MiB of
// mostly-ASCII text (English-like and code-like lines, one line in twenty Japanese), both with CR LF
// line ends. Each loop goes through the whole text the way a codec would: the kernel, then one
// character by the slow way where it stopped. Figures are bytes of input per second.

#include "engine/kernels/TextKernels.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace karvo;
using namespace karvo::kernels;

// Both builders fill up to kSize / 2, which is 524,288 UTF-16 units. The UTF-8 copies come out at
// other lengths, so each benchmark takes its byte count from the buffer it reads.
constexpr std::size_t kSize = 1024 * 1024; // bytes of UTF-16

// One draw from 0 to 99 picks the kind of character: 50 in 100 are kana, 38 kanji, 7 punctuation
// and 5 an ASCII word. The seed is fixed, so scalar and vector runs, today's and tomorrow's,
// measure the same text.
std::u16string MakeProse()
{
    static const std::u16string_view kanji =
        u"日本語文字変換辞書単語翻訳意味用例見出表記読方漢字仮名英和和英国際言葉話書"
        u"時間年月週今明昨朝昼夜東西南北上下左右前後内外大小高低長短新古多少早遅";
    std::mt19937 rng(15);
    std::u16string text;
    std::size_t lineEnd = 20 + rng() % 80;
    while (text.size() < kSize / 2) {
        const unsigned pick = rng() % 100;
        // The 83 offsets run from U+3041 to U+3093, all hiragana.
        if (pick < 50)
            text += static_cast<char16_t>(u'ぁ' + rng() % 83);
        else if (pick < 88)
            text += kanji[rng() % kanji.size()];
        else if (pick < 95)
            text += pick % 2 ? u'、' : u'。';
        else
            text += u" JIS ";
        // Not ==, as the ASCII word adds five units at once and can step over lineEnd.
        if (text.size() >= lineEnd) {
            text += u"\r\n";
            lineEnd = text.size() + 20 + rng() % 80;
        }
    }
    // Cuts what the last append put past the size. Every character used here is a single UTF-16
    // unit, so the cut cannot split a surrogate pair.
    text.resize(kSize / 2);
    return text;
}

std::u16string MakeMostlyAscii()
{
    static const std::u16string_view lines[] = {
        u"The dictionary lists each headword with its readings and translations.",
        u"    for (std::size_t i = 0; i < n; ++i) total += weights[i]; // sum",
        u"Sorting is case-insensitive, in the order Windows uses for Japanese.",
        u"    if (line.empty()) { continue; }",
    };
    std::mt19937 rng(20);
    std::u16string text;
    for (std::size_t line = 0; text.size() < kSize / 2; ++line) {
        // Lines count from 0, so the first Japanese one is the twentieth.
        if (line % 20 == 19)
            text += u"辞書の見出し語と訳語を一行ずつ並べる。";
        else
            text += lines[rng() % std::size(lines)];
        text += u"\r\n";
    }
    text.resize(kSize / 2);
    return text;
}

// One text in both encodings, so that kernels reading either are measured on the same characters.
struct Text {
    std::u16string utf16;
    std::vector<std::uint8_t> utf8;
};

Text Make(std::u16string utf16)
{
    Text t;
    // Room for the worst case: a single unit gives at most three bytes, and a surrogate pair gives
    // four for its two units. The second resize cuts the buffer to what was written.
    t.utf8.resize(3 * utf16.size());
    t.utf8.resize(scalar::Utf16ToUtf8(utf16.data(), utf16.size(), t.utf8.data()).written);
    // Moved only now, as the conversion above still reads it.
    t.utf16 = std::move(utf16);
    return t;
}

// Built on the first call and kept until the program ends, so references to it stay valid. The
// benchmarks take this function, not the text, and call it before their timed loop, so building is
// never part of a figure.
const Text& Prose()
{
    static const Text text = Make(MakeProse());
    return text;
}

const Text& MostlyAscii()
{
    static const Text text = Make(MakeMostlyAscii());
    return text;
}

// The pointer types come from the scalar kernels, so a vector kernel with another signature does
// not compile. Both tables below are filled by position: keep them in member order, as two kernels
// of the same signature could trade places unnoticed.
struct Kernels {
    decltype(&scalar::FindBreak) findBreak;
    decltype(&scalar::FindLoneBreak) findLoneBreak;
    decltype(&scalar::AsciiPrefix) asciiPrefix;
    decltype(&scalar::WidenAscii) widenAscii;
    decltype(&scalar::NarrowAscii) narrowAscii;
    decltype(&scalar::Utf16ToUtf8) utf16ToUtf8;
    decltype(&scalar::Utf8ToUtf16) utf8ToUtf16;
    decltype(&scalar::SwapBytePairs) swapBytePairs;
};

const Kernels kScalar = {scalar::FindBreak,   scalar::FindLoneBreak, scalar::AsciiPrefix, scalar::WidenAscii,
                         scalar::NarrowAscii, scalar::Utf16ToUtf8,   scalar::Utf8ToUtf16, scalar::SwapBytePairs};
const Kernels kVector = {vector::FindBreak,   vector::FindLoneBreak, vector::AsciiPrefix, vector::WidenAscii,
                         vector::NarrowAscii, vector::Utf16ToUtf8,   vector::Utf8ToUtf16, vector::SwapBytePairs};

// Every line break, one search after another.
void FindBreaks(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::u16string& s = text().utf16;
    for (auto _ : state) {
        std::size_t lines = 0;
        // The next search starts one past the break found, or it would find the same one again.
        // After a break in the last unit, the start equals s.size().
        for (std::size_t i = k.findBreak(s.data(), s.size(), 0); i < s.size();
             i = k.findBreak(s.data(), s.size(), i + 1))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    // Times two, as size() counts UTF-16 units and the figure is in bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 2));
}

// Text whose lines all end in CR LF has no lone break: one search goes through all of it.
void FindLoneBreaks(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::u16string& s = text().utf16;
    for (auto _ : state)
        benchmark::DoNotOptimize(k.findLoneBreak(s.data(), s.size(), 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 2));
}

void AsciiRuns(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::vector<std::uint8_t>& s = text().utf8;
    for (auto _ : state) {
        std::size_t runs = 0;
        // The ++i steps over one byte, not one character. With a kernel that stops at the first
        // non-ASCII byte, "abあ" (five bytes) takes three calls: the first returns 2, then the two
        // continuation bytes each return 0.
        for (std::size_t i = 0; i < s.size(); ++i, ++runs)
            i += k.asciiPrefix(s.data() + i, s.size() - i);
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

void WidenAsciiRuns(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::vector<std::uint8_t>& s = text().utf8;
    std::vector<char16_t> out(s.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Input and output share the index, since each byte gives one unit; that is why `out`
            // needs just s.size() units.
            i += k.widenAscii(s.data() + i, s.size() - i, out.data() + i);
            // When the kernel reaches the end, i equals s.size() and there is no byte left to step
            // over.
            if (i < s.size())
                out[i] = s[i];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

void NarrowAsciiRuns(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::u16string& s = text().utf16;
    std::vector<std::uint8_t> out(s.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A Japanese character is one unit here, so one slow step passes it, against three in
            // the UTF-8 loops. The cast keeps its low byte: U+3042 leaves 0x42.
            i += k.narrowAscii(s.data() + i, s.size() - i, out.data() + i);
            if (i < s.size())
                out[i] = static_cast<std::uint8_t>(s[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 2));
}

void Utf16ToUtf8(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::u16string& s = text().utf16;
    // Allocated outside the timed loop, at three bytes a unit as in Make.
    std::vector<std::uint8_t> out(3 * s.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(k.utf16ToUtf8(s.data(), s.size(), out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 2));
}

void Utf8ToUtf16(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::vector<std::uint8_t>& s = text().utf8;
    // UTF-8 never takes fewer bytes than UTF-16 takes units: three bytes give one unit, four give
    // two.
    std::vector<char16_t> out(s.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(k.utf8ToUtf16(s.data(), s.size(), out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

void SwapBytePairs(benchmark::State& state, const Kernels& k, const Text& (*text)())
{
    const std::u16string& s = text().utf16;
    std::vector<std::uint8_t> out(2 * s.size());
    for (auto _ : state) {
        // The count is of byte pairs, one for each UTF-16 unit, while `out` is sized in bytes.
        k.swapBytePairs(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 2));
}

// Puts scalar and vector next to each other for each text, under names such as
// FindBreaks/prose_scalar. The last line has no semicolon, as the place of use supplies it.
#define KARVO_BENCH_KERNEL(fn)                                                                                         \
    BENCHMARK_CAPTURE(fn, prose_scalar, kScalar, Prose);                                                               \
    BENCHMARK_CAPTURE(fn, prose_vector, kVector, Prose);                                                               \
    BENCHMARK_CAPTURE(fn, ascii_scalar, kScalar, MostlyAscii);                                                         \
    BENCHMARK_CAPTURE(fn, ascii_vector, kVector, MostlyAscii)

KARVO_BENCH_KERNEL(FindBreaks);
KARVO_BENCH_KERNEL(FindLoneBreaks);
KARVO_BENCH_KERNEL(AsciiRuns);
KARVO_BENCH_KERNEL(WidenAsciiRuns);
KARVO_BENCH_KERNEL(NarrowAsciiRuns);
KARVO_BENCH_KERNEL(Utf16ToUtf8);
KARVO_BENCH_KERNEL(Utf8ToUtf16);
KARVO_BENCH_KERNEL(SwapBytePairs);

} // namespace
