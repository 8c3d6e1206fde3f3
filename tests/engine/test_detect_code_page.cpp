// Guessing the code page of a file from its bytes; telling EUC-JP from Shift-JIS, and saying so
// when the bytes cannot tell.

#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/codec/DetectCodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Japanese as people write it: prose, a dictionary of readings (the lines of an SKK dictionary),
// a mail with ASCII around a few Japanese lines, one with half-width katakana.
const std::u16string kTexts[] = {
    u"日本語の文章は、ひらがなとカタカナと漢字でできています。辞書の見出し語には読み方を付けます。\r\n"
    u"明日は東京駅で友達と会う予定ですが、雨が降ったら電車で行きましょう。\r\n",
    u"あいさつ /挨拶/\nあいて /相手/\nかんじ /漢字/感じ/幹事/\nへんかん /変換/返還/\nじしょ /辞書/地所/\n",
    u"Subject: meeting\r\nHello,\r\n\r\n来週の会議は木曜日の午後三時からです。\r\nRegards\r\n",
    u"ﾃﾞｰﾀ ﾉ ﾍﾝｶﾝ ｦ ｵｺﾅｲﾏｽ｡ ｶﾀｶﾅ ﾊ ﾊﾝｶｸ ﾃﾞｽ｡\r\nｺﾝﾋﾟｭｰﾀ ﾉ ｾｯﾃｲ\r\n",
};

struct Expected {
    CodePage codePage;
    bool certain;
};

void ExpectGuess(std::string_view bytes, Expected expected, bool complete = true)
{
    const CodePageGuess guess = GuessCodePage(bytes, complete);
    EXPECT_EQ(guess.codePage, expected.codePage) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(guess.certain, expected.certain) << testing::PrintToString(std::string(bytes));
    if (!guess.certain) {
        EXPECT_EQ(guess.rival, CodePage::EucJp);
    }
    EXPECT_EQ(DetectCodePage(bytes, complete), guess.codePage);
}

// Each text in both code pages, whole, and every beginning of it: a guess is either right or
// uncertain, never sure and wrong, and sure from a few characters on.
TEST(DetectEucJpOrShiftJis, RealTextBothWays)
{
    for (const std::u16string& text : kTexts) {
        for (const CodePage codePage : {CodePage::EucJp, CodePage::ShiftJis}) {
            const std::string bytes = EncodeAll(codePage, text);
            ExpectGuess(bytes, {codePage, true});
            std::size_t sureFrom = text.size() + 1;
            for (std::size_t n = text.size(); n > 0; --n) {
                const std::string start = EncodeAll(codePage, text.substr(0, n));
                for (const bool complete : {true, false}) {
                    // A sample cut anywhere, inside a character too, by the end of what was read.
                    const std::string_view sample =
                        complete ? std::string_view(start) : std::string_view(start).substr(0, start.size() - 1);
                    const CodePageGuess guess = GuessCodePage(sample, complete);
                    if (guess.codePage == CodePage::Utf8 || !guess.certain)
                        continue;
                    EXPECT_EQ(guess.codePage, codePage) << testing::PrintToString(std::string(sample));
                    sureFrom = complete ? n : sureFrom;
                }
            }
            // Sure within a few Japanese characters; text written in half-width katakana takes
            // longer, EUC-JP's 8E xx reading in Shift-JIS as kanji.
            const std::size_t ascii = static_cast<std::size_t>(
                std::find_if(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; }) - text.begin());
            EXPECT_LE(sureFrom, &text == &kTexts[3] ? text.size() : ascii + 12) << testing::PrintToString(bytes);
        }
    }
}

// The characters of the platform's tables, each table as a text in both code pages: every pair
// of 51932 and of 932, in their order.
TEST(DetectEucJpOrShiftJis, TheReferenceTablesCharacters)
{
    for (const char* table : {"cp51932-decode.tsv", "cp932-decode.tsv"}) {
        std::ifstream in(std::string(KARVO_TEST_DATA_DIR) + "/" + table);
        ASSERT_TRUE(in) << table;
        std::u16string text;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string bytes, unit;
            if (line.starts_with("#") || !(fields >> bytes >> unit) || bytes.size() != 4)
                continue;
            text += static_cast<char16_t>(std::stoi(unit, nullptr, 16));
            if (text.size() % 40 == 0)
                text += u"\r\n";
        }
        SCOPED_TRACE(table);
        ExpectGuess(EncodeAll(CodePage::EucJp, text), {CodePage::EucJp, true});
        ExpectGuess(EncodeAll(CodePage::ShiftJis, text), {CodePage::ShiftJis, true});
    }
}

// A few characters decide nothing, unless one reading is malformed: the guess is then 932,
// uncertain, with 51932 as the other reading.
TEST(DetectEucJpOrShiftJis, ShortSamples)
{
    struct Case {
        std::string bytes;
        Expected expected;
        bool differ; // when uncertain
    };
    const Case cases[] = {
        {"\xA4\xA2", {CodePage::ShiftJis, false}, true},                 // あ in EUC-JP, ､｢ in Shift-JIS
        {"\xA4\xA2\xA4\xA4", {CodePage::ShiftJis, false}, true},         // あい
        {"\xA4\xA2\xA4\xA4\xA4\xA6", {CodePage::EucJp, true}, false},    // あいう
        {"\xB4\xC1\xBB\xFA", {CodePage::EucJp, true}, false},            // 漢字 in EUC-JP, ｴﾁｻ and a lead byte
        {"\xB4\xC1\xBB\xFA\xA4\xC8", {CodePage::ShiftJis, false}, true}, // 漢字と: ｴﾁｻ, a pair, ､ﾈ
        {"\xB1", {CodePage::ShiftJis, true}, false},                     // ｱ: a lead byte alone in EUC-JP
        {"\xB1\xB2\xB3", {CodePage::ShiftJis, true}, false},             // ｱｲｳ
        {"\x82\xA0", {CodePage::ShiftJis, true}, false},                 // あ in Shift-JIS
        {"\x8E\xB1\x8E\xB2", {CodePage::ShiftJis, false}, true},         // ｱｲ in EUC-JP, two kanji in Shift-JIS
        {"\x80\xA0\xFF", {CodePage::ShiftJis, false}, false},            // read alike: U+0080 U+F8F0 U+F8F3
        {"\xA4\xA2\xA4", {CodePage::ShiftJis, false}, true},             // a lead byte at the end
    };
    for (const Case& c : cases) {
        ExpectGuess(c.bytes, c.expected);
        EXPECT_EQ(GuessCodePage(c.bytes).readingsDiffer, c.differ) << testing::PrintToString(c.bytes);
    }
    // The same lead byte at the end of a sample, not of the file, counts against neither.
    ExpectGuess("\xA4\xA2\xA4\xA4\xA4\xA6\xA4", {CodePage::EucJp, true}, false);
    ExpectGuess("\xA4\xA2\xA4\xA4\xA4\xA6\xA4", {CodePage::ShiftJis, false}, true);
}

// Bytes that both read without a fault: the reading whose characters real Japanese is made of
// wins, and Shift-JIS half-width katakana in pairs, which read in EUC-JP as kanji alone, stay in
// doubt.
TEST(DetectEucJpOrShiftJis, TextsBothReadWithoutAFault)
{
    const auto readsClean = [](CodePage codePage, const std::string& bytes) {
        const std::u16string text = DecodeAll(codePage, bytes);
        return text.find(u'\u30FB') == std::u16string::npos;
    };
    // Kana in EUC-JP: half-width katakana and a kanji in Shift-JIS.
    const std::string kana = EncodeAll(CodePage::EucJp, u"ひらがなとカタカナのことば");
    ASSERT_TRUE(readsClean(CodePage::ShiftJis, kana));
    ExpectGuess(kana, {CodePage::EucJp, true});
    // Half-width katakana in pairs in Shift-JIS: kanji alone in EUC-JP.
    std::u16string halfWidth;
    for (int i = 0; i < 20; ++i)
        halfWidth += u"ｱｲｳｴｵｶｷｸｹｺ";
    const std::string pairs = EncodeAll(CodePage::ShiftJis, halfWidth);
    ASSERT_TRUE(readsClean(CodePage::EucJp, pairs));
    ExpectGuess(pairs, {CodePage::ShiftJis, false});
    // Half-width katakana in EUC-JP (8E xx): in Shift-JIS kanji alone, and each after the same
    // lead byte, as no real text is.
    const std::string prefixed = EncodeAll(CodePage::EucJp, halfWidth);
    ASSERT_TRUE(readsClean(CodePage::ShiftJis, prefixed));
    ExpectGuess(prefixed, {CodePage::EucJp, true});
    ExpectGuess(prefixed.substr(0, 8), {CodePage::ShiftJis, false});
}

// A few stray bytes in a long text do not outweigh it; random bytes are Shift-JIS, as before.
TEST(DetectEucJpOrShiftJis, StrayBytesAndNoise)
{
    std::string euc = EncodeAll(CodePage::EucJp, kTexts[0]);
    euc += "\x85";
    euc += EncodeAll(CodePage::EucJp, kTexts[1]);
    euc += "\xA4\r\n\x8F";
    euc += EncodeAll(CodePage::EucJp, kTexts[0]);
    ExpectGuess(euc, {CodePage::EucJp, true});
    std::string sjis = EncodeAll(CodePage::ShiftJis, kTexts[0]);
    sjis += "\xFD";
    sjis += EncodeAll(CodePage::ShiftJis, kTexts[1]);
    ExpectGuess(sjis, {CodePage::ShiftJis, true});
    std::string noise;
    std::uint32_t x = 2024;
    for (int i = 0; i < 4000; ++i) {
        x = x * 1664525 + 1013904223;
        noise += static_cast<char>(x >> 24);
    }
    ExpectGuess(noise, {CodePage::ShiftJis, true});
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
