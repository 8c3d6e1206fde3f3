/*
 * Pins down how settings text is read, changed, turned into bytes and kept on disk. The larger
 * tables run through parameterised tests, and where a case has a label, that label is both the
 * test's name and what a failure prints. The reading and writing tables work on text in memory,
 * the byte tests go through FromBytes and ToBytes, and the IniSave tests call Save and Load, with
 * a fresh temporary folder for each test. Reads pass a default that the text does not contain, so
 * a missing key can be told from an empty value. The last tables call ParseIniInteger directly.
 */
#include "settings/IniFile.h"

#include "engine/io/Exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace karvo {
namespace {

using Lines = std::vector<std::u16string>;

std::u16string Repeat(char16_t c, std::size_t n)
{
    // The parentheses matter: in braces the two arguments would be taken as a list of characters.
    return std::u16string(n, c);
}

// ---- reading ----

struct ReadCase {
    // Also the suffix of the test's name, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char* what;
    std::u16string text;
    std::u16string section;
    std::u16string key;
    std::u16string expected; // "<default>" when the default comes back
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(IniFile(c.text).ReadString(c.section, c.key, u"<default>"), c.expected);
}

// Blanks around a value are dropped first, then one pair of double quotes, so blanks inside the
// quotes survive and a doubled pair leaves one pair behind. A value of 3000 units comes back as
// its first 2047, while one of exactly 2047 is whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase {"Plain", u"[S]\r\nk=v\r\n", u"S", u"k", u"v"},
        ReadCase {"SectionCaseIgnored", u"[fileNAMEreadTAB]\r\n0=v\r\n", u"FileNameReadTab", u"0", u"v"},
        ReadCase {"KeyCaseIgnored", u"[S]\r\nINDEX=3\r\n", u"S", u"Index", u"3"},
        ReadCase {"SpacesAroundDropped", u"  [ S ]  \r\n \t k \t = \t v w \t \r\n", u"S", u"k", u"v w"},
        ReadCase {"OnePairOfQuotesRemoved", u"[S]\r\nk=\"  v  \"\r\n", u"S", u"k", u"  v  "},
        ReadCase {"OnlyOnePair", u"[S]\r\nk=\"\"v\"\"\r\n", u"S", u"k", u"\"v\""},
        ReadCase {"EmptyQuotes", u"[S]\r\nk=\"\"\r\n", u"S", u"k", u""},
        ReadCase {"UnpairedQuoteKept", u"[S]\r\nk=\"v\r\n", u"S", u"k", u"\"v"},
        ReadCase {"SingleQuotesKept", u"[S]\r\nk='v'\r\n", u"S", u"k", u"'v'"},
        ReadCase {"EqualsAndSemicolonKept", u"[S]\r\nk=a=b;c ; d\r\n", u"S", u"k", u"a=b;c ; d"},
        ReadCase {"EmptyValueIsNoDefault", u"[S]\r\nk=\r\n", u"S", u"k", u""},
        ReadCase {"MissingKey", u"[S]\r\nj=v\r\n", u"S", u"k", u"<default>"},
        ReadCase {"MissingSection", u"[T]\r\nk=v\r\n", u"S", u"k", u"<default>"},
        ReadCase {"EmptyFile", u"", u"S", u"k", u"<default>"},
        ReadCase {"KeyOfNextSectionNotTaken", u"[S]\r\nj=1\r\n[T]\r\nk=2\r\n", u"S", u"k", u"<default>"},
        ReadCase {"KeyBeforeAnySection", u"k=0\r\n[S]\r\n", u"S", u"k", u"<default>"},
        ReadCase {"CommentIsNoKey", u"[S]\r\n;k=1\r\n k=2\r\n", u"S", u"k", u"2"},
        ReadCase {"LineWithoutEqualsIgnored", u"[S]\r\nk\r\nk=2\r\n", u"S", u"k", u"2"},
        ReadCase {"FirstOfTwoKeys", u"[S]\r\nk=1\r\nk=2\r\n", u"S", u"k", u"1"},
        ReadCase {"KeyNamesAreWhole", u"[S]\r\n00=1\r\n0 0=2\r\n", u"S", u"0", u"<default>"},
        ReadCase {"LfLineEnds", u"[S]\nk=v\nj=w", u"S", u"j", u"w"},
        ReadCase {"CrLineEnds", u"[S]\rk=v\rj=w\r", u"S", u"j", u"w"},
        ReadCase {"NoLineEndAtTheEnd", u"[S]\r\nk=v", u"S", u"k", u"v"},
        ReadCase {"Japanese", u"[S]\r\nk=/ホーム/辞書.txt\r\n", u"S", u"k", u"/ホーム/辞書.txt"},
        ReadCase {"CutAt2047", u"[S]\r\nk=" + Repeat(u'a', 3000) + u"\r\n", u"S", u"k", Repeat(u'a', 2047)},
        ReadCase {"Kept2047", u"[S]\r\nk=" + Repeat(u'b', 2047) + u"\r\n", u"S", u"k", Repeat(u'b', 2047)}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.what); });

// ---- writing ----

struct WriteCase {
    const char* what;
    std::u16string text;
    std::u16string section, key, value;
    // The whole file after the write, without line ends, so a change to any other line fails the
    // case as well.
    Lines expected;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyThatKey)
{
    const WriteCase& c = GetParam();
    IniFile ini(c.text);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ini.Lines(), c.expected);
}

// A replaced line keeps the key as the file spells it but loses its blanks: "  INDEX = 1 " becomes
// "INDEX=0". A new key goes in before the blank line that ends its section, not after it. A value
// with outer blanks or its own pair of quotes gets an extra pair, since reading takes one pair
// away. A line break ends the value, because the rest would otherwise become a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase {"ReplacedInPlace",
                   u"; top\r\n[S]\r\na=1\r\n; note\r\nk=old\r\nz=9\r\n[T]\r\nk=x\r\n",
                   u"S",
                   u"k",
                   u"new",
                   {u"; top", u"[S]", u"a=1", u"; note", u"k=new", u"z=9", u"[T]", u"k=x"}},
        WriteCase {"FoundWithoutRegardToCase",
                   u"[sort]\r\n  INDEX = 1 \r\n",
                   u"Sort",
                   u"Index",
                   u"0",
                   {u"[sort]", u"INDEX=0"}},
        WriteCase {"NewKeyEndsItsSection",
                   u"[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n",
                   u"S",
                   u"k",
                   u"v",
                   {u"[S]", u"a=1", u"k=v", u"", u"[T]", u"b=2"}},
        WriteCase {"NewKeyInEmptySection", u"[S]\r\n[T]\r\n", u"S", u"k", u"v", {u"[S]", u"k=v", u"[T]"}},
        WriteCase {"NewSectionEndsTheFile", u"[S]\r\na=1\r\n", u"T", u"k", u"v", {u"[S]", u"a=1", u"[T]", u"k=v"}},
        WriteCase {"IntoEmptyFile", u"", u"S", u"k", u"v", {u"[S]", u"k=v"}},
        WriteCase {"EmptyValueKeepsTheKey", u"[S]\r\nk=v\r\n", u"S", u"k", u"", {u"[S]", u"k="}},
        WriteCase {"EqualsAndSemicolonAsTheyAre", u"", u"S", u"k", u"a=b;c", {u"[S]", u"k=a=b;c"}},
        WriteCase {"LeadingSpacesQuoted", u"", u"S", u"k", u" v", {u"[S]", u"k=\" v\""}},
        WriteCase {"SurroundingQuotesQuoted", u"", u"S", u"k", u"\"v\"", {u"[S]", u"k=\"\"v\"\""}},
        WriteCase {"EndsAtLineBreak", u"", u"S", u"k", u"a\nb", {u"[S]", u"k=a"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.what); });

// Holds reading and writing together: whatever quoting the writer adds, the reader must take off
// again, even for a lone quote, a tab or text that looks like a comment or a section.
TEST(IniWriteRead, ValuesComeBackAsWritten)
{
    const std::u16string values[] = {u"",   u"/a b/c.txt",    u"  leading", u"trailing  ",      u"\"quoted\"",
                                     u"\"", u"\"half",        u"a=b;c",     u"; not a comment", u"[not a section]",
                                     u"\t", u"/ホーム/𠮷.txt"};
    IniFile ini;
    // Every value has its own one-letter key, from a for the first to l for the twelfth, so one
    // that spoils its line cannot hide behind another.
    for (std::size_t i = 0; i < std::size(values); ++i)
        ini.WriteString(u"S", std::u16string(1, static_cast<char16_t>(u'a' + i)), values[i]);
    const IniFile again = IniFile::FromBytes(ini.ToBytes());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(again.ReadString(u"S", std::u16string(1, static_cast<char16_t>(u'a' + i)), u"<default>"), values[i])
            << i;
}

// INT_MIN is the edge here: its positive counterpart does not fit in an int, so the digits cannot
// come from simply negating the value.
TEST(IniWriteInteger, DecimalWithMinusSign)
{
    IniFile ini;
    ini.WriteInteger(u"S", u"a", -1);
    ini.WriteInteger(u"S", u"b", 0);
    ini.WriteInteger(u"S", u"c", INT_MIN);
    ini.WriteInteger(u"S", u"d", 5);
    EXPECT_EQ(ini.Lines(), (Lines {u"[S]", u"a=-1", u"b=0", u"c=-2147483648", u"d=5"}));
}

// ---- bytes on disk ----

TEST(IniBytes, Utf8WithoutMarkAndCrLf)
{
    IniFile ini;
    ini.WriteString(u"S", u"k", u"辞書");
    EXPECT_EQ(ini.ToBytes(), "[S]\r\nk=\xE8\xBE\x9E\xE6\x9B\xB8\r\n");
}

// Declared ahead because the next test needs it before its definition.
std::string Utf16Le(std::u16string_view text);

// A file that began with two marks (a program wrote its own before the one there): the second
// is read as the first, so the first section is found, and a save writes it with none.
TEST(IniBytes, ASecondMarkIsReadAsTheFirst)
{
    // Two and three UTF-8 marks, then a UTF-16 mark followed by the same mark encoded as a
    // character.
    for (const std::string& marks :
         {std::string("\xEF\xBB\xBF\xEF\xBB\xBF"), std::string("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF"),
          "\xFF\xFE" + Utf16Le(u"\uFEFF")}) {
        // The text after the marks must be in the encoding that the first mark announces.
        const std::string rest =
            marks.starts_with("\xFF") ? Utf16Le(u"[Sort]\r\nIndex=1\r\n") : "[Sort]\r\nIndex=1\r\n";
        IniFile ini = IniFile::FromBytes(marks + rest);
        // A mark left in the text would stand before "[Sort]", the line would not be taken as a
        // section, and Index would not be found.
        EXPECT_EQ(ini.ReadString(u"Sort", u"Index", u""), u"1");
        ini.WriteString(u"Sort", u"Index", u"0");
        // The UTF-16 input is saved as UTF-8 as well, so all three inputs end in the same bytes.
        EXPECT_EQ(ini.ToBytes(), "[Sort]\r\nIndex=0\r\n");
    }
}

// Writes the low byte of each unit first: U+8F9E becomes 9E 8F. A character beyond the BMP is
// already two units in the text, and each is written the same way.
std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct BytesCase {
    const char* what;
    std::string bytes;
    // What key k of section S must hold once the bytes are decoded.
    std::u16string expected;
};

void PrintTo(const BytesCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniFromBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(IniFromBytes, Decodes)
{
    EXPECT_EQ(IniFile::FromBytes(GetParam().bytes).ReadString(u"S", u"k", u"<default>"), GetParam().expected);
}

// The inputs without a mark cover two readings: the first is valid UTF-8 and is read as such,
// while bytes like B6 C5, which are not, are read as Shift-JIS. A backslash that is the second
// byte of a character must not come out as a path separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFromBytes,
    ::testing::Values(
        BytesCase {"Utf8", "[S]\r\nk=C:\\\xE8\xBE\x9E\xE6\x9B\xB8\r\n", u"C:\\辞書"},
        BytesCase {"Utf8WithMark", "\xEF\xBB\xBF[S]\r\nk=\xE8\xBE\x9E\r\n", u"辞"},
        BytesCase {"Utf16LeWithMark", "\xFF\xFE" + Utf16Le(u"[S]\r\nk=C:\\ソ表\\辞書.txt\r\n"), u"C:\\ソ表\\辞書.txt"},
        // Shift-JIS whose second bytes are backslashes (ソ 83 5C, 表 95 5C), as Windows writes it.
        BytesCase {"Cp932", "[S]\r\nk=C:\\\x83\x5C\x95\x5C\\\x8E\xAB\x8F\x91.txt\r\n", u"C:\\ソ表\\辞書.txt"},
        BytesCase {"Cp932HalfWidthKana", "[S]\r\nk=\xB6\xC5\r\n", u"ｶﾅ"}),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.what); });

// The seed is fixed, so a failure comes back on the next run with the same library. Sizes grow by
// 37 bytes a round, from an empty input to 1813 bytes.
TEST(IniFromBytes, GarbageNeverFails)
{
    std::mt19937 random(6);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(static_cast<std::size_t>(round * 37), '\0');
        for (char& b : bytes)
            b = static_cast<char>(byte(random));
        // Takes turns between no mark, a UTF-16 mark and a UTF-8 mark, so that each way of
        // decoding meets random bytes.
        if (round % 3 == 1)
            bytes.insert(0, "\xFF\xFE");
        else if (round % 3 == 2)
            bytes.insert(0, "\xEF\xBB\xBF");
        const IniFile ini = IniFile::FromBytes(bytes);
        EXPECT_EQ(ini.ReadString(u"CharactorCode", u"Index", u"<default>"), u"<default>");
        EXPECT_EQ(ini.ReadInteger(u"CharactorCode", u"Index", 0), 0);
    }
    // Cut in the middle of a character or of a UTF-16 unit.
    EXPECT_NO_THROW(IniFile::FromBytes("[S]\r\nk=\xE8\xBE"));
    // The length is given because the text holds a zero byte, where a plain literal would end. The
    // five bytes are the mark, a whole "[" and only the first half of "S".
    EXPECT_NO_THROW(IniFile::FromBytes(std::string_view("\xFF\xFE[\0S", 5)));
}

// ---- saving ----

class IniSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/karvo-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Links are removed without being followed, so a link to a device in the folder leaves the
    // device alone.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
};

TEST_F(IniSave, MakesMissingFoldersAndReplacesTheFile)
{
    const std::string path = dir_ + "/a/b/karvo.INI";
    IniFile ini;
    ini.WriteString(u"S", u"k", u"1");
    ini.Save(path);
    ini.WriteString(u"S", u"k", u"2");
    // The second save finds both the folders and the file in place and must replace the old
    // contents.
    ini.Save(path);
    EXPECT_EQ(IniFile::Load(path).ReadString(u"S", u"k", u""), u"2");
    // The mask leaves the nine read, write and execute bits, which must be 0700: the new folder is
    // open to its owner only.
    EXPECT_EQ(std::filesystem::status(dir_ + "/a/b").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Nothing but the file is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/a/b"), {}), 1);
}

TEST_F(IniSave, RefusedWriteNamesThePathAndNestsTheCause)
{
    // /proc takes no new files, not even from root.
    const std::string path = "/proc/self/karvo-settings/karvo.INI";
    try {
        IniFile().Save(path);
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), "/proc/self/karvo-settings/karvo.INI に書き込めません");
        // Asserted, not just expected, because the next line reads through the pointer.
        ASSERT_NE(e.Detail(), nullptr);
        EXPECT_EQ(e.Detail()->path, path);
        // Does nothing when no exception is nested, so this also fails if the cause was lost.
        EXPECT_THROW(std::rethrow_if_nested(e), EFCreateError);
    }
}

TEST_F(IniSave, RelativePathIsNamedInFull)
{
    // The working folder belongs to the whole process, so it is kept here and set again at the end
    // for the tests that follow.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path("/proc/self");
    try {
        IniFile().Save("karvo.INI");
        // Carries on to the end of the test, where FAIL would return before the working folder is
        // set again.
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        // /proc/self is a link to the folder of the running process, so the full path has a number
        // in it that changes from run to run and has to be asked for here.
        EXPECT_EQ(std::string(e.what()), std::filesystem::current_path().string() + "/karvo.INI に書き込めません");
        ASSERT_NE(e.Detail(), nullptr);
        EXPECT_EQ(e.Detail()->path, "karvo.INI"); // as given: a front end may name it so
    }
    std::filesystem::current_path(cwd);
}

// Load reports none of these as an error: a missing file, a folder and an empty path all give a
// file without lines.
TEST_F(IniSave, LoadOfWhatCannotBeReadIsEmpty)
{
    EXPECT_TRUE(IniFile::Load(dir_ + "/missing.INI").Lines().empty());
    EXPECT_TRUE(IniFile::Load(dir_).Lines().empty()); // a folder
    EXPECT_TRUE(IniFile::Load("").Lines().empty());
}

// Anything but a regular file gives the defaults at once: a FIFO nobody writes to, an endless
// device, a link to either. Each load runs in a child, so that one that hangs fails the test
// (after a minute) instead of holding it.
TEST_F(IniSave, LoadReadsOnlyARegularFile)
{
    // Opening a FIFO to read normally waits until someone opens it to write, and nobody does here.
    const std::string fifo = dir_ + "/fifo.INI";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir_ + "/to-fifo.INI");
    std::filesystem::create_symlink("/dev/zero", dir_ + "/to-zero.INI");
    for (const std::string& name : {fifo, dir_ + "/to-fifo.INI", std::string("/dev/zero"), dir_ + "/to-zero.INI"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit so that it does not run the rest of the tests, the
        // fixture's clean-up or the exit handlers it shares with its parent. Code 0 means that no
        // lines were read.
        if (pid == 0)
            ::_exit(IniFile::Load(name).Lines().empty() ? 0 : 1);
        int status = 0;
        // Polls every 10 ms, 6000 times at most, which makes the minute. The call that finds the
        // child finished also collects it and fills in status.
        for (int tick = 0; tick < 6000 && ::waitpid(pid, &status, WNOHANG) != pid; ++tick)
            ::usleep(10000);
        // Zero means the child is still running. One already collected above gives -1 here, so its
        // status stands and nothing is killed. A killed child did not exit by itself, so the check
        // below fails for it.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    }
}

TEST_F(IniSave, LoadReadsOnlyTheWholeLinesWithinTheLimit)
{
    const std::string path = dir_ + "/big.INI";
    std::string bytes = "[S]\r\nfirst=1\r\n";
    // Each filler line is 102 bytes, and the loop stops no earlier than 4 bytes before the limit.
    // The next line therefore always crosses the limit or lies beyond it. At the closest, just
    // "cut=" fits, and a reader that kept the partial line would return an empty value instead of
    // the default.
    while (bytes.size() < kIniFileReadLimit - 4)
        bytes += ";" + std::string(99, 'c') + "\r\n";
    bytes += "cut=2\r\nlater=3\r\n";
    // The temporary stream is closed at the end of this statement, so all bytes are in the file
    // before Load opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    const IniFile ini = IniFile::Load(path);
    EXPECT_EQ(ini.ReadString(u"S", u"first", u""), u"1");
    EXPECT_EQ(ini.ReadString(u"S", u"cut", u"none"), u"none");
    EXPECT_EQ(ini.ReadString(u"S", u"later", u"none"), u"none");
}

// ---- integers ----

struct IntegerCase {
    std::u16string text;
    int expected;
};

// The quotes make blanks at either end visible, and characters outside ASCII are shown as question
// marks.
void PrintTo(const IntegerCase& c, std::ostream* os)
{
    *os << '"';
    for (char16_t ch : c.text)
        *os << (ch < 0x80 ? static_cast<char>(ch) : '?');
    *os << "\" -> " << c.expected;
}

class IniInteger : public ::testing::TestWithParam<IntegerCase> {};

// No case parses to 77, so this result can only mean that the text was refused.
constexpr int kDefault = 77;

TEST_P(IniInteger, Parses)
{
    EXPECT_EQ(ParseIniInteger(GetParam().text, kDefault), GetParam().expected);
}

// Leading spaces, one sign and any number of leading zeros are accepted. A number outside the
// range of int gives the default and is not clamped: 2147483647 is read, 2147483648 is not.
INSTANTIATE_TEST_SUITE_P(Decimal, IniInteger,
                         ::testing::Values(IntegerCase {u"0", 0}, IntegerCase {u"42", 42}, IntegerCase {u"+42", 42},
                                           IntegerCase {u"-42", -42}, IntegerCase {u"   42", 42},
                                           IntegerCase {u"  -3", -3}, IntegerCase {u"0000000000042", 42},
                                           IntegerCase {u"-0", 0}, IntegerCase {u"2147483647", INT_MAX},
                                           IntegerCase {u"-2147483648", INT_MIN}, IntegerCase {u"2147483648", kDefault},
                                           IntegerCase {u"-2147483649", kDefault},
                                           IntegerCase {u"99999999999999999999999", kDefault}));

// After an optional sign comes one prefix, "$", "x" or "0x" in either case, then one to eight
// digits. They are taken as a 32-bit pattern, so $FFFFFFFF is -1, and negating $80000000 gives
// INT_MIN again. The limit is on digits and not on the value: $00000001 is 1, but the same number
// with a ninth digit gives the default.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, IniInteger,
    ::testing::Values(IntegerCase {u"$1F", 31}, IntegerCase {u"$1f", 31}, IntegerCase {u"x10", 16},
                      IntegerCase {u"X10", 16}, IntegerCase {u"0x10", 16}, IntegerCase {u"0X1a", 26},
                      IntegerCase {u"0x9", 9}, IntegerCase {u"-0x10", -16}, IntegerCase {u" 0x10", 16},
                      IntegerCase {u"+$A", 10}, IntegerCase {u"-$1", -1}, IntegerCase {u"$FFFFFFFF", -1},
                      IntegerCase {u"$7FFFFFFF", INT_MAX}, IntegerCase {u"$80000000", INT_MIN},
                      IntegerCase {u"-$80000000", INT_MIN}, IntegerCase {u"$00000001", 1},
                      IntegerCase {u"$000000001", kDefault}, IntegerCase {u"$100000000", kDefault},
                      IntegerCase {u"$", kDefault}, IntegerCase {u"0x", kDefault}, IntegerCase {u"x", kDefault},
                      IntegerCase {u"0x$5", kDefault}, IntegerCase {u"0xx5", kDefault}, IntegerCase {u"$G", kDefault},
                      IntegerCase {u"$ 1", kDefault}, IntegerCase {u"00x10", kDefault}));

// Only plain spaces in front are skipped. A tab, a full-width space, a blank after the sign or
// anything behind the digits refuses the whole text, so "12abc" is not read as 12. Full-width
// digits do not count as digits.
INSTANTIATE_TEST_SUITE_P(Malformed, IniInteger,
                         ::testing::Values(IntegerCase {u"", kDefault}, IntegerCase {u" ", kDefault},
                                           IntegerCase {u"-", kDefault}, IntegerCase {u"+-1", kDefault},
                                           IntegerCase {u"- 1", kDefault}, IntegerCase {u"\t1", kDefault},
                                           IntegerCase {u"1 ", kDefault}, IntegerCase {u"4 2", kDefault},
                                           IntegerCase {u"abc", kDefault}, IntegerCase {u"12abc", kDefault},
                                           IntegerCase {u"1.0", kDefault}, IntegerCase {u"1e3", kDefault},
                                           IntegerCase {u"0b1", kDefault}, IntegerCase {u"\uFF11\uFF12", kDefault},
                                           IntegerCase {u"\u3000"
                                                        u"1",
                                                        kDefault}));

} // namespace
} // namespace karvo
