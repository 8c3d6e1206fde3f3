// Throughput of every codec direction, and of the conversions the program offers (decode and
// encode in 64 KiB pieces, as a streaming conversion runs them), on seeded Japanese prose and, for
// the codecs and the conversions between 932 and UTF-16, on mostly-ASCII text (English-like and
// code-like lines, one line in twenty Japanese). Figures are bytes of input per second.

#include "engine/codec/Codec.h"
#include "engine/convert/CodeConversion.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace karvo;

// In bytes; Encode, which is fed two-byte code units, halves it to 32768 units.
constexpr std::size_t kPiece = 64 * 1024;

// About `units` code units of prose: mostly hiragana and kanji, some katakana, punctuation,
// ASCII words and numbers, lines of 20 to 100 characters ended by CR LF.
std::u16string MakeProse(std::size_t units, unsigned seed)
{
    static const std::u16string_view kanji =
        u"日本語文字変換辞書単語翻訳意味用例見出表記読方漢字仮名英和和英国際言葉話書"
        u"時間年月週今明昨朝昼夜東西南北上下左右前後内外大小高低長短新古多少早遅強弱"
        u"人名家族友達先生学校会社仕事電車駅道路市町村都府県山川海空雨雪風花木森林"
        u"食事料理野菜果物肉魚米茶水酒店買売物品質価格円金銀行動作業手足目耳口心体";
    static const std::u16string_view katakana = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメ"
                                                u"モヤユヨラリルレロワンガギグゲゴパピプペポー";
    static const std::u16string_view ascii[] = {u"JIS", u"Shift_JIS",  u"UTF-8", u"2024",
                                                u"OK",  u"dictionary", u"ID 42"};
    std::mt19937 rng(seed);
    std::u16string text;
    // The loop overshoots `units` by at most one word and a line break, which the extra 256 units
    // cover without another allocation.
    text.reserve(units + 256);
    // `lineEnd` is a position in the whole text, not a length: the first line break is due once 20
    // to 99 units are written.
    std::size_t lineEnd = 20 + rng() % 80;
    while (text.size() < units) {
        // One draw decides the kind of the next item: 45 in 100 hiragana (U+3041 to U+3093), 33
        // kanji, 10 katakana, 6 punctuation and 6 an ASCII word between spaces. For punctuation
        // the same draw picks the mark: 89, 91 and 93 give the comma, 88, 90 and 92 the full stop.
        const unsigned pick = rng() % 100;
        if (pick < 45)
            text += static_cast<char16_t>(u'ぁ' + rng() % 83);
        else if (pick < 78)
            text += kanji[rng() % kanji.size()];
        else if (pick < 88)
            text += katakana[rng() % katakana.size()];
        else if (pick < 94)
            text += pick % 2 ? u'、' : u'。';
        else
            text.append(u" ").append(ascii[rng() % std::size(ascii)]).append(u" ");
        // An ASCII word is added whole, so a line may pass its mark: with 5 units to go, "
        // dictionary " adds 12 and the break follows it. The next mark is counted from after the
        // CR LF. The text stops as soon as it is long enough, so its last line may have no break.
        if (text.size() >= lineEnd) {
            text += u"\r\n";
            lineEnd = text.size() + 20 + rng() % 80;
        }
    }
    return text;
}

// English-like and code-like lines with one Japanese line in twenty, CR LF ended: what a source
// tree or a README converted to or from 932 looks like.
std::u16string MakeMostlyAscii(std::size_t units, unsigned seed)
{
    static const std::u16string_view lines[] = {
        u"The dictionary lists each headword with its readings and translations.",
        u"    for (std::size_t i = 0; i < n; ++i) total += weights[i]; // sum",
        u"Sorting is case-insensitive, in the order Windows uses for Japanese.",
        u"    if (line.empty()) { continue; }",
        u"See the notes below for the options each command accepts, and their defaults.",
        u"#include <string>",
    };
    static const std::u16string_view japanese[] = {
        u"辞書の見出し語と訳語を一行ずつ並べる。",
        u"// 全角カナと半角ｶﾅを区別する",
    };
    std::mt19937 rng(seed);
    std::u16string text;
    text.reserve(units + 256);
    // The length is tested between lines only, so the text ends with a whole line and its CR LF.
    for (std::size_t line = 0; text.size() < units; ++line) {
        // Lines are counted from 0, so the Japanese ones are 19, 39, 59 and so on, at the same
        // places whatever the seed.
        if (line % 20 == 19)
            text += japanese[rng() % std::size(japanese)];
        else
            text += lines[rng() % std::size(lines)];
        text += u"\r\n";
    }
    return text;
}

enum class Corpus { Prose, MostlyAscii };

const std::u16string& Text(Corpus corpus)
{
    // Both texts are made on the first call, whichever is asked for, and kept until the program
    // ends; the benchmarks call this before their timed loops so that the making is not measured.
    // Each holds at least 8 Mi units, or 16 MiB of UTF-16.
    static const std::u16string prose = MakeProse(8 * 1024 * 1024, 2024);
    static const std::u16string ascii = MakeMostlyAscii(8 * 1024 * 1024, 2025);
    return corpus == Corpus::Prose ? prose : ascii;
}

// Encodes a text once for each pair of code page and corpus and hands out the kept string. The
// reference stays valid while later pairs are added, since std::map does not move its elements.
const std::string& TextBytes(CodePage codePage, Corpus corpus)
{
    static std::map<std::pair<CodePage, Corpus>, std::string> encoded;
    auto [at, added] = encoded.try_emplace({codePage, corpus});
    if (added)
        at->second = EncodeAll(codePage, Text(corpus));
    return at->second;
}

void Decode(benchmark::State& state, CodePage codePage, Corpus corpus = Corpus::Prose)
{
    const std::string& bytes = TextBytes(codePage, corpus);
    std::u16string text;
    for (auto _ : state) {
        // A fresh decoder for each pass, so nothing is carried over from the end of the previous
        // one. Within a pass the pieces go in order to the same decoder, because a piece may end
        // inside a multi-byte character.
        const auto decoder = MakeDecoder(codePage);
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
            // Emptied, not replaced: the buffer keeps its capacity, so once it has grown the loop
            // does not measure allocation.
            text.clear();
            // The second argument marks the last piece. For 150000 bytes the pieces start at 0,
            // 65536 and 131072; 65536 + 65536 is below 150000, 131072 + 65536 is not, so only the
            // third is marked. substr cuts that one to the 18928 bytes left.
            decoder->Decode(std::string_view(bytes).substr(at, kPiece), at + kPiece >= bytes.size(), text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Encode(benchmark::State& state, CodePage codePage, Corpus corpus = Corpus::Prose)
{
    const std::u16string& text = Text(corpus);
    const std::size_t piece = kPiece / 2;
    std::string bytes;
    for (auto _ : state) {
        const auto encoder = MakeEncoder(codePage);
        for (std::size_t at = 0; at < text.size(); at += piece) {
            bytes.clear();
            encoder->Encode(std::u16string_view(text).substr(at, piece), at + piece >= text.size(), bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    // Input is counted in bytes, two to a code unit, to match the other figures.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// One conversion as the program streams it: a piece decoded, then encoded.
void Convert(benchmark::State& state, CodePage from, CodePage to, Corpus corpus = Corpus::Prose)
{
    const std::string& input = TextBytes(from, corpus);
    std::u16string text;
    std::string output;
    for (auto _ : state) {
        const auto decoder = MakeDecoder(from);
        const auto encoder = MakeEncoder(to);
        for (std::size_t at = 0; at < input.size(); at += kPiece) {
            // Computed once for both halves: the encoder is told of the end in the same step as
            // the decoder, together with whatever the decoder gave out last.
            const bool last = at + kPiece >= input.size();
            text.clear();
            output.clear();
            decoder->Decode(std::string_view(input).substr(at, kPiece), last, text);
            encoder->Encode(text, last, output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    // Only the source bytes count, not the output. Figures for different source code pages thus
    // stand for different amounts of text: a kanji is two bytes in UTF-16 and three in UTF-8.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The whole conversion as CodeStreamConverter runs it: marks, line breaks, decode and encode.
void Stream(benchmark::State& state, CodePage from, CodePage to)
{
    const std::string& input = TextBytes(from, Corpus::Prose);
    std::string output;
    for (auto _ : state) {
        // One converter takes all the chunks of a pass in order, and the next pass starts with a
        // new one. The step is kCodeChunkSize here, not kPiece.
        CodeStreamConverter converter(from, to);
        for (std::size_t at = 0; at < input.size(); at += kCodeChunkSize) {
            output.clear();
            converter.Convert(std::string_view(input).substr(at, kCodeChunkSize), at + kCodeChunkSize >= input.size(),
                              output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The name after the function becomes part of the reported one (Decode/utf16le), and what follows
// it is passed on after `state`. With no corpus given, the default is Prose.
BENCHMARK_CAPTURE(Decode, utf16le, CodePage::Utf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, utf16be, CodePage::Utf16Be)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, utf8, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, cp932, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, cp51932, CodePage::EucJp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, jis50220, CodePage::Jis)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Encode, utf16le, CodePage::Utf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, utf16be, CodePage::Utf16Be)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, utf8, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, cp932, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, cp51932, CodePage::EucJp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, jis50220, CodePage::Jis)->Unit(benchmark::kMillisecond);

// The _ascii suffix keeps these apart in the report from the prose runs of the same code page.
BENCHMARK_CAPTURE(Decode, utf16le_ascii, CodePage::Utf16Le, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, utf16be_ascii, CodePage::Utf16Be, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, utf8_ascii, CodePage::Utf8, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, cp932_ascii, CodePage::ShiftJis, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, cp51932_ascii, CodePage::EucJp, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, jis50220_ascii, CodePage::Jis, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Encode, utf16le_ascii, CodePage::Utf16Le, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, utf16be_ascii, CodePage::Utf16Be, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, utf8_ascii, CodePage::Utf8, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, cp932_ascii, CodePage::ShiftJis, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, cp51932_ascii, CodePage::EucJp, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, jis50220_ascii, CodePage::Jis, Corpus::MostlyAscii)->Unit(benchmark::kMillisecond);

// The six items of the window, and the UTF-8 pairs of the command line.
BENCHMARK_CAPTURE(Convert, utf16le_to_cp932, CodePage::Utf16Le, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, utf16le_to_jis, CodePage::Utf16Le, CodePage::Jis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, jis_to_cp932, CodePage::Jis, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, jis_to_utf8, CodePage::Jis, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, jis_to_utf16le, CodePage::Jis, CodePage::Utf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, cp932_to_utf16le, CodePage::ShiftJis, CodePage::Utf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, cp932_to_jis, CodePage::ShiftJis, CodePage::Jis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, utf8_to_cp932, CodePage::Utf8, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, cp932_to_utf8, CodePage::ShiftJis, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, utf8_to_cp51932, CodePage::Utf8, CodePage::EucJp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, cp51932_to_utf8, CodePage::EucJp, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, utf16le_to_utf8, CodePage::Utf16Le, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, utf16le_to_cp932_ascii, CodePage::Utf16Le, CodePage::ShiftJis, Corpus::MostlyAscii)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, cp932_to_utf16le_ascii, CodePage::ShiftJis, CodePage::Utf16Le, Corpus::MostlyAscii)
    ->Unit(benchmark::kMillisecond);

// As the command line runs them, line breaks included.
BENCHMARK_CAPTURE(Stream, utf16le_to_cp932, CodePage::Utf16Le, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
// The Stream pairs are also run by Convert under the same names, so the two figures for a pair can
// be set side by side to see what the full converter adds.
BENCHMARK_CAPTURE(Stream, jis_to_cp932, CodePage::Jis, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, cp932_to_utf8, CodePage::ShiftJis, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, utf8_to_cp932, CodePage::Utf8, CodePage::ShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, cp51932_to_utf8, CodePage::EucJp, CodePage::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, utf8_to_cp51932, CodePage::Utf8, CodePage::EucJp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, utf16le_to_utf8, CodePage::Utf16Le, CodePage::Utf8)->Unit(benchmark::kMillisecond);
} // namespace
