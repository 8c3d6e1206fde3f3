// Whether an input can be what a conversion is about to read it as: a mark of another encoding,
// the shape of UTF-16 or its absence, another byte code page, or mostly malformed text.

#include "engine/codec/SourceCheck.h"

#include "engine/codec/Codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace karvo {
namespace {

// A few lines of Japanese with CR LF, in `codePage` (no mark), longer than UTF-16 needs to be told.
std::string Text(CodePage codePage)
{
    std::u16string text;
    for (int i = 0; i < 4; ++i)
        text += u"あいうえお、漢字とカナ。ABC 123\r\n";
    return EncodeAll(codePage, text);
}

std::string Ascii()
{
    return "plain ASCII text that every byte code page reads alike\r\nand a second line of it\r\n";
}

struct Case {
    const char* label;
    std::string bytes;
    std::optional<CodePage> source; // nothing: as a load that names no encoding reads
    bool agrees;
    CodePage looksLike;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.label;
}

constexpr CodePage kNone {};
const std::string kMarkLe = "\xFF\xFE";
const std::string kMark8 = "\xEF\xBB\xBF";

const Case kCases[] = {
    // The pair of the report: Shift-JIS chosen as UTF-16.
    {"Shift-JIS as UTF-16LE", Text(CodePage::ShiftJis), CodePage::Utf16Le, false, CodePage::ShiftJis},
    {"Shift-JIS as Shift-JIS", Text(CodePage::ShiftJis), CodePage::ShiftJis, true, kNone},
    {"Shift-JIS as JIS", Text(CodePage::ShiftJis), CodePage::Jis, false, CodePage::ShiftJis},
    {"UTF-16LE without a mark as UTF-16LE", Text(CodePage::Utf16Le), CodePage::Utf16Le, true, kNone},
    {"UTF-16LE without a mark as Shift-JIS", Text(CodePage::Utf16Le), CodePage::ShiftJis, false, CodePage::Utf16Le},
    {"UTF-16LE without a mark as JIS", Text(CodePage::Utf16Le), CodePage::Jis, false, CodePage::Utf16Le},
    {"UTF-16BE without a mark as UTF-16LE", Text(CodePage::Utf16Be), CodePage::Utf16Le, false, CodePage::Utf16Be},
    {"UTF-16LE with its mark as UTF-16LE", kMarkLe + Text(CodePage::Utf16Le), CodePage::Utf16Le, true, kNone},
    {"UTF-16LE with its mark as Shift-JIS", kMarkLe + Text(CodePage::Utf16Le), CodePage::ShiftJis, false,
     CodePage::Utf16Le},
    {"a UTF-8 mark as Shift-JIS", kMark8 + Text(CodePage::ShiftJis), CodePage::ShiftJis, false, CodePage::Utf8},
    {"UTF-8 as Shift-JIS", Text(CodePage::Utf8), CodePage::ShiftJis, false, CodePage::Utf8},
    {"UTF-8 as UTF-16LE", Text(CodePage::Utf8), CodePage::Utf16Le, false, CodePage::Utf8},
    {"JIS as Shift-JIS", Text(CodePage::Jis), CodePage::ShiftJis, false, CodePage::Jis},
    {"JIS as JIS", Text(CodePage::Jis), CodePage::Jis, true, kNone},
    {"JIS as UTF-16LE", Text(CodePage::Jis), CodePage::Utf16Le, false, CodePage::Jis},
    {"ASCII as Shift-JIS", Ascii(), CodePage::ShiftJis, true, kNone},
    {"ASCII as JIS", Ascii(), CodePage::Jis, true, kNone},
    {"ASCII as UTF-16LE", Ascii(), CodePage::Utf16Le, false, CodePage::Utf8},
    {"a few kana in UTF-16LE, too short to tell", EncodeAll(CodePage::Utf16Le, u"あいう"), CodePage::Utf16Le, true,
     kNone},
    {"an empty file as UTF-16LE", "", CodePage::Utf16Le, true, kNone},
    {"mostly malformed Shift-JIS", "abcdefghijklmnopqrstuvwxyz\x81\n\x81\n\x81\n\x81\n", CodePage::ShiftJis, false,
     kNone},
    {"Shift-JIS with one stray byte in many",
     Text(CodePage::ShiftJis) + "\x81\n" + Text(CodePage::ShiftJis) + Text(CodePage::ShiftJis), CodePage::ShiftJis,
     true, kNone},
    // A dictionary: read by its mark, else as Shift-JIS.
    {"dictionary in UTF-8 without a mark", Text(CodePage::Utf8), std::nullopt, false, CodePage::Utf8},
    {"dictionary in UTF-8 with its mark", kMark8 + Text(CodePage::Utf8), std::nullopt, true, kNone},
    {"dictionary in UTF-16LE with its mark", kMarkLe + Text(CodePage::Utf16Le), std::nullopt, true, kNone},
    {"dictionary in UTF-16LE without a mark", Text(CodePage::Utf16Le), std::nullopt, false, CodePage::Utf16Le},
    {"dictionary in Shift-JIS", Text(CodePage::ShiftJis), std::nullopt, true, kNone},
};

class SourceChecks : public ::testing::TestWithParam<Case> {};

TEST_P(SourceChecks, SayWhatTheInputLooksLike)
{
    const Case& c = GetParam();
    const SourceCheck check = CheckSource(c.bytes, true, c.source);
    EXPECT_EQ(check.agrees, c.agrees);
    EXPECT_EQ(static_cast<int>(check.looksLike), static_cast<int>(c.looksLike));
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceChecks, ::testing::ValuesIn(kCases));

// The first bytes of a longer input may end inside a character: that says nothing against it.
TEST(SourceCheck, ASampleCutInsideACharacterStillAgrees)
{
    const std::string utf8 = Text(CodePage::Utf8);
    EXPECT_TRUE(CheckSource(utf8.substr(0, utf8.size() - 2), false, CodePage::Utf8).agrees);
    const std::string sjis = Text(CodePage::ShiftJis);
    EXPECT_TRUE(CheckSource(sjis.substr(0, sjis.size() - 3), false, CodePage::ShiftJis).agrees);
}

} // namespace
} // namespace karvo
