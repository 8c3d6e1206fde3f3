// The character-code conversion: the window's items byte for byte, its failures in their order,
// and the streaming conversion held equal to one whole load and one whole save, however the
// input is cut.

#include "engine/codec/CodePages.h"
#include "engine/codec/Encoding.h"
#include "engine/convert/CodeConversion.h"
#include "engine/io/Exceptions.h"
#include "engine/text/StringList.h"
#include "settings/ConversionChoices.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// What one whole load in `source` and one whole save in `target` write: the plain reference path.
std::string LoadAndSave(const std::string& bytes, CodePage source, CodePage target)
{
    TStringList list;
    list.LoadFromBytes(bytes, *TEncoding::GetEncoding(source));
    return list.SaveToBytes(*TEncoding::GetEncoding(target));
}

// The streaming conversion fed in the given pieces.
std::string Streamed(const std::vector<std::string_view>& pieces, CodePage source, CodePage target)
{
    CodeStreamConverter converter(source, target);
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        converter.Convert(pieces[i], i + 1 == pieces.size(), out);
    if (pieces.empty())
        converter.Convert({}, true, out);
    return out;
}

std::vector<std::string_view> CutAt(std::string_view bytes, std::vector<std::size_t> cuts)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        pieces.push_back(bytes.substr(from, cut - from));
        from = cut;
    }
    pieces.push_back(bytes.substr(from));
    return pieces;
}

// The ways a run may go, whatever the machine's cores: in halves (reading and decoding, encoding and
// writing), in blocks side by side into a light output, in blocks beside a thread that writes.
enum class Way { Halves, LightBlocks, WrittenBlocks };
const Way kWays[] = {Way::Halves, Way::LightBlocks, Way::WrittenBlocks};

void SetWay(CodeStreamConverter& converter, Way way, std::size_t workers)
{
    converter.SetLightOutput(way == Way::LightBlocks);
    converter.SetBlockWorkers(way == Way::Halves ? 1 : workers);
}

std::string NameOf(Way way)
{
    return way == Way::Halves ? "halves" : way == Way::LightBlocks ? "light blocks" : "written blocks";
}

class CodeConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/karvo-code-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        if (socketFd >= 0)
            ::close(socketFd);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // What a run over the file `name` writes, reading `chunk` bytes at a time, the way asked for.
    std::string RunOver(const std::string& name, CodePage source, CodePage target, std::size_t chunk, Way way,
                        std::size_t workers = 6) const
    {
        const int fd = ::open(Path(name).c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        const std::string out = RunOn(fd, Path(name), source, target, chunk, way, workers);
        ::close(fd);
        return out;
    }
    static std::string RunOn(int fd, const std::string& name, CodePage source, CodePage target, std::size_t chunk,
                             Way way, std::size_t workers, std::string_view head = {})
    {
        CodeStreamConverter converter(source, target);
        converter.SetChunkSize(chunk);
        SetWay(converter, way, workers);
        std::string out;
        converter.Run(
            fd, name, -1, [&out](std::string_view bytes) { out += bytes; }, {}, head);
        return out;
    }

    // An existing name that no one can open, root included.
    std::string MakeSocket()
    {
        const std::string path = Path("socket");
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return path;
    }

    fs::path dir;
    int socketFd = -1;
};

// ---- the items -------------------------------------------------------------------------------

// One text with CR LF, LF, CR and no break at its end, in each encoding the items use; `saved` is
// the text as a save writes it, every line followed by CR LF.
struct Sample {
    std::string text;
    std::string saved;
};

const std::u16string kText = u"日本語のテキスト\r\nABC abc 123\nカタカナ、ひらがな。\r漢字";
const std::u16string kSaved = u"日本語のテキスト\r\nABC abc 123\r\nカタカナ、ひらがな。\r\n漢字\r\n";

Sample SampleIn(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf16Le: return {"\xFF\xFE" + Utf16Le(kText), "\xFF\xFE" + Utf16Le(kSaved)};
    case CodePage::ShiftJis:
        return {"\x93\xFA\x96{\x8C\xEA\x82\xCC\x83"
                "e\x83L\x83X\x83g\r\nABC abc 123\n"
                "\x83J\x83^\x83J\x83i\x81"
                "A\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81"
                "B\r\x8A\xBF\x8E\x9A",
                "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83"
                "e\x83L\x83X\x83g\r\nABC abc 123\r\n"
                "\x83J\x83^\x83J\x83i\x81"
                "A\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81"
                "B\r\n\x8A\xBF\x8E\x9A\r\n"};
    case CodePage::Jis:
        return {"\x1B$BF|K\\8l$N%F%-%9%H\x1B(B\r\nABC abc 123\n"
                "\x1B$B%+%\?%+%J!\"$R$i$,$J!#\x1B(B\r\x1B$B4A;z\x1B(B",
                "\x1B$BF|K\\8l$N%F%-%9%H\x1B(B\r\nABC abc 123\r\n"
                "\x1B$B%+%\?%+%J!\"$R$i$,$J!#\x1B(B\r\n\x1B$B4A;z\x1B(B\r\n"};
    default: break; // the items use no other
    }
    return {};
}

class CodeConvertItem : public CodeConversionTest, public ::testing::WithParamInterface<int> {};

TEST_P(CodeConvertItem, WritesTheTargetByteForByte)
{
    const CodePagePair pair = CodePagesForItem(GetParam());
    WriteFile(dir / "in.txt", SampleIn(pair.source).text);
    ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("out.txt"), pair.source, pair.target));
    EXPECT_EQ(ReadFile(dir / "out.txt"), SampleIn(pair.target).saved);
}

TEST_P(CodeConvertItem, EmptyInputGivesTheTargetMarkAlone)
{
    const CodePagePair pair = CodePagesForItem(GetParam());
    WriteFile(dir / "in.txt", "");
    ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("out.txt"), pair.source, pair.target));
    EXPECT_EQ(ReadFile(dir / "out.txt"), pair.target == CodePage::Utf16Le ? "\xFF\xFE" : "");
}

TEST_P(CodeConvertItem, RunsTwiceAlike)
{
    const CodePagePair pair = CodePagesForItem(GetParam());
    WriteFile(dir / "in.txt", SampleIn(pair.source).text);
    ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("a.txt"), pair.source, pair.target));
    ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("b.txt"), pair.source, pair.target));
    EXPECT_EQ(ReadFile(dir / "a.txt"), ReadFile(dir / "b.txt"));
}

INSTANTIATE_TEST_SUITE_P(Items, CodeConvertItem, ::testing::Values(-1, 0, 1, 2, 3, 4, 5), [](const auto& info) {
    return info.param < 0 ? std::string("None") : "Item" + std::to_string(info.param);
});

// ---- what loading and saving do to the text ---------------------------------------------------

struct TextCase {
    const char* name;
    CodePage source;
    CodePage target;
    std::string input;
    std::string expected;
};

const TextCase kTextCases[] = {
    // The source's mark is skipped and not carried over; the target's is written.
    {"MarkNotCarriedOver", CodePage::Utf16Le, CodePage::ShiftJis,
     std::string("\xFF\xFE"
                 "a\0",
                 4),
     "a\r\n"},
    {"NoMarkReadFromFirstByte", CodePage::Utf16Le, CodePage::ShiftJis, std::string("a\0b\0", 4), "ab\r\n"},
    // FE FF is no mark of 1200: it and the text are read as little-endian units.
    {"BigEndianMarkReadAsText", CodePage::Utf16Le, CodePage::Utf16Le, std::string("\xFE\xFF\0a", 4),
     std::string("\xFF\xFE\xFE\xFF\0a\r\0\n\0", 10)},
    // Only the source's own mark is skipped: FF FE in a Shift-JIS file is text.
    {"OtherMarkIsText", CodePage::Utf16Be, CodePage::Utf16Le, std::string("\xFF\xFE\0a", 4),
     std::string("\xFF\xFE\xFE\xFF"
                 "a\0\r\0\n\0",
                 10)},
    {"Utf8MarkSkipped", CodePage::Utf8, CodePage::ShiftJis, "\xEF\xBB\xBFx", "x\r\n"},
    {"Utf16BigEndianMarkSkipped", CodePage::Utf16Be, CodePage::Utf16Le, std::string("\xFE\xFF\0x", 4),
     std::string("\xFF\xFEx\0\r\0\n\0", 8)},
    // U+0000 is a character like any other.
    {"NulKept", CodePage::ShiftJis, CodePage::Utf16Le, std::string("a\0b\r\nc", 6),
     std::string("\xFF\xFE"
                 "a\0\0\0b\0\r\0\n\0c\0\r\0\n\0",
                 18)},
    {"NulKeptInUtf16", CodePage::Utf16Le, CodePage::ShiftJis, std::string("a\0\0\0b\0", 6), std::string("a\0b\r\n", 5)},
    {"LoneBreaks", CodePage::ShiftJis, CodePage::ShiftJis, "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
    {"LfThenCrIsTwoBreaks", CodePage::ShiftJis, CodePage::ShiftJis, "a\n\rb", "a\r\n\r\nb\r\n"},
    {"BreakAtEndAddsNoLine", CodePage::ShiftJis, CodePage::ShiftJis, "a\n", "a\r\n"},
    {"OnlyBreaks", CodePage::ShiftJis, CodePage::ShiftJis, "\r\n\n\r", "\r\n\r\n\r\n"},
    // An odd last byte and a malformed UTF-8 sequence each become U+FFFD; nothing else is lost.
    {"OddUtf16ByteReplaced", CodePage::Utf16Le, CodePage::ShiftJis, std::string("a\0b", 3), "a?\r\n"},
    {"MalformedUtf8Replaced", CodePage::Utf8, CodePage::Utf16Le,
     "a\xFF"
     "b",
     std::string("\xFF\xFE"
                 "a\0\xFD\xFF"
                 "b\0\r\0\n\0",
                 12)},
    {"EmptyToUtf8", CodePage::ShiftJis, CodePage::Utf8, "", "\xEF\xBB\xBF"},
};

class CodeConvertText : public CodeConversionTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CodeConvertText, WritesWhatLoadAndSaveWrite)
{
    const TextCase& c = GetParam();
    WriteFile(dir / "in.txt", c.input);
    ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("out.txt"), c.source, c.target));
    EXPECT_EQ(ReadFile(dir / "out.txt"), c.expected);
    EXPECT_EQ(LoadAndSave(c.input, c.source, c.target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Text, CodeConvertText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- files and failures, in their order -------------------------------------------------------

TEST_F(CodeConversionTest, AbsentInputDoesNothing)
{
    fs::create_directory(dir / "folder");
    for (const std::string& input : {std::string(), Path("missing.txt"), Path("folder")}) {
        EXPECT_FALSE(CodeConvert(input, Path("out.txt"), CodePage::Utf16Le, CodePage::ShiftJis));
        // Absent input wins over every later failure: nothing is made, nothing is thrown.
        EXPECT_FALSE(CodeConvert(input, "", CodePage::Utf16Le, static_cast<CodePage>(437)));
    }
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(CodeConversionTest, UnknownCodePageBeforeOpening)
{
    const std::string unopenable = MakeSocket();
    EXPECT_THROW(CodeConvert(unopenable, Path("out.txt"), static_cast<CodePage>(437), CodePage::ShiftJis),
                 EEncodingError);
    EXPECT_THROW(CodeConvert(unopenable, Path("out.txt"), CodePage::ShiftJis, static_cast<CodePage>(1252)),
                 EEncodingError);
    try {
        CodeConvert(unopenable, Path("out.txt"), CodePage::ShiftJis, static_cast<CodePage>(0));
    } catch (const EEncodingError& e) {
        EXPECT_STREQ(e.what(), "コード ページが無効です");
        EXPECT_NE(e.Detail(), nullptr);
    }
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(CodeConversionTest, OpenFailureBeforeCreating)
{
    const std::string unopenable = MakeSocket();
    try {
        CodeConvert(unopenable, "", CodePage::ShiftJis, CodePage::Utf16Le);
        FAIL() << "no failure";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + unopenable + " は開けません。 No such device or address ");
    }
}

TEST_F(CodeConversionTest, EmptyOutputNameFailsToCreate)
{
    WriteFile(dir / "in.txt", "abc");
    try {
        CodeConvert(Path("in.txt"), "", CodePage::ShiftJis, CodePage::Utf16Le);
        FAIL() << "no failure";
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "ファイル \"\" を作成できません。No such file or directory");
    }
}

TEST_F(CodeConversionTest, CreateFailureTouchesNoFile)
{
    WriteFile(dir / "in.txt", "abc");
    EXPECT_THROW(CodeConvert(Path("in.txt"), Path("no-folder/out.txt"), CodePage::ShiftJis, CodePage::Utf16Le),
                 EFCreateError);
    EXPECT_THROW(CodeConvert(Path("in.txt"), dir.string(), CodePage::ShiftJis, CodePage::Utf16Le), EFCreateError);
    EXPECT_EQ(ReadFile(dir / "in.txt"), "abc");
}

TEST_F(CodeConversionTest, WriteFailure)
{
    WriteFile(dir / "in.txt", "abc");
    try {
        CodeConvert(Path("in.txt"), "/dev/full", CodePage::ShiftJis, CodePage::Utf16Le);
        FAIL() << "no failure";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "ストリームへの書き込みエラー \"/dev/full\"。No space left on device");
    }
}

TEST_F(CodeConversionTest, OutputNamingTheInputReplacesIt)
{
    WriteFile(dir / "same.txt", SampleIn(CodePage::ShiftJis).text);
    ASSERT_TRUE(CodeConvert(Path("same.txt"), Path("same.txt"), CodePage::ShiftJis, CodePage::Jis));
    EXPECT_EQ(ReadFile(dir / "same.txt"), SampleIn(CodePage::Jis).saved);
}

TEST_F(CodeConversionTest, ReplacesLongerOutputWhole)
{
    WriteFile(dir / "in.txt", "a");
    WriteFile(dir / "out.txt", std::string(10000, 'x'));
    ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("out.txt"), CodePage::Jis, CodePage::ShiftJis));
    EXPECT_EQ(ReadFile(dir / "out.txt"), "a\r\n");
}

TEST_F(CodeConversionTest, ProgressRunsByBytesToTheEnd)
{
    std::string input;
    for (int i = 0; i < 4000; ++i)
        input += "line of text\r\n";
    WriteFile(dir / "in.txt", input);
    const int fd = ::open(Path("in.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CodeStreamConverter converter(CodePage::ShiftJis, CodePage::Utf16Le);
    converter.SetChunkSize(1000);
    std::vector<int> seen;
    std::string out;
    converter.Run(
        fd, Path("in.txt"), static_cast<std::int64_t>(input.size()), [&out](std::string_view bytes) { out += bytes; },
        [&seen](std::string_view phase, int percent) {
            EXPECT_EQ(phase, "converting");
            seen.push_back(percent);
            return true;
        });
    ::close(fd);
    ASSERT_GE(seen.size(), 10u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(out, LoadAndSave(input, CodePage::ShiftJis, CodePage::Utf16Le));
}

TEST_F(CodeConversionTest, StopMidwayLeavesTheOldOutputAndNoFile)
{
    std::string input;
    for (int i = 0; i < 200000; ++i)
        input += "line of text\r\n";
    WriteFile(dir / "in.txt", input);
    WriteFile(dir / "out.txt", "the previous output");
    bool asked = false;
    EXPECT_THROW(CodeConvert(Path("in.txt"), Path("out.txt"), CodePage::ShiftJis, CodePage::Utf16Le,
                             [&asked](std::string_view, int percent) {
                                 asked = asked || percent >= 50;
                                 return !asked;
                             }),
                 Cancelled);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadFile(dir / "out.txt"), "the previous output");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The output is written on another thread: its failure must still reach the caller, at once
// and whatever piece it happens on, and nothing may be written after it.
TEST_F(CodeConversionTest, SinkFailureEndsTheRun)
{
    std::string input;
    for (int i = 0; i < 2000; ++i)
        input += "line of text\r\n";
    WriteFile(dir / "in.txt", input);
    for (const Way way : kWays) {
        for (const int failAt : {1, 2, 7}) {
            const int fd = ::open(Path("in.txt").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            CodeStreamConverter converter(CodePage::ShiftJis, CodePage::Utf16Le);
            converter.SetChunkSize(100);
            SetWay(converter, way, 4);
            int calls = 0;
            EXPECT_THROW(converter.Run(fd, Path("in.txt"), -1,
                                       [&calls, failAt](std::string_view) {
                                           if (++calls == failAt)
                                               throw EWriteError("ストリームへの書き込みエラー");
                                       }),
                         EWriteError);
            ::close(fd);
            EXPECT_EQ(calls, failAt) << NameOf(way);
        }
    }
}

// A read that fails, whichever thread reads, ends the run with the read's error, and nothing is
// written.
TEST_F(CodeConversionTest, ReadFailureEndsTheRun)
{
    fs::create_directory(dir / "folder");
    for (const auto& [source, target, light] : {std::tuple {CodePage::ShiftJis, CodePage::Utf8, false},
                                                {CodePage::ShiftJis, CodePage::Utf8, true},
                                                {CodePage::Jis, CodePage::Utf16Le, true}}) {
        const int fd = ::open(Path("folder").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        CodeStreamConverter converter(source, target);
        converter.SetLightOutput(light);
        int calls = 0;
        EXPECT_THROW(converter.Run(fd, Path("folder"), -1, [&calls](std::string_view) { ++calls; }), EFOpenError);
        ::close(fd);
        EXPECT_EQ(calls, 0);
    }
}

// ---- streaming equals one whole load and save --------------------------------------------------

// Random input made of the pieces that matter to each code page: line breaks, NUL, marks,
// multi-byte sequences whole and broken, escapes whole and broken.
std::string RandomInput(CodePage codePage, std::mt19937& random)
{
    std::uniform_int_distribution<int> count(0, 120);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto pick = [&random](std::initializer_list<std::string_view> choices) {
        std::uniform_int_distribution<std::size_t> which(0, choices.size() - 1);
        return std::string(*(choices.begin() + which(random)));
    };
    std::string out;
    if (random() % 3 == 0)
        out += TEncoding::GetEncoding(codePage)->GetPreamble();
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
        switch (codePage) {
        case CodePage::ShiftJis:
            switch (random() % 6) {
            case 0: out += pick({"\r", "\n", "\r\n", "\n\r", std::string_view("\0", 1)}); break;
            case 1: out += pick({"a", "Z", "0", " ", "\t", "~", "\\"}); break;
            case 2: out += pick({"\x82\xA0", "\x88\x9F", "\x87\x40", "\xEE\xEF", "\xFA\x40", "\x81\x5C"}); break;
            case 3: out += pick({"\xB1", "\xDF", "\xA1"}); break;
            case 4: out += pick({"\x81", "\x9F", "\xE0", "\xFC", "\x80", "\xA0", "\xFD", "\xFF"}); break;
            default: out += static_cast<char>(byte(random)); break;
            }
            break;
        case CodePage::Jis:
        case CodePage::JisKanaByEscape:
        case CodePage::JisKanaByShift:
            switch (random() % 7) {
            case 0: out += pick({"\r", "\n", "\r\n", std::string_view("\0", 1)}); break;
            case 1: out += pick({"a", "Z", " ", "!", "~"}); break;
            case 2: out += pick({"\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$(D", "\x0E", "\x0F"}); break;
            case 3: out += pick({"$\"", "F|", "4A", "!!", "-!", "~~"}); break;
            case 4:
                out += pick({"\x1B", "\x1B$", "\x1B(", "\x1B$(",
                             "\x1B"
                             "x"});
                break;
            case 5:
                out += pick({"\x1B$BF|K\\\x1B(B", "\x0E"
                                                  "123\x0F"});
                break;
            default: out += static_cast<char>(byte(random)); break;
            }
            break;
        case CodePage::EucJp:
            switch (random() % 6) {
            case 0: out += pick({"\r", "\n", "\r\n", "\n\r", std::string_view("\0", 1)}); break;
            case 1: out += pick({"a", "Z", "0", " ", "\t", "~", "\\"}); break;
            case 2: out += pick({"\xA4\xA2", "\xB0\xA1", "\xAD\xA1", "\xF9\xA1", "\xA1\xC1", "\xFE\xFE"}); break;
            case 3: out += pick({"\x8E\xB1", "\x8E\xDF", "\x8E\xE0", "\x8F\xB0\xA1"}); break;
            case 4: out += pick({"\xA4", "\x8E", "\xFE", "\x80", "\xA0", "\xFF", "\x81", "\x9F"}); break;
            default: out += static_cast<char>(byte(random)); break;
            }
            break;
        case CodePage::Utf16Le:
        case CodePage::Utf16Be: {
            char16_t unit = 0;
            switch (random() % 6) {
            case 0: unit = static_cast<char16_t>(pick({"\r", "\n", std::string_view("\0", 1)})[0]); break;
            case 1: unit = static_cast<char16_t>(u'a' + random() % 26); break;
            case 2: unit = static_cast<char16_t>(0x3041 + random() % 0x60); break;
            case 3: unit = static_cast<char16_t>(0xD800 + random() % 0x800); break;
            case 4: unit = random() % 2 ? 0xFEFF : 0xFFFE; break;
            default: unit = static_cast<char16_t>(random()); break;
            }
            const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
            out += codePage == CodePage::Utf16Le ? lo : hi;
            out += codePage == CodePage::Utf16Le ? hi : lo;
            break;
        }
        case CodePage::Utf8:
            switch (random() % 6) {
            case 0: out += pick({"\r", "\n", "\r\n", std::string_view("\0", 1)}); break;
            case 1: out += pick({"a", "Z", " "}); break;
            case 2:
                out += pick({"\xC3\xA9", "\xE3\x81\x82", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF"});
                break;
            case 3: out += pick({"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5"}); break;
            case 4: out += pick({"\x80", "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\xFF"}); break;
            default: out += static_cast<char>(byte(random)); break;
            }
            break;
        }
    }
    if (codePage == CodePage::Utf16Le || codePage == CodePage::Utf16Be) {
        if (random() % 4 == 0)
            out += 'x'; // an odd last byte
    }
    return out;
}

const std::vector<CodePage> kCodePages = AllCodePages();

class StreamingEqualsWhole : public ::testing::TestWithParam<std::tuple<CodePage, CodePage>> {};

TEST_P(StreamingEqualsWhole, RandomInputCutAnywhere)
{
    const auto [source, target] = GetParam();
    std::mt19937 random(static_cast<unsigned>(static_cast<int>(source) * 7 + static_cast<int>(target)));
    for (int round = 0; round < 300; ++round) {
        const std::string input = RandomInput(source, random);
        const std::string expected = LoadAndSave(input, source, target);
        ASSERT_EQ(Streamed({input}, source, target), expected) << "whole, round " << round;

        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < input.size(); at += 1 + random() % 7)
            cuts.push_back(at);
        ASSERT_EQ(Streamed(CutAt(input, cuts), source, target), expected) << "pieces, round " << round;

        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < input.size(); ++i)
            bytes.push_back(std::string_view(input).substr(i, 1));
        bytes.push_back({});
        ASSERT_EQ(Streamed(bytes, source, target), expected) << "single bytes, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPairs, StreamingEqualsWhole,
                         ::testing::Combine(::testing::ValuesIn(kCodePages), ::testing::ValuesIn(kCodePages)),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(std::get<0>(info.param))) + "to" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

// The sequences that must survive any cut: a mark, CR LF, a Shift-JIS lead byte, a JIS escape, a
// surrogate pair, a UTF-8 sequence. Every single cut and every pair of cuts.
TEST(StreamingCuts, EveryCutOfTheSequencesThatSpanBytes)
{
    const std::tuple<CodePage, CodePage, std::string> cases[] = {
        {CodePage::Utf16Le, CodePage::ShiftJis,
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0=\xD8\0\xDE\r\0",
                     14)},
        {CodePage::Utf16Be, CodePage::Utf8, std::string("\xFE\xFF\0a\0\r\0\n\xD8=\xDE\0\0\r", 14)},
        {CodePage::Utf8, CodePage::Jis, "\xEF\xBB\xBF\xE6\xBC\xA2\r\n\xF0\x9F\x98\x80\xE3\x81\r"},
        {CodePage::ShiftJis, CodePage::Utf16Le, "\x82\xA0\r\n\x88\x9F\xB1\r\x81"},
        {CodePage::Jis, CodePage::ShiftJis, "\x1B$BF|\x1B(B\r\n\x1B(I1\x1B(J\\\x1B$@4A\r"},
        {CodePage::ShiftJis, CodePage::Jis, "a\x82\xA0\xB1z\r\n\x88\x9F"},
        {CodePage::Utf16Le, CodePage::Jis,
         std::string("\xFF\xFE"
                     "B0a\0\x22o\r\0",
                     10)},
        // Breaks just before, at and after the edges of the blocks that the search for breaks skips.
        {CodePage::ShiftJis, CodePage::Utf16Le,
         std::string(15, 'a') + "\n" + std::string(16, 'b') + "\r" + std::string(17, 'c') + "\r\n" +
             std::string(31, 'd') + "\n\r" + std::string(14, 'e') + "\r"},
    };
    for (const auto& [source, target, input] : cases) {
        const std::string expected = LoadAndSave(input, source, target);
        for (std::size_t i = 0; i <= input.size(); ++i) {
            for (std::size_t j = i; j <= input.size(); ++j) {
                ASSERT_EQ(Streamed(CutAt(input, {i, j}), source, target), expected)
                    << static_cast<int>(source) << "->" << static_cast<int>(target) << " cut at " << i << ", " << j;
            }
        }
    }
}

// Lines ended by CR LF at every offset within the blocks that are passed over whole, alone and
// with one lone CR or LF put at each position in turn.
TEST(StreamingLineBreaks, LoneBreakAmongPairsAtAnyOffset)
{
    std::string pairs;
    for (int length = 0; length < 20; ++length)
        pairs += std::string(static_cast<std::size_t>(length), 'a') + "\r\n";
    ASSERT_EQ(Streamed({pairs}, CodePage::ShiftJis, CodePage::Utf16Le),
              LoadAndSave(pairs, CodePage::ShiftJis, CodePage::Utf16Le));
    for (const char* lone : {"\r", "\n"}) {
        for (std::size_t at = 0; at <= pairs.size(); ++at) {
            std::string input = pairs;
            input.insert(at, lone);
            ASSERT_EQ(Streamed({input}, CodePage::ShiftJis, CodePage::Utf16Le),
                      LoadAndSave(input, CodePage::ShiftJis, CodePage::Utf16Le))
                << "lone break at " << at;
        }
    }
}

// The same through files and descriptors: tiny reads, and a text bigger than one real read.
TEST_F(CodeConversionTest, FileStreamingEqualsLoadAndSave)
{
    std::mt19937 random(42);
    for (const CodePage source : kCodePages) {
        for (const CodePage target : kCodePages) {
            const std::string input = RandomInput(source, random) + RandomInput(source, random);
            WriteFile(dir / "in.txt", input);
            for (const std::size_t chunk : {1, 2, 3, 5, 64}) {
                for (const Way way : kWays) {
                    ASSERT_EQ(RunOver("in.txt", source, target, chunk, way), LoadAndSave(input, source, target))
                        << static_cast<int>(source) << "->" << static_cast<int>(target) << " chunk " << chunk << " "
                        << NameOf(way);
                }
            }
            // The reference path through files.
            TStringList list;
            list.LoadFromFile(Path("in.txt"), *TEncoding::GetEncoding(source));
            list.SaveToFile(Path("reference.txt"), *TEncoding::GetEncoding(target));
            ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("out.txt"), source, target));
            ASSERT_EQ(ReadFile(dir / "out.txt"), ReadFile(dir / "reference.txt"))
                << static_cast<int>(source) << "->" << static_cast<int>(target);
        }
    }
}

// A run with a light output converts blocks of whole lines side by side, each from its own start: a block
// may end only after a line feed that is a character of its own, where nothing is held. The texts
// here have bytes 0A that are not: a Shift-JIS trail byte (its line is still open at the end), half
// of a UTF-16 unit, a byte in JIS's double-byte mode; each is read in blocks of every size.
TEST_F(CodeConversionTest, BlocksEndOnlyWhereTheTextStartsAfresh)
{
    const std::tuple<CodePage, CodePage, std::string> cases[] = {
        {CodePage::ShiftJis, CodePage::Utf16Le, "ab\x88\n\x88\x9F\r\nc\r\n\x88\n"},
        {CodePage::ShiftJis, CodePage::Utf16Be, "ab\r\n\x88\n"},
        // Into an encoding with a state of its own: the escapes must come out as from one encoder.
        {CodePage::ShiftJis, CodePage::Jis, "ab\x88\n\x88\x9F\r\n\xB1\n\x88\x9F\n"},
        {CodePage::Utf16Le, CodePage::Utf16Be,
         std::string("0\n\0"
                     "0\n\0"
                     "a\0\r\0\n\0"
                     "0\n",
                     14)},
        {CodePage::Utf16Be, CodePage::Utf16Le,
         std::string("0\0\n0"
                     "\0a\0\n"
                     "0\0\n0",
                     12)},
        {CodePage::Utf8, CodePage::Utf16Le, "a\xE3\x81\n\xE3\x81\x82\n\xF0\x9F\r\n"},
        {CodePage::Jis, CodePage::Utf16Le, "\x1B$B0!\n0!\x1B(Ba\r\nb"},
        {CodePage::Jis, CodePage::Utf8, "\x1B$B0!\n0!\x1B(Ba\r\nb\n"},
        // Line feeds in katakana by SO or by escape, after a pair cut short by ESC, after an
        // unknown escape, and in an escape cut by the line feed.
        {CodePage::Jis, CodePage::Utf16Le,
         "a\n\x0E"
         "1\n2\x0F\n\x1B(B3\n\x1B(I4\n5\x1B(J\n6"},
        {CodePage::Jis, CodePage::Utf16Be, "\x1B$B0\x1B(B\n0\n\x1B$B0!\x1B$(Q\n0!\x1B(\nB0!\n\x1B(Ha\n"},
        // Line feeds after SO and after its SI, in ASCII and in double-byte mode.
        {CodePage::JisKanaByShift, CodePage::Utf16Le,
         "a\x0E"
         "1\x0F\n2\n\x0E"
         "3\n4\x0F\n\x1B$B0!\x0E"
         "5\x0F\n0!\x1B(B\n"},
        // EUC-JP: a lead byte before a line feed leaves it a line feed.
        {CodePage::EucJp, CodePage::Utf16Le, "a\xA4\n\xA4\xA2\r\n\xA4\r\nb\n\x8E\n\xA4"},
        // Into the encodings that shift into half-width katakana: each block starts afresh.
        {CodePage::Utf8, CodePage::JisKanaByShift, "\xEF\xBD\xB1\n\xE6\xBC\xA2\xEF\xBD\xB1\r\nb\xEF\xBD\xB1\n"},
        {CodePage::Utf8, CodePage::JisKanaByEscape, "\xEF\xBD\xB1\n\xE6\xBC\xA2\xEF\xBD\xB1\r\nb\xEF\xBD\xB1\n"},
    };
    for (const auto& [source, target, input] : cases) {
        WriteFile(dir / "in.txt", input);
        const std::string expected = LoadAndSave(input, source, target);
        for (std::size_t chunk = 1; chunk <= input.size(); ++chunk) {
            ASSERT_EQ(RunOver("in.txt", source, target, chunk, Way::LightBlocks), expected)
                << static_cast<int>(source) << "->" << static_cast<int>(target) << " chunk " << chunk;
        }
    }
}

// Blocks are read from a file at their places, side by side, and from a pipe one after the other,
// after a head already read (as a guess of the code page takes it), longer than a block or not;
// with fewer threads than blocks, and more; into a light output and beside a thread that writes.
TEST_F(CodeConversionTest, BlocksFromAFileAPipeAndAfterAHead)
{
    std::mt19937 random(11);
    for (const auto& [source, target] : {std::pair {CodePage::ShiftJis, CodePage::Utf16Le},
                                         {CodePage::Jis, CodePage::Utf8},
                                         {CodePage::Utf16Le, CodePage::ShiftJis},
                                         {CodePage::Utf8, CodePage::Jis}}) {
        std::string input;
        while (input.size() < 3000)
            input += RandomInput(source, random);
        const std::string expected = LoadAndSave(input, source, target);
        WriteFile(dir / "in.txt", input);
        for (const std::size_t chunk : {16, 100, 5000}) {
            for (const auto& [way, workers] :
                 {std::pair {Way::LightBlocks, 2}, {Way::LightBlocks, 7}, {Way::WrittenBlocks, 3}}) {
                const std::string where = std::to_string(static_cast<int>(source)) + "->" +
                                          std::to_string(static_cast<int>(target)) + " chunk " + std::to_string(chunk) +
                                          " " + NameOf(way) + " " + std::to_string(workers);
                ASSERT_EQ(RunOver("in.txt", source, target, chunk, way, workers), expected) << where;

                for (const std::size_t headSize : {std::size_t {5}, 3 * chunk}) {
                    const int fd = ::open(Path("in.txt").c_str(), O_RDONLY);
                    ASSERT_GE(fd, 0);
                    std::string head(std::min(headSize, input.size()), '\0');
                    ASSERT_EQ(::read(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
                    EXPECT_EQ(RunOn(fd, "in.txt", source, target, chunk, way, workers, head), expected)
                        << where << " head " << headSize;
                    ::close(fd);
                }

                int ends[2];
                ASSERT_EQ(::pipe(ends), 0);
                std::thread writer([&] {
                    for (std::size_t at = 0; at < input.size(); at += 777)
                        EXPECT_GT(::write(ends[1], input.data() + at, std::min<std::size_t>(777, input.size() - at)),
                                  0);
                    ::close(ends[1]);
                });
                EXPECT_EQ(RunOn(ends[0], "pipe", source, target, chunk, way, workers), expected) << where << " pipe";
                writer.join();
                ::close(ends[0]);
            }
        }
    }
}

// Blocks that need nothing but the tables go straight from bytes to bytes between Shift-JIS and
// JIS until one needs the codecs, which take that one and the rest; UTF-16LE blocks whose line
// ends need no mending are encoded from the bytes read, the others decoded and mended first. Every
// size of block, so that each kind of line falls at a block's start, inside one and at its end.
TEST_F(CodeConversionTest, StraightBlocksThenTheCodecs)
{
    const std::tuple<CodePage, CodePage, std::string> cases[] = {
        {CodePage::ShiftJis, CodePage::Jis, "ab\r\n\x88\x9F\r\n\xB1\r\n\x88\x9F\r\nz\r\n"},
        {CodePage::Jis, CodePage::ShiftJis, "ab\r\n\x1B$B0!\x1B(B\r\n\x1B(I1\x1B(B\r\n\x1B$B0!\x1B(B\r\nz\r\n"},
        {CodePage::ShiftJis, CodePage::Utf8, "ab\r\n\x88\x9F\x81\x98\r\n\x81\n\x88\x9F\r\nz\r\n"},
        {CodePage::Jis, CodePage::Utf8, "\x1B$B0!\x1B(B\r\n\x1B$B0!\r\n\x1B(B\r\nz"},
        {CodePage::Utf16Le, CodePage::ShiftJis, "\xFF\xFE" + Utf16Le(u"ab\r\n\u6F22\r\n\u301C\r\n\u6F22\r\nz\r\n")},
        {CodePage::Utf16Le, CodePage::ShiftJis, Utf16Le(u"ab\r\n\u6F22\r\n\uFEFF\r\n\u6F22\r\nz")},
        {CodePage::Utf16Le, CodePage::Jis, "\xFF\xFE" + Utf16Le(u"ab\r\n\u6F22\n\uFF71\r\n\u6F22\r\n\u6F22")},
        {CodePage::Utf16Le, CodePage::Utf16Be, "\xFF\xFE" + Utf16Le(u"ab\r\n\xD800\r\nc\rd\r\n")},
        {CodePage::Utf16Le, CodePage::Utf16Le, Utf16Le(u"\uFEFFab\r\n\r\nc\n\r\n") + "x"},
    };
    for (const auto& [source, target, input] : cases) {
        WriteFile(dir / "in.txt", input);
        const std::string expected = LoadAndSave(input, source, target);
        for (std::size_t chunk = 1; chunk <= input.size(); ++chunk) {
            ASSERT_EQ(RunOver("in.txt", source, target, chunk, Way::LightBlocks), expected)
                << static_cast<int>(source) << "->" << static_cast<int>(target) << " chunk " << chunk;
        }
    }
}

TEST_F(CodeConversionTest, TextLongerThanOneRead)
{
    // Lines of varied length, so that reads end inside characters, escapes and CR LF.
    std::string text;
    std::mt19937 random(7);
    while (text.size() < 3 * kCodeChunkSize + 12345) {
        text += std::string(random() % 50, 'a');
        text += "\x82\xA0\x88\x9F";
        text += (random() % 2) ? "\r\n" : "\n";
    }
    WriteFile(dir / "in.txt", text);
    for (const CodePage target : {CodePage::Jis, CodePage::Utf16Le}) {
        ASSERT_TRUE(CodeConvert(Path("in.txt"), Path("out.txt"), CodePage::ShiftJis, target));
        EXPECT_TRUE(ReadFile(dir / "out.txt") == LoadAndSave(text, CodePage::ShiftJis, target))
            << static_cast<int>(target);
    }
}

// An input of at most one block from a regular file converts on the calling thread alone, head
// included; one byte more and the halves or the blocks take it. The bytes are the same either way.
TEST_F(CodeConversionTest, AFileOfOneBlockConvertsOnTheCallingThread)
{
    const auto threads = [] {
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
    };
    constexpr std::size_t kBlock = 64;
    const std::string line = "\x82\xA0"
                             "a\r\n"; // 5 bytes
    struct Case {
        std::size_t fileBytes;
        std::string head;
        bool alone;
    };
    const Case cases[] = {{kBlock, "", true}, {kBlock - 5, line, true}, {kBlock + 1, "", false}, {kBlock, line, false}};
    for (const Case& c : cases) {
        std::string text;
        while (text.size() + line.size() <= c.fileBytes)
            text += line;
        text.append(c.fileBytes - text.size(), 'b');
        WriteFile(dir / "in.txt", text);
        for (const bool light : {false, true}) {
            const auto before = threads();
            std::ptrdiff_t most = 0;
            CodeStreamConverter converter(CodePage::ShiftJis, CodePage::Utf8);
            converter.SetChunkSize(kBlock);
            converter.SetLightOutput(light);
            std::string out;
            const int fd = ::open(Path("in.txt").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            converter.Run(
                fd, Path("in.txt"), -1,
                [&](std::string_view bytes) {
                    out += bytes;
                    most = std::max(most, threads());
                },
                {}, c.head);
            ::close(fd);
            EXPECT_EQ(most == before, c.alone) << c.fileBytes << " + " << c.head.size() << (light ? " light" : "");
            EXPECT_EQ(out, LoadAndSave(c.head + text, CodePage::ShiftJis, CodePage::Utf8));
        }
    }
}

} // namespace
