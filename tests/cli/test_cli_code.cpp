// karvo-cli code, run as a program: every item of the window and every pair of code pages, byte
// for byte, through files and through standard input and output.

#include "CliRunner.h"
#include "engine/codec/CodePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace karvo::test {
namespace {

// One text with every kind of line end (CR LF, LF, CR, none at the end), and the same text as a
// load and a save write it: CR LF after every line.
const std::u16string kText = u"日本語のテキスト\r\nABC abc 123\nカタカナ、ひらがな。\r漢字";
const std::u16string kSaved = u"日本語のテキスト\r\nABC abc 123\r\nカタカナ、ひらがな。\r\n漢字\r\n";

std::string Utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes;
    for (const char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

struct Encoded {
    int codePage;
    std::string mark;
    std::string text;  // kText
    std::string saved; // kSaved
};

const std::string kJisText = "\x1B$BF|K\\8l$N%F%-%9%H\x1B(B\r\nABC abc 123\n"
                             "\x1B$B%+%\?%+%J!\"$R$i$,$J!#\x1B(B\r\x1B$B4A;z\x1B(B";
const std::string kJisSaved = "\x1B$BF|K\\8l$N%F%-%9%H\x1B(B\r\nABC abc 123\r\n"
                              "\x1B$B%+%\?%+%J!\"$R$i$,$J!#\x1B(B\r\n\x1B$B4A;z\x1B(B\r\n";

const std::vector<Encoded>& Samples()
{
    static const std::vector<Encoded> samples = {
        {1200, "\xFF\xFE", Utf16(kText, false), Utf16(kSaved, false)},
        {1201, "\xFE\xFF", Utf16(kText, true), Utf16(kSaved, true)},
        {65001, "\xEF\xBB\xBF", "日本語のテキスト\r\nABC abc 123\nカタカナ、ひらがな。\r漢字",
         "日本語のテキスト\r\nABC abc 123\r\nカタカナ、ひらがな。\r\n漢字\r\n"},
        {932, "",
         "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83"
         "e\x83L\x83X\x83g\r\nABC abc 123\n"
         "\x83J\x83^\x83J\x83i\x81"
         "A\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81"
         "B\r\x8A\xBF\x8E\x9A",
         "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83"
         "e\x83L\x83X\x83g\r\nABC abc 123\r\n"
         "\x83J\x83^\x83J\x83i\x81"
         "A\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81"
         "B\r\n\x8A\xBF\x8E\x9A\r\n"},
        {50220, "", kJisText, kJisSaved},
        // The text holds no half-width katakana, which alone 50221 and 50222 write otherwise.
        {50221, "", kJisText, kJisSaved},
        {50222, "", kJisText, kJisSaved},
        {51932, "",
         "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\r\nABC abc 123\n"
         "\xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA\xA1\xA2\xA4\xD2\xA4\xE9\xA4\xAC\xA4\xCA\xA1\xA3\r\xB4\xC1\xBB\xFA",
         "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\r\nABC abc 123\r\n"
         "\xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA\xA1\xA2\xA4\xD2\xA4\xE9\xA4\xAC\xA4\xCA\xA1\xA3\r\n\xB4\xC1\xBB\xFA\r\n"},
    };
    return samples;
}

const Encoded& Sample(int codePage)
{
    for (const Encoded& e : Samples())
        if (e.codePage == codePage)
            return e;
    throw std::logic_error("no sample");
}

// The source's own mark is skipped; the target's mark is written.
std::string Input(int codePage)
{
    return Sample(codePage).mark + Sample(codePage).text;
}
std::string Expected(int codePage)
{
    return Sample(codePage).mark + Sample(codePage).saved;
}

struct ItemCase {
    int item;
    int source;
    int target;
};

// The window's six items; 3 and 4 write what their captions say (UTF-16 with FF FE, and JIS).
const ItemCase kItems[] = {
    {0, 1200, 932},  {1, 1200, 50220}, {2, 50220, 932}, {3, 50220, 1200},
    {4, 932, 50220}, {5, 932, 1200},   {-1, 1200, 932},
};

class CliCodeItem : public ::testing::TestWithParam<ItemCase> {
protected:
    TempDir dir;
};

TEST_P(CliCodeItem, FileToFile)
{
    const ItemCase& c = GetParam();
    WriteFileBytes(dir / "in.txt", Input(c.source));
    const CliResult r = RunCli({"code", "--item", std::to_string(c.item), "in.txt", "out.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Expected(c.target));
}

TEST_P(CliCodeItem, StdinToStdout)
{
    const ItemCase& c = GetParam();
    const CliResult r = RunCli({"code", "--item", std::to_string(c.item), "-", "-"}, Input(c.source));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Expected(c.target));
}

TEST_P(CliCodeItem, EmptyInputGivesTheMarkAlone)
{
    const ItemCase& c = GetParam();
    WriteFileBytes(dir / "empty.txt", "");
    const CliResult r = RunCli({"code", "--item", std::to_string(c.item), "empty.txt", "-"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Sample(c.target).mark);
}

INSTANTIATE_TEST_SUITE_P(Items, CliCodeItem, ::testing::ValuesIn(kItems), [](const auto& info) {
    return info.param.item < 0 ? std::string("None") : "Item" + std::to_string(info.param.item);
});

// Every ordered pair of code pages, the same code page twice included.
class CliCodePair : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CliCodePair, ConvertsByteForByte)
{
    const auto [source, target] = GetParam();
    const CliResult r =
        RunCli({"code", "--from", std::to_string(source), "--to", std::to_string(target), "-", "-"}, Input(source));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Expected(target));
}

TEST_P(CliCodePair, ReadsTextWithoutMarkFromFirstByte)
{
    const auto [source, target] = GetParam();
    TempDir dir;
    WriteFileBytes(dir / "in.txt", Sample(source).text);
    const CliResult r =
        RunCli({"code", "--from", std::to_string(source), "--to", std::to_string(target), "in.txt", "out.txt"}, {},
               dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Expected(target));
}

// Those of the table of code pages.
const std::vector<int> kCodePages = [] {
    std::vector<int> numbers;
    for (const CodePage codePage : AllCodePages())
        numbers.push_back(static_cast<int>(codePage));
    return numbers;
}();

INSTANTIATE_TEST_SUITE_P(AllPairs, CliCodePair,
                         ::testing::Combine(::testing::ValuesIn(kCodePages), ::testing::ValuesIn(kCodePages)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "to" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(CliCode, MixedFileAndStandardStreams)
{
    TempDir dir;
    WriteFileBytes(dir / "in.txt", Input(932));
    CliResult r = RunCli({"code", "--item", "5", "in.txt", "-"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Expected(1200));

    r = RunCli({"code", "--item", "5", "-", "out.txt"}, Input(932), dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Expected(1200));
}

TEST(CliCode, OutputMayBeTheInput)
{
    TempDir dir;
    WriteFileBytes(dir / "same.txt", Input(932));
    const CliResult r = RunCli({"code", "--item", "4", "same.txt", "same.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(dir / "same.txt"), Expected(50220));
}

// Standard input that is the output file itself, saved in place (the file has a second link): the
// input is read whole before the file is emptied, as a shell's "< same.txt" gives it.
TEST(CliCode, StandardInputThatIsTheOutputIsReadFirst)
{
    TempDir dir;
    WriteFileBytes(dir / "same.txt", Input(932));
    std::filesystem::create_hard_link(dir / "same.txt", dir / "twin.txt");
    const std::string command =
        "cd '" + dir.Path().string() + "' && timeout 60 '" KARVO_CLI_PATH "' code --item 4 - same.txt < same.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "twin.txt"), Expected(50220));
}

// Standard input bigger than any pipe buffer or read, so that it arrives in many pieces.
TEST(CliCode, LongStandardInputStreams)
{
    std::string input = Sample(1200).mark;
    std::string expected = Sample(932).mark;
    for (int i = 0; i < 20000; ++i) {
        input += Sample(1200).text;
        input += Utf16(u"\n", false);
        expected += Sample(932).saved;
    }
    const CliResult r = RunCli({"code", "--item", "0", "-", "-"}, input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
}

} // namespace
} // namespace karvo::test
