// What both conversions report as lost: the counts and the first places for each target, the
// same however the input is cut, and a strict conversion that leaves the old output alone.

#include "engine/codec/LossReport.h"
#include "engine/convert/CodeConversion.h"
#include "engine/dictionary/TabConversion.h"
#include "engine/io/Exceptions.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Low byte first and no mark: U+6F22 becomes 22 6F. Units go through without a check for pairs, so
// a lone surrogate such as D800 reaches the converter as malformed input.
std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

constexpr auto kQ = LossKind::Unmappable;
constexpr auto kFit = LossKind::BestFit;
constexpr auto kBad = LossKind::Malformed;

struct Case {
    const char* name;
    CodePage source;
    CodePage target;
    // A literal converted to a string ends at its first NUL, so an input that holds one is built
    // with its length, as the 14 bytes of "malformed 932" are.
    std::string input;
    std::uint64_t unmappable;
    std::uint64_t bestFit;
    std::uint64_t malformed;
    // In the order of the text, and compared in that order. A malformed byte sequence has
    // kNoCharacter, while a stray UTF-16 surrogate is still named by its value.
    std::vector<LossPlace> places;
};

std::vector<LossPlace> Repeated(LossPlace place, int lines)
{
    std::vector<LossPlace> places;
    for (int i = 1; i <= lines; ++i) {
        place.line = static_cast<std::uint64_t>(i);
        places.push_back(place);
    }
    return places;
}

// The line must bring its own line end. Twelve of them against ten expected places show that
// counting goes on after the list of places is full.
std::string Lines(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// Built once, on the first call, and shared by the tests. FileConversionFillsTheReport takes the
// case at index 1, so a case put in before it would change what that test converts.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"nothing lost",
         CodePage::ShiftJis,
         CodePage::Utf16Le,
         "\x93\xFA\x96{\x8C\xEA\r\nabc\r\n\x81\x45",
         0,
         0,
         0,
         {}},
        {"932 question marks",
         CodePage::Utf16Le,
         CodePage::ShiftJis,
         Utf16Le(u"a\r\nb\u301Cc\r\n\U0001F600\r\n\xD800x"),
         2,
         0,
         1,
         {{kQ, 2, 0x301C, u"?"}, {kQ, 3, 0x1F600, u"??"}, {kBad, 4, 0xD800, u"?"}}},
        {"932 best fit",
         CodePage::Utf16Le,
         CodePage::ShiftJis,
         Utf16Le(u"caf\u00E9\n\u00A5100\r\u3094"),
         0,
         3,
         0,
         {{kFit, 1, 0xE9, u"e"}, {kFit, 2, 0xA5, u"\\"}, {kFit, 3, 0x3094, u"\u30F4"}}},
        {"50220 question marks and half-width katakana",
         CodePage::Utf16Le,
         CodePage::Jis,
         Utf16Le(u"\u301C\n\uFF76\u00E9\r\n\r\n\u2603"),
         2,
         2,
         0,
         {{kQ, 1, 0x301C, u"?"}, {kFit, 2, 0xFF76, u"\u30AB"}, {kFit, 2, 0xE9, u"e"}, {kQ, 4, 0x2603, u"?"}}},
        {"malformed UTF-8",
         CodePage::Utf8,
         CodePage::Utf16Le,
         "a\xFF\r\nb\xE3\x81\r\n\xF0\x9F\x98",
         0,
         0,
         3,
         {{kBad, 1, kNoCharacter, u"\uFFFD"}, {kBad, 2, kNoCharacter, u"\uFFFD"}, {kBad, 3, kNoCharacter, u"\uFFFD"}}},
        {"malformed UTF-16",
         CodePage::Utf16Le,
         CodePage::Utf8,
         Utf16Le(u"a\xD800\r\nb\xDC00\xD83D\xDE00\r\n") + "x",
         0,
         0,
         3,
         {{kBad, 1, 0xD800, u"\uFFFD"}, {kBad, 2, 0xDC00, u"\uFFFD"}, {kBad, 3, kNoCharacter, u"\uFFFD"}}},
        {"malformed 932",
         CodePage::ShiftJis,
         CodePage::Utf16Le,
         std::string("\x81\x20ok\n\x81\x45\r\x82\x00z\r\n\x82", 14),
         0,
         0,
         3,
         {{kBad, 1, kNoCharacter, u"\u30FB"}, {kBad, 3, kNoCharacter, u"\u30FB"}, {kBad, 4, kNoCharacter, u"\u30FB"}}},
        // In blocks, the lines before the katakana go straight from bytes to bytes, and are counted.
        {"932 to 50220 after lines that need nothing but the tables",
         CodePage::ShiftJis,
         CodePage::Jis,
         "\x88\x9F\r\nab\r\n\x88\x9F\x88\x9F\r\n\xB1z\r\n\x81\x20\r\n",
         0,
         1,
         1,
         {{kFit, 4, 0xFF71, u"\u30A2"}, {kBad, 5, kNoCharacter, u"\u30FB"}}},
        {"932 to 65001 after lines that need nothing but the table",
         CodePage::ShiftJis,
         CodePage::Utf8,
         "\x88\x9F\r\nab\r\n\x88\x9F\x81\x20\r\n",
         0,
         0,
         1,
         {{kBad, 3, kNoCharacter, u"\u30FB"}}},
        {"50220 to 932 after lines that need nothing but the tables",
         CodePage::Jis,
         CodePage::ShiftJis,
         "\x1B$B0!\x1B(B\r\nab\r\n\x1B$B\x22\x2F\x1B(B\r\n",
         0,
         0,
         1,
         {{kBad, 3, kNoCharacter, u"\u30FB"}}},
        {"1200 to 932 after a mark and lines that need nothing but the table",
         CodePage::Utf16Le,
         CodePage::ShiftJis,
         Utf16Le(u"\uFEFFab\r\n\u6F22\r\n\u6F22\u301C\r\n"),
         1,
         0,
         0,
         {{kQ, 3, 0x301C, u"?"}}},
        {"malformed 50220",
         CodePage::Jis,
         CodePage::ShiftJis,
         "\x1B$B\x22\x2F!&\x1B(B\r\n\x82\r\n\x1B$B0",
         0,
         0,
         3,
         {{kBad, 1, kNoCharacter, u"\u30FB"}, {kBad, 2, kNoCharacter, u"\u30FB"}, {kBad, 3, kNoCharacter, u"\u30FB"}}},
        {"lone CR and LF each end a line",
         CodePage::Utf16Le,
         CodePage::ShiftJis,
         Utf16Le(u"a\rb\n\r\n\r\u301C"),
         1,
         0,
         0,
         {{kQ, 5, 0x301C, u"?"}}},
        {"malformed input then what it became",
         CodePage::Utf8,
         CodePage::ShiftJis,
         "\xC3\xA9\xFF\xE3\x80\x9C\r\n",
         2,
         1,
         1,
         {{kFit, 1, 0xE9, u"e"}, {kBad, 1, kNoCharacter, u"\uFFFD"}, {kQ, 1, 0xFFFD, u"?"}, {kQ, 1, 0x301C, u"?"}}},
        {"the first ten places", CodePage::Utf16Le, CodePage::ShiftJis, Lines(Utf16Le(u"\u301C\r\n"), 12), 12, 0, 0,
         Repeated({kQ, 0, 0x301C, u"?"}, 10)},
    };
    return cases;
}

// Every piece but the last is passed with false, so a character split by a cut can wait for its
// other bytes. The true on the last piece ends the input; only then can an unfinished sequence,
// like the F0 9F 98 that closes "malformed UTF-8", be counted as malformed.
LossReport Streamed(const Case& c, const std::vector<std::size_t>& cuts)
{
    CodeStreamConverter converter(c.source, c.target);
    std::string out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        converter.Convert(std::string_view(c.input).substr(from, cut - from), false, out);
        from = cut;
    }
    converter.Convert(std::string_view(c.input).substr(from), true, out);
    return converter.Losses();
}

void ExpectReport(const LossReport& report, const Case& c)
{
    EXPECT_EQ(report.unmappable, c.unmappable);
    EXPECT_EQ(report.bestFit, c.bestFit);
    EXPECT_EQ(report.malformed, c.malformed);
    EXPECT_EQ(report.places, c.places);
    EXPECT_EQ(report.targetCodePage, c.target);
}

TEST(LossReport, CountsAndPlacesForEachTarget)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const LossReport report = Streamed(c, {});
        ExpectReport(report, c);
        EXPECT_EQ(report.Any(), c.unmappable + c.bestFit + c.malformed != 0);
        for (const LossKind kind : {kQ, kFit, kBad}) {
            // Lines are numbered from 1, so 0 can mean that the kind has no place. For "932
            // question marks" the results are 2 for unmappable, 0 for best fit and 4 for
            // malformed.
            std::uint64_t first = 0;
            for (const LossPlace& place : c.places)
                if (place.kind == kind && first == 0)
                    first = place.line;
            EXPECT_EQ(report.FirstLine(kind), first) << static_cast<int>(kind);
        }
    }
}

TEST(LossReport, SameForPiecesCutAnywhere)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i <= c.input.size(); ++i) {
            // j may equal i, which makes the middle piece empty, and both may sit at either end.
            // The work grows with the square of the input's length: 10 bytes give 66 pairs of
            // cuts.
            for (std::size_t j = i; j <= c.input.size(); ++j) {
                SCOPED_TRACE("cut at " + std::to_string(i) + ", " + std::to_string(j));
                ExpectReport(Streamed(c, {i, j}), c);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
        // Cuts from 1 to size - 1 make each piece one byte long, and the last byte is the piece
        // that ends the input.
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.input.size(); ++i)
            everyByte.push_back(i);
        ExpectReport(Streamed(c, everyByte), c);
    }
}

// Lines counted over text far longer than one read, all CR LF (passed over a block at a time) and
// with lone breaks among them.
TEST(LossReport, LinesOfLongText)
{
    for (const std::u16string_view end : {u"\r\n", u"\n", u"\r"}) {
        std::u16string text;
        for (int i = 0; i < 300000; ++i) {
            text += u"ab";
            // Every thousandth line takes the end under test, 300 of the 300000, and the others
            // keep CR LF, so lone breaks stand far apart among the pairs.
            text += i % 1000 == 999 ? end : u"\r\n";
        }
        text += u"x\u301C";
        const Case c {"long", CodePage::Utf16Le,           CodePage::ShiftJis, Utf16Le(text), 1, 0,
                      0,      {{kQ, 300001, 0x301C, u"?"}}};
        ExpectReport(Streamed(c, {}), c);
        // A third of the way in is an odd offset for all three ends: 2400004 bytes with CR LF give
        // 800001. The first piece then stops halfway through a UTF-16 unit, and the middle piece
        // is the one byte that completes it.
        ExpectReport(Streamed(c, {c.input.size() / 3, c.input.size() / 3 + 1}), c);
    }
}

// Gives each test a directory of its own with one input and one output path. The strict tests
// count the entries in it, so they must not leave other files there.
class LossFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("karvo-loss-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        input_ = dir_ / "in.txt";
        output_ = dir_ / "out.txt";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_, input_, output_;
};

// The threaded run over a file, in reads of a few bytes, in halves and in blocks, reports what one
// whole piece reports.
TEST_F(LossFiles, ReadsOfAnySizeOnSeveralThreads)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        WriteFile(input_, c.input);
        // Reads of 1, 3 and 7 bytes split UTF-16 units, and each of the sizes can part a CR from
        // its LF.
        for (const std::size_t chunk : {1, 2, 3, 7}) {
            // In halves, in blocks into a light output and in blocks beside a thread that writes.
            for (const auto& [light, workers] : {std::pair<bool, std::size_t> {false, 1}, {true, 4}, {false, 4}}) {
                CodeStreamConverter converter(c.source, c.target);
                converter.SetChunkSize(chunk);
                converter.SetLightOutput(light);
                converter.SetBlockWorkers(workers);
                const int fd = ::open(input_.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                converter.Run(fd, input_.string(), -1, [](std::string_view) {});
                ::close(fd);
                ExpectReport(converter.Losses(), c);
            }
        }
    }
}

TEST_F(LossFiles, FileConversionFillsTheReport)
{
    const Case& c = Cases()[1];
    WriteFile(input_, c.input);
    LossReport loss;
    ASSERT_TRUE(CodeConvert(input_.string(), output_.string(), c.source, c.target, {}, &loss));
    ExpectReport(loss, c);
    EXPECT_TRUE(fs::exists(output_));

    // The output named as the input: the file is read whole first, and reported alike.
    LossReport inPlace;
    // Has to come last: it replaces the input with its converted form, and another run would no
    // longer read UTF-16.
    ASSERT_TRUE(CodeConvert(input_.string(), input_.string(), c.source, c.target, {}, &inPlace));
    ExpectReport(inPlace, c);
}

TEST_F(LossFiles, StrictLeavesTheOldOutputByteForByte)
{
    // Written once for all the cases that throw, as each must leave it untouched for the next one.
    // The case without losses does replace it, so that branch writes it again.
    WriteFile(output_, "the previous output\r\n");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        WriteFile(input_, c.input);
        LossReport loss;
        // The report carries a setting in and the results out: strict is set by the caller before
        // the conversion and must still be set after the report is filled.
        loss.strict = true;
        if (c.places.empty()) {
            EXPECT_TRUE(CodeConvert(input_.string(), output_.string(), c.source, c.target, {}, &loss));
            EXPECT_FALSE(loss.Any());
            WriteFile(output_, "the previous output\r\n");
            continue;
        }
        EXPECT_THROW(CodeConvert(input_.string(), output_.string(), c.source, c.target, {}, &loss), ELossError);
        // The exception does not cost the report: it must hold the counts and places of the whole
        // input, as when nothing is thrown.
        ExpectReport(loss, c);
        EXPECT_TRUE(loss.strict);
        EXPECT_EQ(ReadFile(output_), "the previous output\r\n");
        // The two entries are in.txt and out.txt; a third would be a temporary file left behind by
        // the conversion.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    }
}

// ---- the dictionary conversion -----------------------------------------------------------------

struct TabCase {
    const char* name;
    std::string input;
    std::uint64_t unmappable;
    std::uint64_t bestFit;
    std::uint64_t malformed;
    std::vector<LossPlace> places;
};

// No code pages here: a mark at the start tells UTF-8 or UTF-16, inputs without one are in 932,
// and the target is 932 throughout. The case at index 1 has losses of all three kinds, and
// StrictTabConversionLeavesTheOldOutput relies on its position.
const std::vector<TabCase>& TabCases()
{
    // The UTF-8 mark is a literal by itself because the d of "dog" is a hexadecimal digit and
    // would be read as part of the \xBF before it. In that input the byte FF is counted both as
    // malformed and as the unmappable U+FFFD, which with U+301C makes 2.
    static const std::vector<TabCase> cases = {
        {"nothing lost", "dog\t\x8C\xA2\r\ncat\t\x94\x4C\r\n", 0, 0, 0, {}},
        {"UTF-8 with every kind",
         "\xEF\xBB\xBF"
         "dog\t\xE3\x80\x9C\r\ncat\tcaf\xC3\xA9\nbad\xFF\tx",
         2,
         1,
         1,
         {{kQ, 1, 0x301C, u"?"}, {kFit, 2, 0xE9, u"e"}, {kBad, 3, kNoCharacter, u"\uFFFD"}, {kQ, 3, 0xFFFD, u"?"}}},
        {"UTF-16 with a surrogate pair",
         "\xFF\xFE" + Utf16Le(u"a\tb\r\n\U0001F600\tx\r"),
         1,
         0,
         0,
         {{kQ, 2, 0x1F600, u"??"}}},
        {"932 with a broken pair", "a\tb\rc\x81\x20\tx\n", 0, 0, 1, {{kBad, 2, kNoCharacter, u"\u30FB"}}},
    };
    return cases;
}

void ExpectReport(const LossReport& report, const TabCase& c)
{
    EXPECT_EQ(report.unmappable, c.unmappable);
    EXPECT_EQ(report.bestFit, c.bestFit);
    EXPECT_EQ(report.malformed, c.malformed);
    EXPECT_EQ(report.places, c.places);
    EXPECT_EQ(report.targetCodePage, CodePage::ShiftJis);
}

TEST(TabLossReport, SameForPiecesCutAnywhere)
{
    // The same expected places serve with and without merging: a place is a line of the input, not
    // of the output.
    for (const bool merge : {false, true}) {
        for (const TabCase& c : TabCases()) {
            SCOPED_TRACE(std::string(c.name) + (merge ? ", merging" : ""));
            for (std::size_t i = 0; i <= c.input.size(); ++i) {
                for (std::size_t j = i; j <= c.input.size(); ++j) {
                    SCOPED_TRACE("cut at " + std::to_string(i) + ", " + std::to_string(j));
                    TabStreamConverter stream(merge);
                    const auto sink = [](std::string_view) {};
                    stream.Feed(std::string_view(c.input).substr(0, i), false, sink);
                    stream.Feed(std::string_view(c.input).substr(i, j - i), false, sink);
                    stream.Feed(std::string_view(c.input).substr(j), true, sink);
                    stream.Flush(true, sink);
                    ExpectReport(stream.Losses(), c);
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
}

TEST_F(LossFiles, TabConversionReportsForEveryChoice)
{
    for (const TabCase& c : TabCases()) {
        SCOPED_TRACE(c.name);
        WriteFile(input_, c.input);
        for (const bool sort : {true, false}) {
            for (const bool merge : {true, false}) {
                TabConverter converter;
                LossReport loss;
                ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), sort, merge, {}, &loss));
                ExpectReport(loss, c);
                LossReport inPlace;
                // A copy is converted onto itself, as input_ must stay unconverted for the choices
                // of sort and merge still to come.
                const fs::path copy = dir_ / "copy.txt";
                WriteFile(copy, c.input);
                ASSERT_TRUE(converter.Convert(copy.string(), copy.string(), sort, merge, {}, &inPlace));
                ExpectReport(inPlace, c);
                fs::remove(copy);
            }
        }
    }
}

TEST_F(LossFiles, SortedTabConversionReportsTheSameForAnyReadSize)
{
    // Sorting collects each line a part at a time as its pieces are read: the places must not move.
    for (const TabCase& c : TabCases()) {
        SCOPED_TRACE(c.name);
        WriteFile(input_, c.input);
        for (const std::size_t chunk : {1, 2, 3, 7}) {
            for (const bool merge : {true, false}) {
                SCOPED_TRACE("read size " + std::to_string(chunk) + (merge ? ", merged" : ""));
                TabConverter converter;
                // A read of one byte parts each double-byte character and each CR from its LF, so
                // the report depends on what is carried from read to read.
                converter.SetStreamChunkSize(chunk);
                LossReport loss;
                ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), true, merge, {}, &loss));
                ExpectReport(loss, c);
            }
        }
    }
}

TEST_F(LossFiles, StrictTabConversionLeavesTheOldOutput)
{
    const TabCase& c = TabCases()[1];
    WriteFile(input_, c.input);
    for (const bool sort : {true, false}) {
        WriteFile(output_, "the previous output\r\n");
        TabConverter converter;
        LossReport loss;
        loss.strict = true;
        EXPECT_THROW(converter.Convert(input_.string(), output_.string(), sort, false, {}, &loss), ELossError);
        ExpectReport(loss, c);
        EXPECT_EQ(ReadFile(output_), "the previous output\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    }
}

} // namespace

namespace {

// How much text there was to lose, whichever way the conversion took: pieces, halves, blocks,
// in place; and for the dictionary, sorted or not.
TEST_F(LossFiles, UnitsCountTheTextConvertedWhateverTheWay)
{
    // "a〜", then "b" without its line end: a save ends every line with CR LF, seven units.
    const std::string input = Utf16Le(u"a\u301C\r\nb");
    WriteFile(input_, input);
    // The input is 10 bytes, so 4096 takes it in one read, while 1 and 3 split its units.
    for (const std::size_t chunk : {1, 3, 4096}) {
        for (const auto& [light, workers] : {std::pair<bool, std::size_t> {false, 1}, {true, 4}, {false, 4}}) {
            CodeStreamConverter converter(CodePage::Utf16Le, CodePage::ShiftJis);
            converter.SetChunkSize(chunk);
            converter.SetLightOutput(light);
            converter.SetBlockWorkers(workers);
            const int fd = ::open(input_.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            converter.Run(fd, input_.string(), -1, [](std::string_view) {});
            ::close(fd);
            EXPECT_EQ(converter.Losses().units, 7u) << chunk << " " << light << " " << workers;
        }
    }
    LossReport loss;
    ASSERT_TRUE(CodeConvert(input_.string(), output_.string(), CodePage::Utf16Le, CodePage::ShiftJis, {}, &loss));
    EXPECT_EQ(loss.units, 7u);
    // The report of the call before is passed in again: 7 and not 14 shows that a conversion
    // starts the count anew. This run overwrites the input, so it has to follow the others.
    ASSERT_TRUE(CodeConvert(input_.string(), input_.string(), CodePage::Utf16Le, CodePage::ShiftJis, {}, &loss));
    EXPECT_EQ(loss.units, 7u);

    // Eleven bytes but ten units, as 82 A0 is one character; a TAB counts as one, whatever is
    // written for it.
    WriteFile(input_, "a\tb\r\n\x82\xA0\tc\r\n"); // ten units as read
    for (const bool sort : {true, false}) {
        TabConverter converter;
        LossReport tab;
        ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), sort, /*merge=*/true, {}, &tab));
        EXPECT_EQ(tab.units, 10u) << sort;
    }
}

} // namespace
