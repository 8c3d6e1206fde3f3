/*
 * Checks TabConverter and TabStreamConverter, which turn lines of headword, TAB and translation
 * into lines joined by " /// ", optionally sorted and with the translations of one headword
 * merged. The fixture gives a test its own temporary directory, writes input bytes there, runs a
 * conversion and compares the output file byte for byte. Fixed tables cover small inputs, and
 * further tests cover failed saves, progress reports and stops. The streaming tests feed random or
 * damaged bytes in small pieces and compare the result with WholeFileConversion, which loads the
 * whole input into lists first. The last tests call ConvertLoadedLines directly, so inputLines
 * must be filled before it.
 */
#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Encoding.h"
#include "engine/codec/LossReport.h"
#include "engine/dictionary/TabConversion.h"
#include "engine/io/Exceptions.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;
using Lines = std::vector<std::u16string>;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// The last line gets its CR LF too, and an empty list gives empty text rather than one empty line.
std::u16string Join(const Lines& lines)
{
    std::u16string text;
    for (const auto& line : lines)
        text += line + u"\r\n";
    return text;
}

// A dictionary file as the program reads it without a mark: code page 932, CR LF.
std::string Ansi(const Lines& lines)
{
    return EncodeAll(CodePage::ShiftJis, Join(lines));
}

struct Choice {
    bool sort;
    bool merge;
};
constexpr Choice kSortMerge {true, true}, kSortOnly {true, false}, kMergeOnly {false, true}, kNeither {false, false};
// EachRunDependsOnlyOnItsOwnChoices addresses these by index, so its expected outputs follow this
// order.
constexpr Choice kAllChoices[] = {kSortMerge, kSortOnly, kMergeOnly, kNeither};

std::string Describe(Choice c)
{
    return std::string(c.sort ? "sort" : "no sort") + ", " + (c.merge ? "merge" : "no merge");
}

// A test works only below dir_. Mounts made during a test are recorded in mounts_, because
// TearDown has to undo them before it can delete the directory.
class TabConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/karvo-tab-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        input_ = dir_ / "in.txt";
        output_ = dir_ / "out.txt";
    }
    void TearDown() override
    {
        // A directory that is still a mount point cannot be removed, so unmounting comes first.
        // MNT_DETACH takes the mount out of the tree even if something still holds it open.
        for (const auto& mount : mounts_)
            ::umount2(mount.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }

    // Converts the input bytes with a fresh converter and returns the output file's bytes.
    std::string Convert(const std::string& inputBytes, Choice choice)
    {
        WriteFile(input_, inputBytes);
        TabConverter converter;
        // A fatal ASSERT can only be used in a function returning void, so a failure here is
        // recorded and the output is read all the same.
        EXPECT_TRUE(converter.Convert(input_.string(), output_.string(), choice.sort, choice.merge));
        return ReadFile(output_);
    }
    std::string Convert(const Lines& inputLines, Choice choice) { return Convert(Ansi(inputLines), choice); }

    // Gives an empty path when the system refuses the mount, which callers must test for. A mount
    // point is recorded only after success, so TearDown unmounts nothing that was not mounted.
    fs::path MountTmpfs(const std::string& name, const char* options)
    {
        const fs::path mountPoint = dir_ / name;
        fs::create_directory(mountPoint);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options) != 0)
            return {};
        mounts_.push_back(mountPoint);
        return mountPoint;
    }

    fs::path dir_, input_, output_;
    std::vector<fs::path> mounts_;
};

// ---- the worked example -------------------------------------------------------------------------

const Lines kExample = {u"dog\tわんこ", u"dog\tいぬ", u"cat\tねこ", u"Cat\tにゃんこ", u"dog\tわんこ", u"bird\tとり"};

struct ExampleCase {
    Choice choice;
    std::string output;
};

TEST_F(TabConversionTest, WorkedExampleIsByteExactForEveryChoice)
{
    // The Shift-JIS bytes are spelled out instead of coming from EncodeAll, so an encoder error
    // cannot appear on both sides of the comparison and go unnoticed.
    const std::string wanko = "\x82\xED\x82\xF1\x82\xB1", inu = "\x82\xA2\x82\xCA", neko = "\x82\xCB\x82\xB1",
                      nyanko = "\x82\xC9\x82\xE1\x82\xF1\x82\xB1", tori = "\x82\xC6\x82\xE8";
    const std::string input = "dog\t" + wanko + "\r\ndog\t" + inu + "\r\ncat\t" + neko + "\r\nCat\t" + nyanko +
                              "\r\ndog\t" + wanko + "\r\nbird\t" + tori + "\r\n";
    // Merging joins only neighbouring lines with exactly the same headword. Unsorted, the first
    // two dog lines become one and the dog line after Cat stays alone; sorted, all three meet and
    // the repeated わんこ is written once. Cat and cat tie when case is ignored, so the translations
    // decide their order, に before ね, and they remain two entries.
    const ExampleCase cases[] = {
        {kSortMerge, "bird /// " + tori + "\r\nCat /// " + nyanko + "\r\ncat /// " + neko + "\r\ndog /// " + inu + "," +
                         wanko + "\r\n"},
        {kSortOnly, "bird /// " + tori + "\r\nCat /// " + nyanko + "\r\ncat /// " + neko + "\r\ndog /// " + inu +
                        "\r\ndog /// " + wanko + "\r\ndog /// " + wanko + "\r\n"},
        {kMergeOnly, "dog /// " + wanko + "," + inu + "\r\ncat /// " + neko + "\r\nCat /// " + nyanko + "\r\ndog /// " +
                         wanko + "\r\nbird /// " + tori + "\r\n"},
        {kNeither, "dog /// " + wanko + "\r\ndog /// " + inu + "\r\ncat /// " + neko + "\r\nCat /// " + nyanko +
                       "\r\ndog /// " + wanko + "\r\nbird /// " + tori + "\r\n"},
    };
    for (const ExampleCase& c : cases)
        EXPECT_EQ(Convert(input, c.choice), c.output) << Describe(c.choice);
}

TEST_F(TabConversionTest, WorkedExampleReadFromUnicodeFilesGivesTheSameAnsiOutput)
{
    // The mark in front of each input selects how it is decoded; the output is in code page 932
    // whichever it was.
    const std::string expected = Ansi({u"bird /// とり", u"Cat /// にゃんこ", u"cat /// ねこ", u"dog /// いぬ,わんこ"});
    EXPECT_EQ(Convert("\xEF\xBB\xBF" + EncodeAll(CodePage::Utf8, Join(kExample)), kSortMerge), expected);
    EXPECT_EQ(Convert("\xFF\xFE" + EncodeAll(CodePage::Utf16Le, Join(kExample)), kSortMerge), expected);
    EXPECT_EQ(Convert("\xFE\xFF" + EncodeAll(CodePage::Utf16Be, Join(kExample)), kSortMerge), expected);
}

// A dictionary in any code page of the table, named: read in it, with and without its own mark,
// from a file in pieces and sorted, to the Shift-JIS that the same text gives by default (50220
// has turned ｶﾅ into カナ). Only the named code page's own mark is skipped: another is text.
TEST_F(TabConversionTest, ADictionaryReadInTheCodePageNamed)
{
    const std::u16string example = Join({u"dog\tわんこ", u"dog\tいぬ", u"ｶﾅ\t半角", u"cat\tねこ"});
    for (const Choice choice : kAllChoices) {
        for (const CodePage codePage : AllCodePages()) {
            SCOPED_TRACE(std::to_string(static_cast<int>(codePage)) + " " + Describe(choice));
            const std::string text = EncodeAll(codePage, example);
            // The text goes through the code page and back before it is converted, so a character
            // that the code page itself changes is changed in the expectation as well.
            const std::string expected = Convert(EncodeAll(CodePage::ShiftJis, DecodeAll(codePage, text)), choice);
            // Where a code page has an empty preamble, both inputs are the same bytes.
            for (const std::string& input :
                 {text, std::string(TEncoding::GetEncoding(codePage)->GetPreamble()) + text}) {
                WriteFile(input_, input);
                TabConverter converter;
                converter.SetSourceCodePage(codePage);
                // Pieces of three bytes end inside two-byte units and longer sequences, so the
                // reader has to carry an unfinished character over to the next piece.
                converter.SetStreamChunkSize(3);
                ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), choice.sort, choice.merge));
                EXPECT_EQ(ReadFile(output_), expected);
            }
        }
    }
    // The literal is split because a hex escape takes as many hex digits as follow, and the letter
    // a would be read as part of \xBF. With Shift-JIS named, these three bytes are content: the
    // first two come out as 81 45, the katakana middle dot, and the third stays as it is.
    WriteFile(input_, "\xEF\xBB\xBF"
                      "a\tb\r\n");
    TabConverter converter;
    converter.SetSourceCodePage(CodePage::ShiftJis);
    ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), false, false));
    EXPECT_EQ(ReadFile(output_), "\x81\x45\xBF"
                                 "a /// b\r\n"); // EF BB makes no character; BF is ｿ
}

// ---- edge cases, one table per choice ---------------------------------------------------------

struct EdgeCase {
    // Becomes the test's name, so it must be unique in the table and hold only letters, digits and
    // underscores.
    const char* what;
    Choice choice;
    Lines input;
    Lines output;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TabEdgeCases : public TabConversionTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TabEdgeCases, GiveTheExpectedLines)
{
    const EdgeCase& c = GetParam();
    // Input and expectation both pass through Ansi, so a row can only use characters that code
    // page 932 can hold.
    EXPECT_EQ(Convert(c.input, c.choice), Ansi(c.output)) << Describe(c.choice);
}

// With merging, a line is split at its first " /// ". A line without one belongs to the empty
// headword and its translation starts at the fifth character, so "hello" gives "o" and "abcd"
// gives nothing. Translations are compared whole and with case: "x,y" and "x" are different, and
// together give "x,y,x". Empty ones are left out unless the group has no others. In
// caseHeadwordsAlternate the translations 1, 2, 3 set the order a, A, a, so no two neighbours have
// the same headword and nothing merges.
INSTANTIATE_TEST_SUITE_P(
    Lines, TabEdgeCases,
    ::testing::Values(
        EdgeCase {"singleLineSortMerge", kSortMerge, {u"a\tb"}, {u"a /// b"}},
        EdgeCase {"singleLineSort", kSortOnly, {u"a\tb"}, {u"a /// b"}},
        EdgeCase {"singleLineMerge", kMergeOnly, {u"a\tb"}, {u"a /// b"}},
        EdgeCase {"singleLine", kNeither, {u"a\tb"}, {u"a /// b"}},
        EdgeCase {"oneHeadwordMerged", kMergeOnly, {u"w\tx", u"w\ty", u"w\tx", u"w\t", u"w\tz"}, {u"w /// x,y,z"}},
        EdgeCase {"oneHeadwordSortedAndMerged", kSortMerge, {u"w\tz", u"w\ty", u"w\tx", u"w\ty"}, {u"w /// x,y,z"}},
        EdgeCase {"severalTabs", kNeither, {u"a\tb\tc"}, {u"a /// b /// c"}},
        EdgeCase {"severalTabsSplitAtTheFirst", kMergeOnly, {u"a\tb\tc", u"a\td"}, {u"a /// b /// c,d"}},
        EdgeCase {"noTabUnchanged", kNeither, {u"hello"}, {u"hello"}},
        EdgeCase {"noTabFifthCharacterOn", kMergeOnly, {u"hello"}, {u" /// o"}},
        EdgeCase {"noTabLinesOneGroup", kMergeOnly, {u"hello", u"world"}, {u" /// o,d"}},
        EdgeCase {"noTabShortLines", kMergeOnly, {u"abcd", u"ab", u"abcdef"}, {u" /// ef"}},
        EdgeCase {"leadingTab", kMergeOnly, {u"\tx"}, {u" /// x"}},
        EdgeCase {"trailingTab", kMergeOnly, {u"y\t"}, {u"y /// "}},
        EdgeCase {"separatorInInput", kMergeOnly, {u"a /// b", u"a\tc"}, {u"a /// b,c"}},
        // " ///" and a TAB make " /// /// ": the separator is the first five of them.
        EdgeCase {"separatorEndingInATab",
                  kSortMerge,
                  {u"a ///\tb", u"a\t/// b", u"a\tx\ty", u"a\tx /// y"},
                  {u"a /// /// b,x /// y"}},
        EdgeCase {"emptyLinesOneGroup", kMergeOnly, {u"", u"", u"a\tb"}, {u" /// ", u"a /// b"}},
        EdgeCase {"emptyLinesSortFirst",
                  kSortMerge,
                  {u"apple\tりんご", u"", u"pear\tなし"},
                  {u" /// ", u"apple /// りんご", u"pear /// なし"}},
        EdgeCase {
            "emptyLinesKeptWithoutMerge", kSortOnly, {u"b\t1", u"", u"a\t2", u""}, {u"", u"", u"a /// 2", u"b /// 1"}},
        EdgeCase {"repeatedTranslationsOnce", kMergeOnly, {u"h\tx", u"h\tx", u"h\ty", u"h\tx"}, {u"h /// x,y"}},
        EdgeCase {"translationsDifferingInCase", kMergeOnly, {u"h\tx", u"h\tX"}, {u"h /// x,X"}},
        EdgeCase {"emptyTranslationsLeftOut", kMergeOnly, {u"h\t", u"h\tx", u"h\t", u"h\ty"}, {u"h /// x,y"}},
        EdgeCase {"allTranslationsEmpty", kMergeOnly, {u"h\t", u"h\t"}, {u"h /// "}},
        EdgeCase {"trailingCommaKept", kMergeOnly, {u"h\tx,"}, {u"h /// x,"}},
        EdgeCase {"commaInTranslationIsWhole", kMergeOnly, {u"h\tx,y", u"h\tx"}, {u"h /// x,y,x"}},
        EdgeCase {"commaTranslationsDistinct", kMergeOnly, {u"h\tx,", u"h\tx", u"h\tx,"}, {u"h /// x,,x"}},
        EdgeCase {
            "apartHeadwordsNotMerged", kMergeOnly, {u"a\t1", u"b\t2", u"a\t3"}, {u"a /// 1", u"b /// 2", u"a /// 3"}},
        EdgeCase {"caseHeadwordsNotMerged", kMergeOnly, {u"a\t1", u"A\t2", u"A\t3"}, {u"a /// 1", u"A /// 2,3"}},
        EdgeCase {"caseHeadwordsSortedTogether",
                  kSortMerge,
                  {u"b\t3", u"B\t1", u"a\tx", u"b\t2"},
                  {u"a /// x", u"B /// 1", u"b /// 2,3"}},
        EdgeCase {
            "caseHeadwordsAlternate", kSortMerge, {u"a\t3", u"A\t2", u"a\t1"}, {u"a /// 1", u"A /// 2", u"a /// 3"}},
        EdgeCase {"sortKeepsDuplicates", kSortOnly, {u"b\tx", u"a\ty", u"b\tx"}, {u"a /// y", u"b /// x", u"b /// x"}},
        EdgeCase {"emptyHeadwordGroupAfterOthers", kMergeOnly, {u"a\t1", u"\t2", u"\t3"}, {u"a /// 1", u" /// 2,3"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TabConversionTest, AnEmptyInputGivesAnEmptyOutputForEveryChoice)
{
    for (Choice choice : kAllChoices) {
        // Old content is put there first, so a run that wrote nothing would leave it behind and
        // fail the comparison.
        WriteFile(output_, "an older, longer output");
        EXPECT_EQ(Convert(std::string(), choice), "") << Describe(choice);
    }
}

TEST_F(TabConversionTest, CharactersOutsideTheAnsiCodePageBecomeSubstitutesAndMayMerge)
{
    // U+0101 and U+0103 have no 932 form at all ("?"); é has the best fit "e".
    const Lines input = {u"x\u0101\tone", u"x\u0103\ttwo", u"caf\u00E9\t\u00E9t\u00E9", u"cafe\tcoffee",
                         u"smile\t\U0001F600"};
    for (const char* mark : {"\xEF\xBB\xBF", "\xFF\xFE"}) {
        // The first byte of the mark tells which encoding the text after it needs.
        const std::string bytes =
            std::string(mark) + EncodeAll(mark[0] == '\xEF' ? CodePage::Utf8 : CodePage::Utf16Le, Join(input));
        // Characters are reduced to the code page before headwords are compared. Both x headwords
        // turn into "x?" and become one group, and café joins cafe. The last character is two
        // UTF-16 code units, so it gives two question marks.
        EXPECT_EQ(Convert(bytes, kMergeOnly), Ansi({u"x? /// one,two", u"cafe /// ete,coffee", u"smile /// ??"}));
    }
}

TEST_F(TabConversionTest, DamagedInputIsNeitherEmptiedNorCut)
{
    // A malformed UTF-8 sequence becomes U+FFFD (written "?"), and U+0000 is a character like any other.
    EXPECT_EQ(Convert(std::string("\xEF\xBB\xBF"
                                  "a\tb\r\n\xFF\tc\r\nd\te"),
                      kNeither),
              "a /// b\r\n? /// c\r\nd /// e\r\n");
    // The lengths are given because a string built from a literal alone would end at the zero
    // byte: 10 bytes go in and 20 come out. The last input line has no line break, but the output
    // line gets one.
    EXPECT_EQ(Convert(std::string("a\0b\tc\r\nd\te", 10), kMergeOnly), std::string("a\0b /// c\r\nd /// e\r\n", 20));
}

TEST_F(TabConversionTest, AManyLineFileWithoutTabsIsOneGroupOfItsDistinctTranslations)
{
    Lines input;
    std::u16string expected = u" /// ";
    for (int i = 0; i < 20000; ++i) {
        // The first four characters, "line", are what grouping drops from a line without a TAB.
        // The letter and the run of x after them form the translation.
        input.push_back(u"line" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                        std::u16string(static_cast<std::size_t>(i % 300), u'x'));
    }
    // One flag for each pair of letter and run length. The pairs repeat after 3900 lines, the
    // least common multiple of 26 and 300, so 20000 lines hold 3900 distinct translations and the
    // rest are repeats.
    std::vector<bool> seen(26 * 300);
    for (int i = 0; i < 20000; ++i) {
        const int key = (i % 26) * 300 + i % 300;
        if (seen[static_cast<std::size_t>(key)])
            continue;
        seen[static_cast<std::size_t>(key)] = true;
        expected += input[static_cast<std::size_t>(i)].substr(4) + u",";
    }
    // Removes the comma after the last translation; commas stand only between them.
    expected.pop_back();
    EXPECT_EQ(Convert(input, kMergeOnly), Ansi({expected}));
}

// ---- the conversion as a whole --------------------------------------------------------------------

TEST_F(TabConversionTest, AMissingInputDoesNothingAtAll)
{
    fs::create_directory(dir_ / "folder");
    TabConverter converter;
    // A marker entry: a conversion that cleared or loaded the list before finding its input
    // unusable would lose it.
    converter.inputLines.Add(u"untouched");
    // An empty name, a missing file and a directory all have to give false and not an exception,
    // and no output file may be created.
    for (const std::string& name : {std::string(), (dir_ / "missing.txt").string(), (dir_ / "folder").string()}) {
        EXPECT_FALSE(converter.Convert(name, output_.string(), true, true)) << name;
    }
    EXPECT_FALSE(fs::exists(output_));
    ASSERT_EQ(converter.inputLines.Count(), 1);
    EXPECT_EQ(converter.inputLines.Strings(0), u"untouched");
}

TEST_F(TabConversionTest, TheOutputMayReplaceTheInput)
{
    WriteFile(input_, Ansi({u"b\tx", u"a\ty"}));
    TabConverter converter;
    // Input and output are one path, so the input has to be read to its end before the result
    // takes its place.
    ASSERT_TRUE(converter.Convert(input_.string(), input_.string(), true, false));
    EXPECT_EQ(ReadFile(input_), Ansi({u"a /// y", u"b /// x"}));
}

TEST_F(TabConversionTest, EachRunDependsOnlyOnItsOwnChoices)
{
    WriteFile(input_, Ansi(kExample));
    // Results of fresh converters, one for each entry of kAllChoices, that the reused converter
    // has to match.
    std::string alone[4];
    for (int i = 0; i < 4; ++i) {
        TabConverter fresh;
        ASSERT_TRUE(fresh.Convert(input_.string(), output_.string(), kAllChoices[i].sort, kAllChoices[i].merge));
        alone[i] = ReadFile(output_);
    }
    TabConverter reused;
    // The order mixes sorting and merging runs with plain ones and includes the same choice twice
    // in a row, so state left by one run would show in the next.
    for (int i : {0, 3, 1, 2, 0, 2, 3, 1, 1, 0}) {
        ASSERT_TRUE(reused.Convert(input_.string(), output_.string(), kAllChoices[i].sort, kAllChoices[i].merge));
        EXPECT_EQ(ReadFile(output_), alone[i]) << Describe(kAllChoices[i]);
        // A list left in sorted mode would insert later lines by comparison, and could drop equal
        // ones, instead of appending them.
        EXPECT_FALSE(reused.convertedLines.Sorted());
        EXPECT_FALSE(reused.outputLines.Sorted());
        // The working lists for grouping must be empty after a run, or an old headword or
        // translation could enter the next group.
        EXPECT_EQ(
            reused.groupHeadwords.Count() + reused.groupTranslations.Count() + reused.distinctTranslations.Count(), 0);
    }
}

TEST_F(TabConversionTest, AFailedSaveLeavesTheOldOutputAsItWas)
{
    Lines input;
    // An output line takes 20 bytes: nine for the headword, five for the separator, four for the
    // translation and two for the line break. That makes 100000 bytes for 5000 lines, more than
    // the 64 KiB file system below can hold.
    for (int i = 0; i < 5000; ++i) {
        std::u16string line = u"headword";
        line += static_cast<char16_t>(u'a' + i % 26);
        input.push_back(line + u"\t訳語");
    }
    WriteFile(input_, Ansi(input));
    TabConverter converter;

    fs::create_directory(dir_ / "folder");
    // The output path is an existing directory, so creating the file fails. This is checked before
    // the mount and therefore also runs where the rest is skipped.
    EXPECT_THROW(converter.Convert(input_.string(), (dir_ / "folder").string(), false, false), EFCreateError);

    // Mounting usually needs privileges, and without them the rest of the test is skipped rather
    // than failed.
    const fs::path mountPoint = MountTmpfs("small", "size=64k");
    if (mountPoint.empty())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    const fs::path output = mountPoint / "out.txt";
    WriteFile(output, "the previous output\r\n");
    EXPECT_THROW(converter.Convert(input_.string(), output.string(), false, false), EWriteError);
    EXPECT_EQ(ReadFile(output), "the previous output\r\n");
    // The old output must be the only entry, so a partly written file may not remain beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 1);
}

TEST_F(TabConversionTest, ProgressGoesThroughThePhasesInOrder)
{
    Lines input;
    for (int i = 0; i < 1000; ++i) {
        std::u16string line = u"w";
        line += static_cast<char16_t>(u'a' + i % 7);
        input.push_back(line + u"\tt");
    }
    WriteFile(input_, Ansi(input));
    std::vector<std::pair<std::string, int>> reports;
    TabConverter converter;
    ASSERT_TRUE(
        converter.Convert(input_.string(), output_.string(), true, true, [&](std::string_view phase, int percent) {
            reports.emplace_back(phase, percent);
            // True lets the conversion go on; false would stop it with Cancelled.
            return true;
        }));
    std::vector<std::string> phases;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto& [phase, percent] = reports[i];
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        // A change of name starts a phase, which must open at 0 after the previous one closed at
        // 100. Inside a phase the percentage has to rise strictly, so a repeated value fails. A
        // phase that came back later would be listed twice and fail the comparison at the end.
        if (phases.empty() || phases.back() != phase) {
            EXPECT_EQ(percent, 0) << phase;
            if (i > 0) {
                EXPECT_EQ(reports[i - 1].second, 100) << reports[i - 1].first;
            }
            phases.push_back(phase);
        } else {
            EXPECT_GT(percent, reports[i - 1].second) << phase;
        }
    }
    EXPECT_EQ(reports.back().second, 100);
    EXPECT_EQ(phases, (std::vector<std::string> {"reading", "converting", "sorting", "merging", "writing"}));
}

// A stop asked through the progress callback in the middle of any phase ends the conversion with
// Cancelled; the output that was there is left byte for byte, and nothing else is left behind.
TEST_F(TabConversionTest, StopInAnyPhaseLeavesTheOldOutputAndNoFile)
{
    struct Case {
        Choice choice;
        std::string phase;
    };
    const Case cases[] = {
        {kSortMerge, "reading"}, {kSortMerge, "sorting"},    {kSortMerge, "merging"},
        {kSortOnly, "writing"},  {kMergeOnly, "converting"}, {kNeither, "converting"},
    };
    Lines input;
    // Multiplying by 7919 moves the letter on by 15 places from line to line, since 7919 leaves 15
    // when divided by 26. Neighbouring lines therefore differ in headword and the input does not
    // arrive sorted. The largest product, about 238 million, fits an int.
    for (int i = 0; i < 30000; ++i)
        input.push_back(u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i * 7919 % 26)) + u"\t訳" +
                        std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    WriteFile(input_, Ansi(input));
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.choice) + ", stop while " + c.phase);
        WriteFile(output_, "the previous output\r\n");
        TabConverter converter;
        // The input is 30000 lines of 11 bytes, 330000 in all, so pieces of 4096 bytes make about
        // 80 reads and leave room for reports between 0 and 100 percent.
        converter.SetStreamChunkSize(4096);
        bool asked = false;
        const auto stopMidway = [&](std::string_view phase, int percent) {
            // Once set, the request stays set, so later calls also answer false. The first and
            // last reports of a phase do not count, which puts the stop inside it.
            asked = asked || (phase == c.phase && percent > 0 && percent < 100);
            return !asked;
        };
        EXPECT_THROW(converter.Convert(input_.string(), output_.string(), c.choice.sort, c.choice.merge, stopMidway),
                     Cancelled);
        // Shows that the named phase did report a value between its ends, so the exception comes
        // from a stop in that phase.
        EXPECT_TRUE(asked);
        EXPECT_EQ(ReadFile(output_), "the previous output\r\n");
        // The two entries are the input and the old output.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    }
}

// Without sorting the conversion streams; its bytes must be those of loading, converting and
// saving the whole file, however the input is cut: marks, CR LF pairs, multi-byte sequences and
// groups of one headword cut between pieces, damaged bytes, zero characters, no final break.
class TabStreamingTest : public TabConversionTest {
protected:
    // The seed is fixed and a fixture is built anew for each test, so a failing round can be
    // reproduced by running its test again.
    std::mt19937 random_ {20261215};

    // Gives 0 to n - 1. n must not be zero, because n - 1 would wrap round to the largest value.
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    std::u16string RandomText()
    {
        // RandomText relies on positions here: entries 0 to 2 serve as line starts and entries 6
        // to 8 as line breaks. The zero character is built with a count, since a plain literal
        // would give an empty string.
        static const std::u16string kTokens[] = {
            u"dog",   u"Dog",          u"\t",     u"\t",     u"x",     u"y,",
            u"\r",    u"\n",           u"\r\n",   u"日本",   u"ｶﾅ",    std::u16string(1, u'\0'),
            u" /// ", u"\xD83D\xDE00", u"\xDC00", u"\u00E9", u"hello", u",",
            u"\u301C"};
        std::u16string text;
        if (Pick(3) == 0) {
            // Lines of a few headwords with many translations: long groups, repeated translations.
            const std::size_t lines = Pick(80);
            for (std::size_t i = 0; i < lines; ++i) {
                // Picks dog, Dog or a TAB; the TAB gives the line an empty headword. One line in
                // eight then gets no further TAB.
                text += kTokens[Pick(3)];
                if (Pick(8) != 0)
                    text += u'\t';
                // The letter t, up to two x and a final letter allow 78 translations, few enough
                // for repeats within a group.
                text += u't';
                text.append(Pick(3), u'x');
                text += static_cast<char16_t>(u'a' + Pick(26));
                text += kTokens[6 + Pick(3)];
            }
        }
        const std::size_t tokens = Pick(60);
        for (std::size_t i = 0; i < tokens; ++i)
            text += kTokens[Pick(std::size(kTokens))];
        return text;
    }

    // The text as a file may hold it: any of the marks or none, sometimes with damaged bytes.
    std::string RandomFile()
    {
        const std::u16string text = RandomText();
        std::string bytes;
        // Values 4 and 5 both fall to the default, so a third of the files are plain code page
        // 932.
        switch (Pick(6)) {
        case 0: bytes = "\xEF\xBB\xBF" + EncodeAll(CodePage::Utf8, text); break;
        case 1: bytes = "\xFF\xFE" + EncodeAll(CodePage::Utf16Le, text); break;
        case 2: bytes = "\xFE\xFF" + EncodeAll(CodePage::Utf16Be, text); break;
        case 3: bytes = EncodeAll(CodePage::Utf8, text); break; // UTF-8 without a mark is read as 932
        default: bytes = EncodeAll(CodePage::ShiftJis, text); break;
        }
        static const std::string kDamage[] = {"\x80",     "\xFF",     "\x81", "\xE3\x81",
                                              "\x81\x00", "\xEF\xBB", "\xFE", "\x00"};
        // Three files in four stay undamaged; the others get up to three insertions, which may
        // land inside a mark or a character.
        for (std::size_t n = Pick(4) == 0 ? Pick(4) : 0; n > 0; --n) {
            const std::string& damage = kDamage[Pick(std::size(kDamage))];
            // An entry of size zero still inserts one byte, the terminating zero that data()
            // points to.
            bytes.insert(Pick(bytes.size() + 1), damage.data(), damage.size() == 0 ? 1 : damage.size());
        }
        if (Pick(10) == 0)
            bytes.resize(Pick(bytes.size() + 1)); // a mark or a sequence cut short
        return bytes;
    }

    // The reference for the streaming tests: everything is loaded, converted as lists and saved,
    // so no piece boundary can affect it. Mind the order of the flags, merge then sort here but
    // sort then merge in ConvertLoadedLines.
    static std::string WholeFileConversion(const std::string& bytes, bool merge, bool sort = false)
    {
        TabConverter converter;
        converter.inputLines.LoadFromBytes(bytes);
        converter.ConvertLoadedLines(sort, merge);
        return converter.outputLines.SaveToBytes();
    }
};

TEST_F(TabStreamingTest, PiecesCutAnywhereGiveTheBytesOfTheWholeFile)
{
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = RandomFile();
        const bool merge = round % 2 == 0;
        TabStreamConverter stream(merge);
        std::string streamed;
        const auto sink = [&](std::string_view piece) { streamed += piece; };
        // Upper bound for this round's pieces: at most 4 bytes in every third round, so that
        // nearly all sequences are cut, and at most 64 in the others. Each piece then has a random
        // length from 1 up to it.
        const std::size_t largest = 1 + Pick(round % 3 == 0 ? 4 : 64);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t piece = std::min(1 + Pick(largest), bytes.size() - at);
            stream.Feed(std::string_view(bytes).substr(at, piece), false, sink);
            at += piece;
        }
        // The closing call brings no bytes but marks the end, which lets the converter write what
        // it still holds: an unfinished sequence, a last line without a break or an open group.
        stream.Feed({}, true, sink);
        ASSERT_EQ(streamed, WholeFileConversion(bytes, merge)) << "round " << round << ", merge " << merge;
    }
}

TEST_F(TabStreamingTest, FileConversionsWithoutSortingGiveTheBytesOfTheWholeFile)
{
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = RandomFile();
        const bool merge = round % 2 == 0;
        WriteFile(input_, bytes);
        TabConverter converter;
        // Merging rounds read pieces of 1 to 5 bytes, the others 1 to 200.
        converter.SetStreamChunkSize(1 + Pick(round % 2 == 0 ? 5 : 200));
        ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), false, merge));
        ASSERT_EQ(ReadFile(output_), WholeFileConversion(bytes, merge)) << "round " << round << ", merge " << merge;
    }
}

TEST_F(TabStreamingTest, SortedConversionsGiveTheBytesOfTheWholeListReference)
{
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomFile();
        const bool merge = round % 2 == 0;
        WriteFile(input_, bytes);
        TabConverter converter;
        converter.SetStreamChunkSize(1 + Pick(round % 2 == 0 ? 5 : 200));
        ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), true, merge));
        // Sorting cannot write anything until the whole input is known, so this compares small
        // reads against a single load and not piecewise output.
        ASSERT_EQ(ReadFile(output_), WholeFileConversion(bytes, merge, true))
            << "round " << round << ", merge " << merge;
    }
}

// Sorting reads code page 932 straight into the bytes it keeps while the tables suffice, and hands
// over to the decoder at the first byte that needs it. Every byte and pair of bytes that makes a
// character, then the same with the broken ones among them (a lead byte before a line break, or
// alone at the end), read in pieces of any size: the whole-list reference's bytes, and the same
// losses on the same lines as the conversion without sorting, which always decodes.
TEST_F(TabStreamingTest, SortedReadingOfEveryByteAndPairGivesTheReferenceAndItsLosses)
{
    std::string whole;
    std::string broken;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        // Each lead byte opens its own line in both files, with a headword such as h128.
        for (std::string* bytes : {&whole, &broken}) {
            *bytes += 'h';
            *bytes += std::to_string(lead);
            *bytes += '\t';
        }
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const std::string pair {static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string read = DecodeAll(CodePage::ShiftJis, pair);
            // U+30FB is what the decoder puts in place of malformed bytes, but it is also the
            // proper reading of 81 45, so that one pair has to be let through by name.
            const bool makesCharacters = read.find(u'\u30FB') == std::u16string::npos || pair == "\x81\x45";
            for (std::string* bytes : {&whole, &broken}) {
                if (bytes == &whole && !makesCharacters)
                    continue;
                *bytes += pair;
                *bytes += lead % 7 == 0 ? "\n" : ",";
            }
        }
        whole += "\r\n";
        broken += "\r\n";
    }
    // The third file ends in a lead byte with nothing after it, which can only be judged malformed
    // once the end of the input is known.
    for (const std::string& file : {whole, broken, broken + "x\x81"}) {
        WriteFile(input_, file);
        // Losses counted by the conversion that does not sort; they are the measure for the sorted
        // runs below.
        LossReport unsorted;
        TabConverter plain;
        ASSERT_TRUE(plain.Convert(input_.string(), output_.string(), /*sort=*/false, /*merge=*/true, {}, &unsorted));
        // The files hold at most about 99200 bytes, so the large size reads them in one piece.
        // Three bytes is the length of a pair with its separator, but a full line has 775 bytes,
        // one more than a multiple of three, so the cut moves by one byte from line to line.
        for (const std::size_t chunk : {std::size_t {1} << 18, std::size_t {3}}) {
            for (const bool merge : {true, false}) {
                SCOPED_TRACE(testing::Message() << file.size() << " bytes, chunk " << chunk << ", merge " << merge);
                TabConverter converter;
                converter.SetStreamChunkSize(chunk);
                LossReport sorted;
                ASSERT_TRUE(converter.Convert(input_.string(), output_.string(), /*sort=*/true, merge, {}, &sorted));
                EXPECT_EQ(ReadFile(output_), WholeFileConversion(file, merge, true));
                EXPECT_EQ(sorted.malformed, unsorted.malformed);
                EXPECT_EQ(sorted.places, unsorted.places);
                EXPECT_EQ(sorted.firstLine[2], unsorted.firstLine[2]);
            }
        }
    }
}

TEST_F(TabStreamingTest, AGroupOfManyDistinctTranslationsKeepsTheirFirstOccurrences)
{
    // Enough translations for the distinct ones to be looked up in a table, repeated out of order.
    std::string bytes;
    // 7919 and 1500 share no factor, so the first 1500 lines give each number once, in the order
    // 0, 419, 838 and so on. Later lines only repeat them, and the output must keep this first
    // order, not the numeric one.
    for (int i = 0; i < 5000; ++i)
        bytes += "w\tt" + std::to_string((i * 7919) % 1500) + "\r\n";
    // These lines have no TAB and form a second group, under the empty headword, with 1700
    // distinct translations and 1300 repeats.
    for (int i = 0; i < 3000; ++i)
        bytes += "line without tab " + std::to_string(i % 1700) + "\n";
    TabStreamConverter stream(true);
    std::string streamed;
    stream.Feed(bytes, true, [&](std::string_view piece) { streamed += piece; });
    EXPECT_EQ(streamed, WholeFileConversion(bytes, true));
}

TEST(TabReductionTest, EveryCodeUnitIsReducedAsTheCodePageConvertsTheWholeLine)
{
    // The reduction must equal encoding a line to 932 and decoding it back, for every BMP code
    // unit and for surrogates paired or alone, with TABs written as the separator.
    TabConverter converter;
    Lines lines;
    std::u16string line;
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
        // CR and LF end a line, so they cannot stand inside one.
        if (unit == u'\r' || unit == u'\n')
            continue;
        line += static_cast<char16_t>(unit);
        // Code units follow each other in rising order, so DBFF and DC00 are neighbours in one
        // line and form a pair, while the other surrogates stand alone.
        if (line.size() == 257)
            lines.push_back(std::exchange(line, {}));
    }
    // The remainder, 256 code units, does not fill a line and is added here.
    lines.push_back(line);
    std::mt19937 random(932);
    for (int i = 0; i < 200; ++i) {
        std::u16string mixed;
        for (int j = 0; j < 40; ++j) {
            // Surrogate halves are drawn independently, so pairs, reversed halves and single ones
            // all turn up next to ordinary characters and TABs.
            const char16_t pool[] = {u'a',      u'\t',     u'日',     u'ｶ',      u'\u00E9',
                                     u'\u0101', u'\xD83D', u'\xDE00', u'\xDBFF', u'\xDC00'};
            mixed += pool[random() % std::size(pool)];
        }
        lines.push_back(mixed);
    }
    for (const auto& l : lines)
        converter.inputLines.Add(l);
    converter.ConvertLoadedLines(false, false);
    // Without sorting and merging, output line i comes from input line i. The count is checked
    // first because the loop reads the output by that index.
    ASSERT_EQ(converter.outputLines.Count(), static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string expected = DecodeAll(CodePage::ShiftJis, EncodeAll(CodePage::ShiftJis, lines[i]));
        // TABs are replaced after the round trip through the code page, and the search goes on
        // behind the five characters just written.
        for (std::size_t p = 0; (p = expected.find(u'\t', p)) != std::u16string::npos; p += 5)
            expected.replace(p, 1, u" /// ");
        ASSERT_EQ(converter.outputLines.Strings(static_cast<int>(i)), expected) << "line " << i;
    }
}

TEST(TabReductionTest, ConvertedListsSaveInTheAnsiCodePageWithoutMark)
{
    TabConverter converter;
    converter.inputLines.LoadFromBytes("\xFF\xFE" + EncodeAll(CodePage::Utf16Le, u"k\t日本\r\n"));
    converter.ConvertLoadedLines(false, true);
    // The list was loaded as UTF-16LE with a mark, yet neither that encoding nor the mark may
    // reach the output; 93 FA 96 7B is 日本 in code page 932.
    EXPECT_EQ(converter.outputLines.SaveToBytes(), "k /// \x93\xFA\x96\x7B\r\n");
}

} // namespace
