// Sorting dictionary lines in Windows' Japanese order: TStringList::Sort on 1,000,000 generated lines
// "headword /// translation", and the cost of one comparison.

#include "engine/text/Collation.h"
#include "engine/text/StringList.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

using namespace karvo;

namespace {

// Dictionary-like lines, always the same for the same seed: English headwords (some capitalised,
// hyphenated or with an apostrophe, many with several lines each, as in a real word list) and
// Japanese translations of kanji, hiragana and katakana with long vowels.
std::vector<std::u16string> DictionaryLines(std::size_t count, unsigned seed)
{
    static const char* const syllables[] = {"a",  "ab",  "ac", "al", "an", "ar",   "be", "bi", "bo", "ca", "ce", "co",
                                            "de", "di",  "do", "en", "er", "ex",   "fa", "fi", "ga", "ge", "ha", "he",
                                            "in", "ing", "is", "la", "le", "li",   "lo", "ma", "me", "mi", "mo", "na",
                                            "ne", "no",  "or", "pa", "pe", "pro",  "ra", "re", "ri", "ro", "sa", "se",
                                            "si", "st",  "ta", "te", "ti", "tion", "to", "tr", "un", "ur", "ve", "wa"};
    // These arrays end in a NUL, which the `std::size(...) - 1` of the draws below leaves out.
    static const char16_t kanji[] = u"日本語辞書変換文字列一二三人大小中上下山川田生学時間年月火水木金土手足目口耳"
                                    u"会社行動作業電話機械情報理論経済政治国際関係問題意味場合自分気持心体力事物";
    static const char16_t hiragana[] = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよら"
                                       u"りるれろわをんがぎぐげござじずぜぞ";
    static const char16_t katakana[] =
        u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモラリルレロンガギグゲゴパピプペポ";

    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must not be 0. Every draw takes from the one generator, so adding,
    // dropping or reordering a draw changes the text made after it.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    std::vector<std::u16string> headwords;
    // A third as many headwords as lines: 333333 for 1000000. `count` must be at least 3, since
    // the lines below need a headword to pick from.
    for (std::size_t i = 0; i < count / 3; ++i) {
        std::u16string word;
        const std::size_t parts = 2 + pick(4);
        for (std::size_t k = 0; k < parts; ++k)
            for (const char* c = syllables[pick(std::size(syllables))]; *c; ++c)
                word += static_cast<char16_t>(*c);
        // Two syllables or more make at least two letters, so the cut falls inside the word: "aa"
        // becomes "a-a".
        const std::size_t cut = word.size() / 2;
        // Each variant has one chance in 20; about 16 words in 20 stay plain lower case.
        switch (pick(20)) {
        case 0: word[0] = static_cast<char16_t>(word[0] - u'a' + u'A'); break;
        case 1: word = word.substr(0, cut).append(u"-").append(word.substr(cut)); break;
        case 2: word = word.substr(0, cut).append(u"'").append(word.substr(cut)); break;
        case 3: word.append(u" up"); break;
        default: break;
        }
        headwords.push_back(word);
    }

    std::vector<std::u16string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Squaring the draw makes early headwords common: several lines each, like a real dictionary.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        // A draw of 0.5 gives index 83333 of 333333, so about half of the lines share the first
        // quarter of the headwords. The draw stays below 1, which keeps the index in range.
        std::u16string line = headwords[static_cast<std::size_t>(u * u * static_cast<double>(headwords.size()))];
        line += u" /// ";
        // 4 to 11 runs of 1 to 4 characters, cycling through kanji, hiragana and katakana; only a
        // katakana may be followed by a long-vowel mark, one time in four.
        const std::size_t runs = 4 + pick(8);
        for (std::size_t r = 0; r < runs; ++r) {
            const std::size_t length = 1 + pick(4);
            for (std::size_t k = 0; k < length; ++k) {
                switch (r % 3) {
                case 0: line += kanji[pick(std::size(kanji) - 1)]; break;
                case 1: line += hiragana[pick(std::size(hiragana) - 1)]; break;
                default:
                    line += katakana[pick(std::size(katakana) - 1)];
                    if (pick(4) == 0)
                        line += u'ー';
                    break;
                }
            }
        }
        if (pick(3) == 0) {
            line += u'、';
            line += kanji[pick(std::size(kanji) - 1)];
            line += u"する";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::u16string>& MillionLines()
{
    // Made once, at the first call, and shared by the benchmarks, which fetch it before their
    // timed loops.
    static const std::vector<std::u16string> lines = DictionaryLines(1000000, 20240601);
    return lines;
}

void BM_SortDictionaryLines(benchmark::State& state)
{
    const auto& lines = MillionLines();
    std::size_t chars = 0;
    for (const auto& line : lines)
        chars += line.size();
    TStringList list;
    for (auto _ : state) {
        // Sort works in place, so the list is refilled in the generated order before each pass,
        // with the clock stopped; without that the second pass would sort sorted lines.
        state.PauseTiming();
        list.Clear();
        list.Reserve(static_cast<int>(lines.size()));
        for (const auto& line : lines)
            list.Add(line);
        state.ResumeTiming();
        list.Sort();
        benchmark::DoNotOptimize(list.Strings(0).data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["chars/line"] = static_cast<double>(chars) / static_cast<double>(lines.size());
    state.counters["key bytes/line"] = kJaKeyWindowBytes;
}
// Three fixed passes, timed by wall clock, which would also cover work done on other threads.
BENCHMARK(BM_SortDictionaryLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Sorting what is already sorted: the pattern a second sort of the same file meets.
void BM_SortSortedDictionaryLines(benchmark::State& state)
{
    TStringList list;
    for (const auto& line : MillionLines())
        list.Add(line);
    // This first sort is not timed; the loop then finds the list in order each time.
    list.Sort();
    for (auto _ : state) {
        list.Sort();
        benchmark::DoNotOptimize(list.Strings(0).data());
    }
}
BENCHMARK(BM_SortSortedDictionaryLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One comparison of two random lines, and of two neighbours after sorting (long shared prefixes).
void BM_CompareRandomLines(benchmark::State& state)
{
    const auto& lines = MillionLines();
    std::size_t i = 0;
    for (auto _ : state) {
        // The indices stay within the first 4096 lines. They differ by 6i + 1 modulo 4096, which
        // is odd and so never 0: no line is compared with itself. For i = 1 the lines are 1 and 8.
        benchmark::DoNotOptimize(CompareJa(lines[i % 4096], lines[(i * 7 + 1) % 4096], true));
        ++i;
    }
}
BENCHMARK(BM_CompareRandomLines);

void BM_CompareSortedNeighbours(benchmark::State& state)
{
    static const std::vector<std::u16string> sorted = [] {
        TStringList list;
        for (std::size_t i = 0; i < 4097; ++i)
            list.Add(MillionLines()[i * 200]);
        list.Sort();
        std::vector<std::u16string> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list.Strings(i));
        return out;
    }();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CompareJa(sorted[i % 4096], sorted[i % 4096 + 1], true));
        ++i;
    }
}
BENCHMARK(BM_CompareSortedNeighbours);

// To be read beside BM_FullSortKey, which runs the same 4096 lines through JaSortKey instead of
// JaSortKeyWindow.
void BM_KeyWindow(benchmark::State& state)
{
    const auto& lines = MillionLines();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JaSortKeyWindow(lines[i % 4096], true));
        ++i;
    }
}
BENCHMARK(BM_KeyWindow);

void BM_FullSortKey(benchmark::State& state)
{
    const auto& lines = MillionLines();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JaSortKey(lines[i % 4096], true));
        ++i;
    }
}
BENCHMARK(BM_FullSortKey);

} // namespace
