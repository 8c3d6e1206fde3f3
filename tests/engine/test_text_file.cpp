/*
 * Checks how TStringList turns text and encoded bytes into lines and back, and what it does when a
 * file cannot be read or written. Small cases come from parameter tables that pair an input with
 * the expected lines, encoding or bytes; large ones compute the expected result by a second route,
 * such as splitting the fully decoded text at once. Helper functions move lines in and out of a
 * list so that whole vectors are compared. Tests that touch real files share a fixture, which
 * gives a test its own temporary directory and can mount a tiny tmpfs inside it to provoke full or
 * read-only disks.
 */
#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/text/StringList.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;
using Lines = std::vector<std::u16string>;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Copies the lines out by index into a plain vector, so one EXPECT_EQ compares count, order and
// content together and prints both sides on failure.
Lines LinesOf(const TStringList& list)
{
    Lines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

// Clears first, so one list can be refilled several times within a test without lines of the
// previous step showing up.
void Fill(TStringList& list, const Lines& lines)
{
    list.Clear();
    for (const auto& line : lines)
        list.Add(line);
}

// Takes integers so that zero bytes, which UTF-16 data is full of, end up in the string. A
// std::string built from a plain literal would stop at the first zero. Values above 127, such as
// 0xFF, are cast to the char with the same bit pattern.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

class TextFileTest : public ::testing::Test {
protected:
    // Runs before the body of each TEST_F. A failed ASSERT here makes gtest skip that body, so
    // tests may rely on dir_ naming an existing directory.
    void SetUp() override
    {
        // Has to be a writable array, not a pointer to a literal: mkdtemp replaces the six X
        // characters in place, and dir_ is then taken from the changed buffer.
        char pattern[] = "/tmp/karvo-textfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Mounts must go before the directory tree is deleted: a mount point in use cannot be
        // removed, and files on a read-only mount cannot be deleted. MNT_DETACH takes the mount
        // out of the tree even if something still holds it busy.
        for (const auto& mount : mounts_)
            ::umount2(mount.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }
    // Mounts a tmpfs on a new folder below dir_ and returns its path, or an empty path if the
    // mount is refused, which is usual without root rights. Callers test for the empty path and
    // skip. They also print errno, so a call added after the failing mount could spoil that
    // message.
    fs::path MountTmpfs(const std::string& name, const char* options)
    {
        const fs::path mountPoint = dir_ / name;
        fs::create_directory(mountPoint);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options) != 0)
            return {};
        // Recorded after success alone, so that TearDown unmounts just what was really mounted.
        mounts_.push_back(mountPoint);
        return mountPoint;
    }
    // Root of everything a test creates; TearDown deletes it with its content.
    fs::path dir_;
    std::vector<fs::path> mounts_;
};

// ---- splitting and joining -------------------------------------------------------------------

struct SplitCase {
    // The expected lines follow three rules: CR LF together is one break, a CR or LF on its own is
    // one break, and a break ends a line instead of starting a new one. So "a\r\nb\r\n" gives two
    // lines, not three.
    std::u16string text;
    Lines lines;
};

class LineSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitting, SetTextCutsAtCrLfAndCrLf)
{
    TStringList list;
    // Must be gone afterwards: SetText replaces the content and does not append to it.
    list.Add(u"left over");
    list.SetText(GetParam().text);
    EXPECT_EQ(LinesOf(list), GetParam().lines);
}

// The order of CR and LF matters: "\n\r" is two breaks and leaves an empty line between a and b,
// and "\r\r\n" is a lone CR followed by a pair, so also two. Strings holding U+0000 are built with
// an explicit length, because the constructor without one would stop at the first zero unit and
// the case would test nothing.
INSTANTIATE_TEST_SUITE_P(
    Breaks, LineSplitting,
    ::testing::Values(SplitCase {u"", {}}, SplitCase {u"a", {u"a"}}, SplitCase {u"a\r\nb", {u"a", u"b"}},
                      SplitCase {u"a\r\nb\r\n", {u"a", u"b"}}, SplitCase {u"a\rb", {u"a", u"b"}},
                      SplitCase {u"a\nb", {u"a", u"b"}}, SplitCase {u"a\n\rb", {u"a", u"", u"b"}},
                      SplitCase {u"a\r\r\nb", {u"a", u"", u"b"}}, SplitCase {u"\r\n", {u""}}, SplitCase {u"\r", {u""}},
                      SplitCase {u"\n\n", {u"", u""}}, SplitCase {u"\r\n\r\nx\r\n\r\n", {u"", u"", u"x", u""}},
                      SplitCase {u"\t a \t\r\n", {u"\t a \t"}},
                      // U+0000 is a character like any other: nothing after it is lost.
                      SplitCase {std::u16string(u"a\0b\r\nc", 6), {std::u16string(u"a\0b", 3), u"c"}},
                      SplitCase {std::u16string(u"\0", 1), {std::u16string(u"\0", 1)}},
                      SplitCase {std::u16string(u"\0\r\n\0", 4),
                                 {std::u16string(u"\0", 1), std::u16string(u"\0", 1)}}));

// An empty list and a list with one empty line must stay distinguishable: the first gives no text,
// the second a single CR LF. Feeding Text() back through SetText returns the same three lines,
// since the closing CR LF does not add a fourth.
TEST(TextTest, TextEndsEveryLineWithCrLf)
{
    TStringList list;
    EXPECT_EQ(list.Text(), u"");
    Fill(list, {u""});
    EXPECT_EQ(list.Text(), u"\r\n");
    Fill(list, {u"a", u"", u"b"});
    EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\n");
    list.SetText(list.Text());
    EXPECT_EQ(LinesOf(list), (Lines {u"a", u"", u"b"}));
}

// Three lines are loaded but two remain: with sorting on, the lines are put in order and the
// second "pear" is dropped, so loading does not bypass the rules of a sorted list.
TEST(TextTest, ASortedListPlacesLoadedLinesByItsOwnRules)
{
    TStringList list;
    list.SetSorted(true);
    list.LoadFromBytes("pear\r\napple\r\npear\r\n");
    EXPECT_EQ(LinesOf(list), (Lines {u"apple", u"pear"}));
}

// ---- loading: byte-order marks and encodings ------------------------------------------------

struct LoadCase {
    // Becomes part of the gtest name through the lambda at the end of the table, so it must be
    // unique there and consist of letters, digits or underscores.
    const char* what;
    std::string bytes;
    std::optional<CodePage> named; // none: no encoding named
    // The encoding the list must report after the load, whether it was named by the caller or
    // found from the mark.
    CodePage encoding;
    Lines lines;
};

class Loading : public ::testing::TestWithParam<LoadCase> {};

TEST_P(Loading, ChoosesTheEncodingAndSkipsOnlyItsMark)
{
    const LoadCase& c = GetParam();
    TStringList list;
    list.Add(u"old line");
    if (c.named) {
        // The object returned by GetEncoding is a temporary that is gone after this statement. The
        // checks on Encoding() below therefore also depend on the list holding a copy of its own.
        list.LoadFromBytes(c.bytes, *TEncoding::GetEncoding(*c.named));
    } else {
        list.LoadFromBytes(c.bytes);
    }
    EXPECT_EQ(LinesOf(list), c.lines);
    // ASSERT instead of EXPECT, because the next check dereferences the pointer.
    ASSERT_NE(list.Encoding(), nullptr);
    EXPECT_EQ(list.Encoding()->CodePage(), c.encoding);
}

// Wrongly read marks are spelled out as the characters they turn into. Under UTF-16LE the bytes EF
// BB BF 61 pair up as U+BBEF and U+61BF. Under code page 932, EF BB is taken as one double-byte
// character without a mapping and gives U+30FB, while the remaining BF is the half-width U+FF7F.
// Literals are split after a mark where a letter such as a follows, since a hex escape would
// otherwise swallow it as another digit.
INSTANTIATE_TEST_SUITE_P(
    Marks, Loading,
    ::testing::Values(
        // No encoding named: EF BB BF, then FF FE, then FE FF, else the ANSI code page.
        LoadCase {"utf8",
                  "\xEF\xBB\xBF"
                  "a\r\nb",
                  {},
                  CodePage::Utf8,
                  {u"a", u"b"}},
        LoadCase {
            "utf16le", Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}), {}, CodePage::Utf16Le, {u"a", u"b"}},
        LoadCase {"utf16be", Bytes({0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'b'}), {}, CodePage::Utf16Be, {u"a", u"b"}},
        LoadCase {"ansi", "\x93\xFA\x96\x7B\tnihon\r\n", {}, CodePage::ShiftJis, {u"日本\tnihon"}},
        LoadCase {"utf8MarkOnly", "\xEF\xBB\xBF", {}, CodePage::Utf8, {}},
        LoadCase {"utf16MarkOnly", "\xFE\xFF", {}, CodePage::Utf16Be, {}},
        LoadCase {
            "leadingZeroUnit", Bytes({0xFF, 0xFE, 0, 0, 'x', 0}), {}, CodePage::Utf16Le, {std::u16string(u"\0x", 2)}},
        LoadCase {"halfAMark", "\xEF", {}, CodePage::ShiftJis, {u"\u30FB"}},
        LoadCase {"twoThirdsOfAMark", "\xEF\xBB", {}, CodePage::ShiftJis, {u"\u30FB"}},
        LoadCase {"markNotAtStart", "a\xEF\xBB\xBF", {}, CodePage::ShiftJis, {u"a\u30FB\uFF7F"}},
        LoadCase {"emptyFile", "", {}, CodePage::ShiftJis, {}},
        // A named encoding skips its own mark and reads any other as text.
        LoadCase {"1200own", Bytes({0xFF, 0xFE, 'a', 0}), CodePage::Utf16Le, CodePage::Utf16Le, {u"a"}},
        LoadCase {"1200noMark", Bytes({'a', 0}), CodePage::Utf16Le, CodePage::Utf16Le, {u"a"}},
        LoadCase {"1200readsUtf8Mark",
                  Bytes({0xEF, 0xBB, 0xBF, 'a'}),
                  CodePage::Utf16Le,
                  CodePage::Utf16Le,
                  {u"\uBBEF\u61BF"}},
        LoadCase {
            "1200readsBeMark", Bytes({0xFE, 0xFF, 0, 'a'}), CodePage::Utf16Le, CodePage::Utf16Le, {u"\uFFFE\u6100"}},
        LoadCase {"1201own", Bytes({0xFE, 0xFF, 0, 'a'}), CodePage::Utf16Be, CodePage::Utf16Be, {u"a"}},
        LoadCase {
            "1201readsLeMark", Bytes({0xFF, 0xFE, 'a', 0}), CodePage::Utf16Be, CodePage::Utf16Be, {u"\uFFFE\u6100"}},
        LoadCase {"65001own",
                  "\xEF\xBB\xBF"
                  "a",
                  CodePage::Utf8,
                  CodePage::Utf8,
                  {u"a"}},
        LoadCase {"65001readsLeMark",
                  Bytes({0xFF, 0xFE, 'a', 0}),
                  CodePage::Utf8,
                  CodePage::Utf8,
                  {std::u16string(u"\uFFFD\uFFFDa\0", 4)}},
        LoadCase {"932readsLeMark",
                  Bytes({0xFF, 0xFE, 'a', 0, 'b', 0}),
                  CodePage::ShiftJis,
                  CodePage::ShiftJis,
                  {std::u16string(u"\uF8F3\uF8F2a\0b\0", 6)}},
        LoadCase {"932readsUtf8Mark",
                  "\xEF\xBB\xBF"
                  "a",
                  CodePage::ShiftJis,
                  CodePage::ShiftJis,
                  {u"\u30FB\uFF7Fa"}},
        LoadCase {"50220", "\x1B$BF|K\\\x1B(B\r\nx", CodePage::Jis, CodePage::Jis, {u"日本", u"x"}},
        LoadCase {"50220readsUtf8Mark", "\xEF\xBB\xBF", CodePage::Jis, CodePage::Jis, {u"\u30FB\uFF7B\uFF7F"}},
        // Damaged input keeps everything around the damage.
        LoadCase {"utf8Malformed",
                  "\xEF\xBB\xBF"
                  "ab\xC3"
                  "cd\r\ne\xF0\x9F\x98",
                  {},
                  CodePage::Utf8,
                  {u"ab\uFFFDcd", u"e\uFFFD"}},
        LoadCase {"utf8MalformedNamed", "ok\r\n\xFF\r\nok", CodePage::Utf8, CodePage::Utf8, {u"ok", u"\uFFFD", u"ok"}},
        LoadCase {"utf16OddByte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), {}, CodePage::Utf16Le, {u"a\uFFFD"}},
        LoadCase {"utf16beOddByte", Bytes({0xFE, 0xFF, 0, 'a', 0}), {}, CodePage::Utf16Be, {u"a\uFFFD"}}),
    [](const auto& info) { return std::string(info.param.what); });

// Reference result for the large loads: the complete text goes through SetText in one call, with
// no decoding involved.
Lines SplitWhole(const std::u16string& text)
{
    TStringList list;
    list.SetText(text);
    return LinesOf(list);
}

TEST(LoadTest, LinesCutBetweenDecodedPiecesComeOutWhole)
{
    // Big inputs are decoded and split 1 MiB at a time, which is 524,288 UTF-16 units. Each case
    // puts the cut inside `around`, before its character `cut`.
    constexpr std::size_t kUnitsPerPiece = std::size_t {1} << 19;
    struct Case {
        std::u16string around;
        std::size_t cut;
    };
    for (const Case& c : {Case {u"x\r\ny", 2}, Case {u"x\ry", 2}, Case {u"x\r\r\ny", 2}, Case {u"x\r\n\ny", 2},
                          Case {u"x\n\ry", 2}, Case {u"xx\r\nyy", 1}, Case {u"x\r\ny", 3}, Case {u"\r\ny", 0},
                          Case {u"x\ny", 1}, Case {u"x\ny", 2}, Case {u"x\r", 2}, Case {u"x\r\n", 2}}) {
        // The filler is shortened by `cut`, so that character number `cut` of `around` lands
        // exactly on the first unit of the second piece. For "x\r\ny" with cut 2, x and CR are the
        // last two units of piece one and LF opens piece two; treating them separately would yield
        // an extra empty line.
        const std::u16string text = std::u16string(kUnitsPerPiece - c.cut, u'a') + c.around;
        TStringList loaded;
        loaded.LoadFromBytes(EncodeAll(CodePage::Utf16Le, text), TEncoding::GetUnicode());
        EXPECT_EQ(LinesOf(loaded), SplitWhole(text))
            << "cut " << c.cut << " in " << EncodeAll(CodePage::Utf8, c.around);
    }
    // A line longer than several pieces.
    const std::u16string longLine = u"x\r\n" + std::u16string(3 * kUnitsPerPiece, u'b') + u"\r\nc";
    TStringList loaded;
    loaded.LoadFromBytes(EncodeAll(CodePage::Utf16Be, longLine), TEncoding::GetBigEndianUnicode());
    EXPECT_EQ(LinesOf(loaded), SplitWhole(longLine));
}

TEST(LoadTest, DecodersCarryTheirStateFromPieceToPiece)
{
    // A double-byte character, an escape sequence or a multi-byte sequence cut between two pieces.
    std::u16string pattern = u"ab\r\n日本\rｶﾞ\n\U0001F600x\r\r\nかな\t";
    for (CodePage codePage : {CodePage::Utf16Be, CodePage::Utf8, CodePage::ShiftJis, CodePage::Jis}) {
        // Just over one piece of bytes.
        const std::size_t repeats = (std::size_t {9} << 17) / EncodeAll(codePage, pattern).size();
        // One extra leading character moves all that follows, so that the cut meets a different
        // place in the pattern on the second round.
        for (std::size_t shift = 0; shift < 2; ++shift) {
            std::u16string text(shift, u'a');
            for (std::size_t i = 0; i < repeats; ++i)
                text += pattern;
            const std::string bytes = EncodeAll(codePage, text);
            ASSERT_GT(bytes.size(), std::size_t {1} << 20);
            TStringList loaded;
            loaded.LoadFromBytes(bytes, *TEncoding::GetEncoding(codePage));
            // Compares with the decoded bytes and not with `text`, because the emoji has no code
            // in Shift-JIS or JIS and does not survive encoding there.
            EXPECT_EQ(LinesOf(loaded), SplitWhole(DecodeAll(codePage, bytes)))
                << static_cast<int>(codePage) << " shift " << shift;
        }
    }
}

// Even with nothing to decode, a load must drop the old line and record the named encoding.
TEST(LoadTest, EmptyBytesGiveAnEmptyListInEveryEncoding)
{
    for (const CodePage codePage : AllCodePages()) {
        TStringList list;
        list.Add(u"x");
        list.LoadFromBytes("", *TEncoding::GetEncoding(codePage));
        EXPECT_EQ(list.Count(), 0) << static_cast<int>(codePage);
        EXPECT_EQ(list.Encoding()->CodePage(), codePage);
    }
}

// A list that was never loaded reports no encoding. The caller's object is released before the
// list is asked again, so a list that merely kept a pointer to it would fail here.
TEST(LoadTest, TheListKeepsItsOwnCopyOfANamedEncoding)
{
    TStringList list;
    EXPECT_EQ(list.Encoding(), nullptr);
    auto encoding = TEncoding::GetEncoding(CodePage::Jis);
    list.LoadFromBytes("a", *encoding);
    encoding.reset();
    ASSERT_NE(list.Encoding(), nullptr);
    EXPECT_EQ(list.Encoding()->CodePage(), CodePage::Jis);
    list.LoadFromBytes("a"); // every load sets the encoding, also a load without a mark
    EXPECT_EQ(list.Encoding()->CodePage(), CodePage::ShiftJis);
}

// ---- saving -----------------------------------------------------------------------------------

struct SaveCase {
    CodePage codePage;
    // Output for a list without lines: the mark alone, or nothing for the two code pages that have
    // no mark.
    std::string emptyList;
    std::string twoLines; // "日本", "a"
};

class Saving : public ::testing::TestWithParam<SaveCase> {};

// The same list is saved while empty and again when filled, so a mark must appear even when no
// line follows it. In the JIS case the escape back to ASCII comes before the CR LF, so a line does
// not end in the shifted state.
TEST_P(Saving, WritesTheMarkThenEveryLineWithCrLf)
{
    const SaveCase& c = GetParam();
    const auto encoding = TEncoding::GetEncoding(c.codePage);
    TStringList list;
    EXPECT_EQ(list.SaveToBytes(*encoding), c.emptyList);
    Fill(list, {u"日本", u"a"});
    EXPECT_EQ(list.SaveToBytes(*encoding), c.twoLines);
}

INSTANTIATE_TEST_SUITE_P(
    AllCodePages, Saving,
    ::testing::Values(SaveCase {CodePage::Utf16Le, "\xFF\xFE",
                                Bytes({0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67, 13, 0, 10, 0, 'a', 0, 13, 0, 10, 0})},
                      SaveCase {CodePage::Utf16Be, "\xFE\xFF",
                                Bytes({0xFE, 0xFF, 0x65, 0xE5, 0x67, 0x2C, 0, 13, 0, 10, 0, 'a', 0, 13, 0, 10})},
                      SaveCase {CodePage::Utf8, "\xEF\xBB\xBF", "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\r\na\r\n"},
                      SaveCase {CodePage::ShiftJis, "", "\x93\xFA\x96\x7B\r\na\r\n"},
                      SaveCase {CodePage::Jis, "", "\x1B$BF|K\\\x1B(B\r\na\r\n"}),
    [](const auto& info) { return "CodePage" + std::to_string(static_cast<int>(info.param.codePage)); });

// The first save has no loaded encoding to go by and yields Shift-JIS. After loading FE FF 65 E5
// the list holds one character, and saving writes the big-endian mark again plus a CR LF that the
// input lacked. Assign has to carry the encoding along, otherwise the copy would save as
// Shift-JIS.
TEST(SaveTest, AListSavesInTheEncodingItWasLoadedInElseTheAnsiCodePage)
{
    TStringList list;
    Fill(list, {u"日本"});
    EXPECT_EQ(list.SaveToBytes(), "\x93\xFA\x96\x7B\r\n");
    list.LoadFromBytes(Bytes({0xFE, 0xFF, 0x65, 0xE5}));
    EXPECT_EQ(list.SaveToBytes(), Bytes({0xFE, 0xFF, 0x65, 0xE5, 0, 13, 0, 10}));
    TStringList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.SaveToBytes(), list.SaveToBytes());
}

TEST(SaveTest, SavedBytesAreTheWholeTextConvertedInOnePiece)
{
    // Lines are encoded one after another; that must equal converting the joined text, also for
    // the shifting JIS encoder and for a surrogate cut off at a line's end.
    TStringList list;
    // The line ending in U+D800 is followed by one starting with U+DC00. In the joined text a CR
    // LF stands between them, so an encoder that carried the first half over to the next line and
    // made a pair of them would differ from the expected bytes.
    Fill(list, {u"abc", u"日本語ｶﾞ", u"", u"mixed かな and ｶﾅ 1", u"\U0001F600 pair", u"lone \xD800", u"\xDC00 lone",
                u"ﾊﾟｰ", u"end"});
    for (const CodePage codePage : AllCodePages()) {
        const auto encoding = TEncoding::GetEncoding(codePage);
        // The mark is added by hand because EncodeAll yields the bare text; the list must write it
        // once, at the front.
        EXPECT_EQ(list.SaveToBytes(*encoding), std::string(encoding->GetPreamble()) + EncodeAll(codePage, list.Text()))
            << static_cast<int>(codePage);
    }
}

// Uses only characters that every listed code page can represent; one that cannot be encoded would
// make the comparison with the original lines fail. The loop takes every third hiragana from
// U+3041 to U+3092, 28 lines in all.
TEST(SaveTest, LinesSurviveASaveAndALoadInEveryEncoding)
{
    Lines lines;
    for (char16_t c = 0x3041; c < 0x3094; c += 3)
        lines.push_back(std::u16string(5, c) + u"\tkana, かな");
    lines.push_back(u"");
    lines.push_back(u"漢字 ABC アイウ ①");
    for (const CodePage codePage : AllCodePages()) {
        const auto encoding = TEncoding::GetEncoding(codePage);
        TStringList list;
        Fill(list, lines);
        TStringList back;
        back.LoadFromBytes(list.SaveToBytes(*encoding), *encoding);
        EXPECT_EQ(LinesOf(back), lines) << static_cast<int>(codePage);
    }
}

// Two sources are built by identical steps, since AssignTaking empties the one it is given. All
// four combinations of sorted and loaded are tried, and the targets start with an old line that
// must vanish.
TEST(SaveTest, TakingTheLinesOverGivesWhatACopyGives)
{
    // Big lists hand their lines on instead of copying them; the result must be that of Assign.
    for (const bool sorted : {false, true}) {
        for (const bool loaded : {false, true}) {
            TStringList copySource, takeSource;
            for (TStringList* source : {&copySource, &takeSource}) {
                if (loaded)
                    source->LoadFromBytes(Bytes({0xFE, 0xFF, 0, 'b', 0, '\n', 0, 'a'}));
                source->Add(u"c");
                source->SetSorted(sorted);
            }
            TStringList copy, taken;
            copy.Add(u"old");
            taken.Add(u"old");
            copy.Assign(copySource);
            taken.AssignTaking(takeSource);
            EXPECT_EQ(LinesOf(taken), LinesOf(copy));
            EXPECT_EQ(taken.Sorted(), copy.Sorted());
            // Also holds for sources that were never loaded: unlike a freshly made list, the
            // target of AssignTaking must have an encoding.
            ASSERT_NE(taken.Encoding(), nullptr);
            EXPECT_EQ(taken.Encoding()->CodePage(), copy.Encoding()->CodePage());
            EXPECT_EQ(taken.SaveToBytes(), copy.SaveToBytes());
            EXPECT_EQ(takeSource.Count(), 0);
        }
    }
}

// ---- files --------------------------------------------------------------------------------------

TEST_F(TextFileTest, LoadFromFileReadsTheWholeFileAndReplacesAllLines)
{
    const fs::path file = dir_ / "in.txt";
    WriteFile(file, "\xEF\xBB\xBF"
                    "one\r\ntwo\nthree");
    TStringList list;
    list.Add(u"stale");
    list.LoadFromFile(file.string());
    EXPECT_EQ(LinesOf(list), (Lines {u"one", u"two", u"three"}));
    EXPECT_EQ(list.Encoding()->CodePage(), CodePage::Utf8);
    // Read as UTF-16LE, the same bytes pair up differently: three mark bytes and "one" fill three
    // units, then CR LF becomes the single unit U+0A0D, and the later LF joins the o before it as
    // U+0A6F. Nothing is left to split at, so one line results.
    list.LoadFromFile(file.string(), *TEncoding::GetEncoding(CodePage::Utf16Le));
    EXPECT_EQ(list.Encoding()->CodePage(), CodePage::Utf16Le);
    EXPECT_EQ(list.Count(), 1); // no CR or LF unit in these bytes read as UTF-16
}

// The list is loaded beforehand with lines and an encoding that the failing calls would replace,
// so a load that cleared either before opening the file would be noticed.
TEST_F(TextFileTest, AFailedLoadNamesTheFullPathAndChangesNothing)
{
    TStringList list;
    list.LoadFromBytes("kept", *TEncoding::GetEncoding(CodePage::Jis));
    const fs::path old = fs::current_path();
    // Makes the relative name resolve inside dir_, which is how the full path in the message can
    // be predicted. The old directory is restored below, before TearDown deletes this one.
    fs::current_path(dir_);
    try {
        list.LoadFromFile("missing.txt");
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ファイル " + (dir_ / "missing.txt").string() + " は開けません。 No such file or directory ");
    }
    fs::current_path(old);
    fs::create_directory(dir_ / "folder");
    EXPECT_THROW(list.LoadFromFile((dir_ / "folder").string(), TEncoding::GetUTF8()), EFOpenError);
    EXPECT_EQ(LinesOf(list), Lines {u"kept"});
    EXPECT_EQ(list.Encoding()->CodePage(), CodePage::Jis);
}

// Three bytes replace 10,000, so any tail of the old content would show. The empty list then
// writes an empty file, as its default code page has no mark, and finally just the two mark bytes
// when UTF-16 is named.
TEST_F(TextFileTest, SavingOverALongerFileLeavesNoTraceOfIt)
{
    const fs::path file = dir_ / "out.txt";
    WriteFile(file, std::string(10000, 'z'));
    TStringList list;
    Fill(list, {u"a"});
    list.SaveToFile(file.string());
    EXPECT_EQ(ReadFile(file), "a\r\n");
    TStringList empty;
    empty.SaveToFile(file.string());
    EXPECT_EQ(ReadFile(file), "");
    empty.SaveToFile(file.string(), TEncoding::GetUnicode());
    EXPECT_EQ(ReadFile(file), "\xFF\xFE");
}

// The encoding passed to SaveToFile wins over the one remembered from the load, and the lone LF
// and CR of the input come out as CR LF.
TEST_F(TextFileTest, SavingToTheNameJustLoadedReplacesThatFile)
{
    const fs::path file = dir_ / "same.txt";
    WriteFile(file, "b\nc\r");
    TStringList list;
    list.LoadFromFile(file.string());
    list.Add(u"d");
    list.SaveToFile(file.string(), TEncoding::GetUTF8());
    EXPECT_EQ(ReadFile(file), "\xEF\xBB\xBF"
                              "b\r\nc\r\nd\r\n");
}

TEST_F(TextFileTest, SaveFailuresToCreateCarryTheirMessage)
{
    fs::create_directory(dir_ / "folder");
    TStringList list;
    Fill(list, {u"x"});
    const std::string folder = (dir_ / "folder").string();
    const std::string missing = (dir_ / "no" / "out.txt").string();
    // A folder as target, a parent folder that does not exist and an empty name. The message must
    // quote the expanded name and end with the text of the matching system error.
    for (const auto& [name, error] :
         {std::pair {folder, EISDIR}, std::pair {missing, ENOENT}, std::pair {std::string(), ENOENT}}) {
        try {
            list.SaveToFile(name);
            ADD_FAILURE() << name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "ファイル \"" + ExpandFileName(name) + "\" を作成できません。" + SysErrorMessage(error));
        }
    }
    // A failed save must leave nothing behind: no stray file in the folder, and no parent folder
    // created on the way.
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(TextFileTest, SavingOnAReadOnlyFileSystemFailsToCreate)
{
    const fs::path mountPoint = MountTmpfs("ro", "size=64k");
    if (mountPoint.empty())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    // Has to happen before the remount, after which nothing can be written there. A read-only
    // mount is used because it refuses root too, whereas file permissions would not stop a test
    // run as root.
    WriteFile(mountPoint / "old.txt", "old");
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    TStringList list;
    Fill(list, {u"new"});
    try {
        list.SaveToFile((mountPoint / "old.txt").string());
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ファイル \"" + (mountPoint / "old.txt").string() + "\" を作成できません。Read-only file system");
    }
    EXPECT_EQ(ReadFile(mountPoint / "old.txt"), "old");
}

TEST_F(TextFileTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    // 20,000 lines of 47 characters plus CR LF make 980,000 bytes, far more than the 64 KiB tmpfs
    // below can hold.
    TStringList list;
    for (int i = 0; i < 20000; ++i)
        list.Add(u"a line long enough to fill a small disk quickly");
    try {
        // Writes to /dev/full fail with ENOSPC, so this half needs no mount and still runs where
        // the second half is skipped.
        list.SaveToFile("/dev/full");
        ADD_FAILURE();
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "ストリームへの書き込みエラー \"/dev/full\"。No space left on device");
    }

    const fs::path mountPoint = MountTmpfs("small", "size=64k");
    if (mountPoint.empty())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    WriteFile(mountPoint / "out.txt", "previous output\r\n");
    EXPECT_THROW(list.SaveToFile((mountPoint / "out.txt").string()), EWriteError);
    // The disk fills up partway through the save, yet the previous content must be intact, so
    // saving may not truncate or overwrite the target before the new bytes are completely written.
    EXPECT_EQ(ReadFile(mountPoint / "out.txt"), "previous output\r\n");
    // Counts the directory entries: out.txt must be the sole one, so a partly written temporary
    // file may not remain either.
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 1);
}

// Links are followed, so the answer depends on the target: true for a file, false for a folder or
// a missing target. /dev/null counts although it is no regular file.
TEST_F(TextFileTest, FileExistsOnlyForFilesThatAreNotFolders)
{
    fs::create_directory(dir_ / "folder");
    WriteFile(dir_ / "file.txt", "x");
    WriteFile(dir_ / "locked.txt", "x");
    // Takes away all rights to the content. Existence must still be reported, since looking a file
    // up needs search rights on its directories, not read rights on the file.
    fs::permissions(dir_ / "locked.txt", fs::perms::none);
    fs::create_symlink("file.txt", dir_ / "to-file");
    fs::create_symlink("folder", dir_ / "to-folder");
    fs::create_symlink("gone.txt", dir_ / "dangling");
    // Keeps file.txt open for reading and writing during the checks, so that a file in use is
    // covered as well.
    const int held = ::open((dir_ / "file.txt").c_str(), O_RDWR);
    struct Case {
        std::string name;
        bool exists;
    };
    // The last name continues after a zero character. A C call given its c_str() would see just
    // the path of the existing file.txt, so FileExists has to take the full length into account to
    // answer false.
    for (const Case& c :
         {Case {"", false}, Case {(dir_ / "missing.txt").string(), false}, Case {(dir_ / "folder").string(), false},
          Case {(dir_ / "folder/").string(), false}, Case {(dir_ / "file.txt").string(), true},
          Case {(dir_ / "locked.txt").string(), true}, Case {(dir_ / "to-file").string(), true},
          Case {(dir_ / "to-folder").string(), false}, Case {(dir_ / "dangling").string(), false},
          Case {(dir_ / "file.txt/x").string(), false}, Case {(dir_ / "file.txt/").string(), false},
          Case {"/dev/null", true}, Case {(dir_ / "file.txt").string() + std::string(1, '\0') + "x", false}}) {
        EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
    }
    ::close(held);
}

} // namespace
