// Guessing the code page of a file from its bytes.

#include "engine/codec/CodePages.h"
#include "engine/codec/DetectCodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace karvo;

namespace {

TEST(DetectCodePage, MarkThenEscapesThenUtf8ElseShiftJis)
{
    struct Case {
        std::string bytes;
        bool complete;
        CodePage codePage;
    };
    const Case cases[] = {
        {"", true, CodePage::Utf8},
        {"plain ASCII\r\n", true, CodePage::Utf8},
        {"\xEF\xBB\xBF", true, CodePage::Utf8},
        {"\xEF\xBB\xBF\x82\xA0", true, CodePage::Utf8}, // the mark wins over what follows
        {"\xFF\xFE"
         "a\0",
         true, CodePage::Utf16Le},
        {"\xFE\xFF\0a", true, CodePage::Utf16Be},
        {"\xFF", true, CodePage::ShiftJis},
        {"\x1B$B$\"$j$,$H$&\x1B(B\r\n", true, CodePage::Jis},
        {"abc\x1B$@0!", true, CodePage::Jis},
        {"\x1B(J\\100", true, CodePage::Jis},
        {"\x1B(Iｱ", true, CodePage::Jis}, // escapes win over UTF-8
        {"\x1B$(D", true, CodePage::Jis},
        {"\x1B(B only a return to ASCII", true, CodePage::Utf8},
        {"\x1B[0m", true, CodePage::Utf8},
        {"\xE3\x81\x82\xE3\x82\x8A", true, CodePage::Utf8},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, CodePage::Utf8},
        {"\x82\xA0\x82\xE8\x82\xAA\x82\xC6", true, CodePage::ShiftJis},
        {"\xE3\x81", true, CodePage::ShiftJis},         // cut off in a whole file: not UTF-8
        {"\xE3\x81", false, CodePage::Utf8},            // cut off by the end of what was read
        {"\xED\xA0\x80", true, CodePage::ShiftJis},     // a surrogate
        {"\xC0\xAF", true, CodePage::ShiftJis},         // overlong
        {"\xF4\x90\x80\x80", true, CodePage::ShiftJis}, // above U+10FFFF
        {"\xB1\xB2\xB3", true, CodePage::ShiftJis},     // half-width katakana
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectCodePage(c.bytes, c.complete), c.codePage) << testing::PrintToString(c.bytes);
}

TEST(DetectCodePage, Names)
{
    EXPECT_EQ(CodePageName(CodePage::ShiftJis), "Shift-JIS");
    EXPECT_EQ(CodePageName(CodePage::Jis), "JIS");
    EXPECT_EQ(CodePageName(CodePage::Utf8), "UTF-8");
    EXPECT_EQ(CodePageName(CodePage::Utf16Le), "UTF-16LE");
    EXPECT_EQ(CodePageName(CodePage::Utf16Be), "UTF-16BE");
    EXPECT_EQ(CodePageName(static_cast<CodePage>(437)), "");
}

} // namespace
