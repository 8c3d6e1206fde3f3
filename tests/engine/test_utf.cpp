// UTF-8 (WHATWG reading, U+FFFD per maximal subpart) and UTF-16 in both byte orders.

#include "engine/codec/Codec.h"
#include "engine/codec/Utf.h"
#include "tests/reference/ReferenceCodecs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace karvo {
namespace {

// One row of the decode table: the bytes go in, the text must come out, and the name is printed
// when the row fails. The bytes are an owning string built with an explicit length where a row
// holds a NUL.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

// Runs of one to four U+FFFD, so that a row shows how many malformed subparts its bytes split
// into. Each is built from those above it, so their order matters.
const std::u16string k1 = u"\uFFFD";
const std::u16string k2 = k1 + k1;
const std::u16string k3 = k2 + k1;
const std::u16string k4 = k2 + k2;

// Every row is held against the codec and against the reference, so a mistake shared by those two
// still shows against the text written here.
TEST(Utf8Decode, MalformedSequencesBecomeOneReplacementPerMaximalSubpart)
{
    // Some literals are split because a hex escape swallows every hex digit after it: "\x81a"
    // would be one escape, not the byte 81 and an "a". The counts follow from the second byte's
    // range: after E0 it must be A0 to BF, so E0 80 80 breaks at once and gives three
    // replacements, while F0 9F 98 is a good start of one character and gives one.
    const DecodeCase cases[] = {
        {"empty", "", u""},
        {"ASCII and U+0000", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two, three and four bytes", "\xC2\xA9\xE3\x81\x82\xF0\x9F\x98\x80", u"©あ😀"},
        {"the byte-order mark is text here",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa"},
        {"lone continuation bytes", "\x80\xBF", k2},
        {"C0 and C1 never lead", "\xC0\x80\xC1\xBF", k4},
        {"F5 to FF never lead", "\xF5\xF8\xFE\xFF", k4},
        {"overlong three bytes", "\xE0\x80\x80", k3},
        {"overlong four bytes", "\xF0\x80\x80\x80", k4},
        {"surrogate encoded", "\xED\xA0\x80", k3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", k4},
        {"truncated three bytes before ASCII",
         "\xE3\x81"
         "a",
         k1 + u"a"},
        {"truncated four bytes before ASCII",
         "\xF0\x9F\x98"
         "a",
         k1 + u"a"},
        {"truncated at the end", "a\xF0\x9F\x98", u"a" + k1},
        {"truncated lead at the end", "a\xE3", u"a" + k1},
        {"truncated before a new lead", "\xE3\x81\xE3\x81\x82", k1 + u"あ"},
        // The example of the Unicode standard (table 3-8) and of the WHATWG encoding standard.
        {"Unicode table 3-8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a" + k1 + k1 + k1 + u"b" + k1 + u"c" + k2 + u"d"},
        {"the rest is kept",
         "before\xFF"
         "after",
         u"before" + k1 + u"after"},
        {"highest code points", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
        {"lowest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", u"\u0080\u0800\U00010000"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeAll(CodePage::Utf8, c.bytes), c.text) << c.name;
        EXPECT_EQ(reference::DecodeUtf8(c.bytes), c.text) << c.name;
    }
}

// The decode row turned round: text goes in, bytes must come out.
struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
};

TEST(Utf8Encode, SurrogatesPairedOrReplaced)
{
    // In the last row the first high surrogate is followed by another high one, so it is replaced
    // alone; the second still pairs with the low one and gives U+1F600.
    const EncodeCase cases[] = {
        {"empty", u"", ""},
        {"U+0000", std::u16string(u"\0", 1), std::string("\0", 1)},
        {"lengths", u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"a pair is four bytes", u"😀", "\xF0\x9F\x98\x80"},
        {"lone high surrogate",
         u"\xD83D"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {"lone high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
        {"low before high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(EncodeAll(CodePage::Utf8, c.text), c.bytes) << c.name;
        EXPECT_EQ(reference::EncodeUtf8(c.text), c.bytes) << c.name;
    }
}

// One text holds every code point that UTF-8 can carry, so the characters are also converted next
// to their neighbours and across each change of length.
TEST(Utf8RoundTrip, EveryCodePoint)
{
    std::u16string text;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are no characters by themselves: encoding would turn them into U+FFFD and the
        // text would not come back equal.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp < 0x10000) {
            text += static_cast<char16_t>(cp);
        } else {
            // For U+1F600 the rest is F600: its upper ten bits 3D give D83D, its lower ten bits
            // 200 give DE00.
            text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    const std::string bytes = EncodeAll(CodePage::Utf8, text);
    // The round trip alone would pass if encoder and decoder erred in matching ways, so the bytes
    // are compared with the reference first.
    EXPECT_EQ(bytes, reference::EncodeUtf8(text));
    EXPECT_EQ(DecodeAll(CodePage::Utf8, bytes), text);
}

TEST(Utf16, UnitsAsTheyAreAndAnOddLastByteReplaced)
{
    // Nearly every row holds NUL bytes, hence the explicit lengths: a plain literal would end at
    // the first one.
    const struct {
        const char* name;
        CodePage codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"LE", CodePage::Utf16Le, std::string("A\0\x42\x30", 4), u"A\u3042"},
        {"BE", CodePage::Utf16Be, std::string("\0A\x30\x42", 4), u"A\u3042"},
        {"LE lone surrogates unchecked", CodePage::Utf16Le, std::string("\x00\xDC\x3D\xD8", 4), u"\xDC00\xD83D"},
        {"BE lone surrogates unchecked", CodePage::Utf16Be, std::string("\xDC\x00\xD8\x3D", 4), u"\xDC00\xD83D"},
        {"LE U+0000", CodePage::Utf16Le, std::string("\0\0a\0", 4), std::u16string(u"\0a", 2)},
        {"LE odd last byte", CodePage::Utf16Le, std::string("A\0B", 3), u"A\uFFFD"},
        {"BE odd last byte", CodePage::Utf16Be, std::string("\0AB", 3), u"A\uFFFD"},
        {"one byte", CodePage::Utf16Le, "\xFF", u"\uFFFD"},
        {"empty", CodePage::Utf16Be, "", u""},
    };
    for (const auto& c : cases) {
        const bool bigEndian = c.codePage == CodePage::Utf16Be;
        EXPECT_EQ(DecodeAll(c.codePage, c.bytes), c.text) << c.name;
        EXPECT_EQ(reference::DecodeUtf16(c.bytes, bigEndian), c.text) << c.name;
        // Rows of odd length cannot be turned back: the U+FFFD that stands for the last byte is
        // written as two bytes, so three bytes would return as four.
        if (c.bytes.size() % 2 == 0) {
            EXPECT_EQ(EncodeAll(c.codePage, c.text), c.bytes) << c.name;
            EXPECT_EQ(reference::EncodeUtf16(c.text, bigEndian), c.bytes) << c.name;
        }
    }
}

// Gives at least `length` bytes and up to three more, as the last piece is added whole and the
// longest has four bytes. A length of zero gives an empty string.
std::string RandomUtf8(std::mt19937& rng, std::size_t length)
{
    // Bytes drawn singly seldom form long sequences, so whole characters and cut ones are mixed
    // in. After a cut piece such as F0 9F the next draw decides whether the sequence goes on or
    // breaks.
    static const char* const pieces[] = {
        "a", "\r\n", "\xC2\xA9", "\xE3\x81\x82", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "\xE0\xA0", "\xF0\x9F",
        "\xED\xA0\x80", "\xC0", "\x80", "\xF4\x90",
        // The edges of the three-byte forms: overlong, around the surrogates, the last.
        "\xE0\x9F\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xED\xBF\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF"};
    std::string bytes;
    while (bytes.size() < length) {
        if (rng() % 3 == 0)
            bytes += static_cast<char>(rng() % 0x100);
        else
            bytes += pieces[rng() % std::size(pieces)];
    }
    return bytes;
}

// Gives exactly `length` units, one for each draw, with surrogates left as they fall: paired only
// when a high one happens to precede a low one.
std::u16string RandomUnits(std::mt19937& rng, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        // One draw in five is ASCII, one a surrogate of either half, one lies from 3041 to 8040,
        // and the other two are any unit at all.
        switch (rng() % 5) {
        case 0: text += static_cast<char16_t>(rng() % 0x80); break;
        case 1: text += static_cast<char16_t>(0xD800 + rng() % 0x800); break;
        case 2: text += static_cast<char16_t>(0x3041 + rng() % 0x5000); break;
        default: text += static_cast<char16_t>(rng() % 0x10000); break;
        }
    }
    return text;
}

TEST(UtfFastPath, EqualsTheReferenceOnRandomInput)
{
    // The seed is fixed, so every run sees the same inputs and a failure can be repeated.
    std::mt19937 rng(65001);
    for (int round = 0; round < 500; ++round) {
        const std::string bytes = RandomUtf8(rng, rng() % 1500);
        EXPECT_EQ(DecodeAll(CodePage::Utf8, bytes), reference::DecodeUtf8(bytes)) << testing::PrintToString(bytes);
        const std::u16string text = RandomUnits(rng, rng() % 1500);
        EXPECT_EQ(EncodeAll(CodePage::Utf8, text), reference::EncodeUtf8(text));
        // The UTF-8 bytes serve as UTF-16 input too: any two bytes make a unit, and odd lengths
        // reach the rule for the last byte.
        for (const bool bigEndian : {false, true}) {
            const CodePage codePage = bigEndian ? CodePage::Utf16Be : CodePage::Utf16Le;
            EXPECT_EQ(DecodeAll(codePage, bytes), reference::DecodeUtf16(bytes, bigEndian));
            EXPECT_EQ(EncodeAll(codePage, text), reference::EncodeUtf16(text, bigEndian));
        }
    }
}

TEST(Utf8Validation, AcceptsOnlyWellFormedText)
{
    struct Case {
        // A view made from a literal ends at its first NUL, so a row with a NUL would need an
        // explicit length.
        std::string_view bytes;
        bool valid;
    };
    // The malformed rows must be refused here, where the decoder would accept them and put U+FFFD
    // in their place.
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC", true}, // 日本
        {"\xF0\x9F\x98\x80", true},         // U+1F600
        {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
        {"\xC0\xAF", false},                // overlong "/"
        {"\xE0\x80\xAF", false},            // overlong three-byte form
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
        {"\xE6\x97", false},                // cut short at the end
        {"\x80", false},                    // a lone continuation byte
        {"\x82\xA0", false},                // Shift-JIS あ
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

// Whatever the bytes, what the decoder makes of them is text that UTF-8 holds exactly.
TEST(UtfFastPath, DecodedTextSurvivesEncoding)
{
    std::mt19937 rng(8);
    for (int round = 0; round < 300; ++round) {
        const std::u16string text = DecodeAll(CodePage::Utf8, RandomUtf8(rng, rng() % 1500));
        // The texts are compared, not the bytes, which may differ: a lone 80 decodes to U+FFFD, is
        // written as EF BF BD and reads as U+FFFD again.
        EXPECT_EQ(DecodeAll(CodePage::Utf8, EncodeAll(CodePage::Utf8, text)), text);
    }
}

} // namespace
} // namespace karvo
