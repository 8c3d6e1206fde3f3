// Guessing the code page of a file from its bytes.

#include "engine/DetectCodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace karvo;

namespace {

TEST(DetectCodePage, MarkThenEscapesThenUtf8ElseShiftJis)
{
    struct Case {
        std::string bytes;
        bool complete;
        int codePage;
    };
    const Case cases[] = {
        {"", true, 65001},
        {"plain ASCII\r\n", true, 65001},
        {"\xEF\xBB\xBF", true, 65001},
        {"\xEF\xBB\xBF\x82\xA0", true, 65001}, // the mark wins over what follows
        {"\xFF\xFE"
         "a\0",
         true, 1200},
        {"\xFE\xFF\0a", true, 1201},
        {"\xFF", true, 932},
        {"\x1B$B$\"$j$,$H$&\x1B(B\r\n", true, 50220},
        {"abc\x1B$@0!", true, 50220},
        {"\x1B(J\\100", true, 50220},
        {"\x1B(Iｱ", true, 50220}, // escapes win over UTF-8
        {"\x1B$(D", true, 50220},
        {"\x1B(B only a return to ASCII", true, 65001},
        {"\x1B[0m", true, 65001},
        {"\xE3\x81\x82\xE3\x82\x8A", true, 65001},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, 65001},
        {"\x82\xA0\x82\xE8\x82\xAA\x82\xC6", true, 932},
        {"\xE3\x81", true, 932},         // cut off in a whole file: not UTF-8
        {"\xE3\x81", false, 65001},      // cut off by the end of what was read
        {"\xED\xA0\x80", true, 932},     // a surrogate
        {"\xC0\xAF", true, 932},         // overlong
        {"\xF4\x90\x80\x80", true, 932}, // above U+10FFFF
        {"\xB1\xB2\xB3", true, 932},     // half-width katakana
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectCodePage(c.bytes, c.complete), c.codePage) << testing::PrintToString(c.bytes);
}

TEST(DetectCodePage, Names)
{
    EXPECT_EQ(CodePageName(932), "Shift-JIS");
    EXPECT_EQ(CodePageName(50220), "JIS");
    EXPECT_EQ(CodePageName(65001), "UTF-8");
    EXPECT_EQ(CodePageName(1200), "UTF-16LE");
    EXPECT_EQ(CodePageName(1201), "UTF-16BE");
    EXPECT_EQ(CodePageName(437), "");
}

} // namespace
