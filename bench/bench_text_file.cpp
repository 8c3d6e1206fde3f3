// Load and save throughput of text files per encoding, and the dictionary conversion end to end,
// on a generated Japanese dictionary (seeded, so every run sees the same text).
//
//   bench_text_file                     all benchmarks
//   bench_text_file --benchmark_filter='TabConvert/sort:1/merge:1/notab:0'
//                                       one conversion, e.g. under /usr/bin/time -v
//
// "CPU" is the time of the benchmark's own thread; the MB/s figures are by wall-clock time and
// include flushing the output to disk.
//
// KARVO_BENCH_LINES sets the number of dictionary lines (default 1,000,000, about 55 MB in 932).
// KARVO_BENCH_DIR names a folder in which the generated files (dict-<codepage>.txt, notab.txt) are
// made and kept, e.g. for timing other programs on the same input; by default they go to a
// temporary folder that is removed at exit.

#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/dictionary/TabConversion.h"
#include "engine/text/StringList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

std::size_t LineCount()
{
    const char* text = std::getenv("KARVO_BENCH_LINES");
    return text ? std::strtoull(text, nullptr, 10) : 1'000'000;
}

// English headwords in varied case with hyphens and apostrophes, in runs of one to four lines,
// and Japanese translations of kanji and kana with commas; now and then a character that code
// page 932 does not have. Hands the text to `sink` in pieces of whole lines, so that making a big
// corpus needs little memory.
template <typename Sink>
void GenerateDictionary(std::size_t lines, Sink&& sink)
{
    static const std::u16string_view kKanji =
        u"日本語辞書単語意味文字変換漢字仮名読書記録時間場所人物自然社会経済政治科学技術音楽美術"
        u"歴史地理数学物理化学生活家族友達学校会社仕事電話手紙新聞雑誌映画写真旅行食事料理天気季節";
    static const std::u16string_view kOdd = u"\u00E9\u0101\u00FC\u2603";
    std::mt19937_64 random(20240601);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::u16string text;
    std::u16string headword;
    std::size_t runLeft = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        if (runLeft == 0) {
            headword.clear();
            const std::size_t syllables = 2 + pick(4);
            for (std::size_t s = 0; s < syllables; ++s) {
                headword += static_cast<char16_t>(u"bcdfghklmnprstvw"[pick(16)]);
                headword += static_cast<char16_t>(u"aeiou"[pick(5)]);
                if (pick(3) == 0)
                    headword += static_cast<char16_t>(u"nrst"[pick(4)]);
            }
            if (pick(10) == 0)
                headword[0] = static_cast<char16_t>(headword[0] - 32);
            if (pick(15) == 0)
                headword.insert(headword.size() / 2, 1, u'-');
            if (pick(30) == 0)
                headword += u"'s";
            if (pick(500) == 0)
                headword += kOdd[pick(kOdd.size())];
            runLeft = 1 + pick(4);
        }
        --runLeft;
        text += headword;
        text += u'\t';
        const std::size_t words = 2 + pick(4);
        for (std::size_t w = 0; w < words; ++w) {
            if (w > 0)
                text += pick(2) ? u"," : u"、";
            for (std::size_t k = 1 + pick(4); k > 0; --k)
                text += kKanji[pick(kKanji.size())];
            for (std::size_t k = pick(6); k > 0; --k)
                text += static_cast<char16_t>(u'\u3041' + pick(83));
            if (pick(4) == 0)
                for (std::size_t k = 2 + pick(3); k > 0; --k)
                    text += static_cast<char16_t>(u'\u30A1' + pick(86));
        }
        text += u"\r\n";
        if (text.size() > (1u << 16) || i + 1 == lines) {
            sink(std::u16string_view(text));
            text.clear();
        }
    }
}

// The generated dictionary written once in every encoding, in a folder removed at exit.
class Corpus {
public:
    static Corpus& Get()
    {
        static Corpus corpus;
        return corpus;
    }
    std::string File(CodePage codePage) const
    {
        return (dir_ / ("dict-" + std::to_string(static_cast<int>(codePage)) + ".txt")).string();
    }
    std::string OutputFile() const { return (dir_ / "out.txt").string(); }
    std::string NoTabFile() const { return (dir_ / "notab.txt").string(); }
    ~Corpus()
    {
        if (!keep_)
            fs::remove_all(dir_);
    }

private:
    struct Writer {
        std::ofstream out;
        std::unique_ptr<Encoder> encoder;
        CodePage codePage;
        bool noTabs = false;
    };

    Corpus()
    {
        if (const char* dir = std::getenv("KARVO_BENCH_DIR")) {
            dir_ = dir;
            keep_ = true;
            fs::create_directories(dir_);
        } else {
            char pattern[] = "/tmp/karvo-bench-XXXXXX";
            if (!::mkdtemp(pattern))
                std::abort();
            dir_ = pattern;
        }
        std::vector<Writer> writers;
        for (const CodePage codePage : AllCodePages()) {
            writers.push_back({std::ofstream(File(codePage), std::ios::binary), MakeEncoder(codePage), codePage});
            writers.back().out << TEncoding::GetEncoding(codePage)->GetPreamble();
        }
        writers.push_back(
            {std::ofstream(NoTabFile(), std::ios::binary), MakeEncoder(CodePage::ShiftJis), CodePage::ShiftJis, true});
        std::string bytes;
        std::u16string noTabs;
        GenerateDictionary(LineCount(), [&](std::u16string_view text) {
            for (Writer& writer : writers) {
                bytes.clear();
                if (writer.noTabs) {
                    noTabs.assign(text);
                    for (char16_t& c : noTabs)
                        if (c == u'\t')
                            c = u' ';
                    writer.encoder->Encode(noTabs, false, bytes);
                } else {
                    writer.encoder->Encode(text, false, bytes);
                }
                writer.out << bytes;
            }
        });
        for (Writer& writer : writers) {
            bytes.clear();
            writer.encoder->Encode({}, true, bytes);
            writer.out << bytes;
        }
    }
    fs::path dir_;
    bool keep_ = false;
};

void SetBytes(benchmark::State& state, const std::string& file)
{
    const auto size = static_cast<std::int64_t>(fs::file_size(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

void BM_LoadFromFile(benchmark::State& state)
{
    const auto codePage = static_cast<CodePage>(state.range(0));
    const std::string file = Corpus::Get().File(codePage);
    const auto encoding = TEncoding::GetEncoding(codePage);
    for (auto _ : state) {
        TStringList list;
        list.LoadFromFile(file, *encoding);
        benchmark::DoNotOptimize(list.Count());
    }
    SetBytes(state, file);
}

void BM_SaveToFile(benchmark::State& state)
{
    const auto codePage = static_cast<CodePage>(state.range(0));
    const auto encoding = TEncoding::GetEncoding(codePage);
    TStringList list;
    list.LoadFromFile(Corpus::Get().File(codePage), *encoding);
    const std::string output = Corpus::Get().OutputFile();
    for (auto _ : state)
        list.SaveToFile(output, *encoding);
    SetBytes(state, output);
}

// Arguments: sort (1: yes), merge (1: yes), input without TABs (1: yes).
void BM_TabConvert(benchmark::State& state)
{
    const std::string input = state.range(2) ? Corpus::Get().NoTabFile() : Corpus::Get().File(CodePage::ShiftJis);
    const bool sort = state.range(0) != 0;
    const bool merge = state.range(1) != 0;
    for (auto _ : state) {
        TabConverter converter;
        converter.Convert(input, Corpus::Get().OutputFile(), sort, merge);
    }
    SetBytes(state, input);
}

void Encodings(benchmark::internal::Benchmark* b)
{
    for (const CodePage codePage : AllCodePages())
        b->Arg(static_cast<int>(codePage));
    b->ArgName("codepage")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(BM_LoadFromFile)->Apply(Encodings);
BENCHMARK(BM_SaveToFile)->Apply(Encodings);
BENCHMARK(BM_TabConvert)
    ->ArgNames({"sort", "merge", "notab"})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
