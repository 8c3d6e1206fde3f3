/*
 * Checks the encoding objects and the reading of byte order marks. One suite runs the same text
 * through each listed code page and compares mark, bytes and round trip with literal values. The
 * tests after it fix which code pages are refused, which objects are new and which are shared, and
 * what replaces characters or bytes that cannot be converted. The last test feeds BomReader an
 * input in two pieces, cut at each position, and compares the result with a decision made on the
 * whole buffer.
 */
#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/Encoding.h"
#include "engine/io/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace karvo;

namespace {

struct EncodingCase {
    CodePage codePage;
    // Empty for a code page that has no mark.
    std::string preamble;
    std::string nihonCrLf; // the bytes of "日本" CR LF
};

class EncodingByCodePage : public ::testing::TestWithParam<EncodingCase> {};

} // namespace

// GetBytes must not put the mark in front: the expected bytes hold the text alone, so whoever
// writes a file adds GetPreamble itself. Empty text gives no bytes at all, not even an escape in
// the JIS code pages.
TEST_P(EncodingByCodePage, HasItsMarkAndConvertsBothWays)
{
    const EncodingCase& c = GetParam();
    const auto encoding = TEncoding::GetEncoding(c.codePage);
    ASSERT_NE(encoding, nullptr);
    EXPECT_EQ(encoding->CodePage(), c.codePage);
    EXPECT_EQ(encoding->GetPreamble(), c.preamble);
    EXPECT_EQ(encoding->GetBytes(u"日本\r\n"), c.nihonCrLf);
    EXPECT_EQ(encoding->GetString(c.nihonCrLf), u"日本\r\n");
    EXPECT_EQ(encoding->GetBytes(u""), "");
    EXPECT_EQ(encoding->GetString(""), u"");
}

// The UTF-16 bytes carry an explicit length of 8, because a plain literal would end at its first
// zero byte. The EUC-JP bytes are the JIS ones with the top bit set: 46 7C 4B 5C becomes C6 FC CB
// DC. The number in each test's name keeps the names distinct.
INSTANTIATE_TEST_SUITE_P(
    AllCodePages, EncodingByCodePage,
    ::testing::Values(EncodingCase {CodePage::Utf16Le, "\xFF\xFE", std::string("\xE5\x65\x2C\x67\x0D\x00\x0A\x00", 8)},
                      EncodingCase {CodePage::Utf16Be, "\xFE\xFF", std::string("\x65\xE5\x67\x2C\x00\x0D\x00\x0A", 8)},
                      EncodingCase {CodePage::Utf8, "\xEF\xBB\xBF", "\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
                      EncodingCase {CodePage::ShiftJis, "", "\x93\xFA\x96\x7B\r\n"},
                      EncodingCase {CodePage::Jis, "", "\x1B$BF|K\\\x1B(B\r\n"},
                      EncodingCase {CodePage::JisKanaByEscape, "", "\x1B$BF|K\\\x1B(B\r\n"},
                      EncodingCase {CodePage::JisKanaByShift, "", "\x1B$BF|K\\\x1B(B\r\n"},
                      EncodingCase {CodePage::EucJp, "", "\xC6\xFC\xCB\xDC\r\n"}),
    [](const auto& info) { return "CodePage" + std::to_string(static_cast<int>(info.param.codePage)); });

TEST(EncodingTest, GetEncodingRefusesEveryOtherCodePage)
{
    // 0 and -1 are refused too, so neither works as a request for a default.
    for (int codePage : {0, -1, 437, 1250, 1252, 20932, 50225, 51949, 65000, 12000, 936}) {
        try {
            TEncoding::GetEncoding(static_cast<CodePage>(codePage));
            ADD_FAILURE() << codePage;
        } catch (const EEncodingError& e) {
            EXPECT_STREQ(e.what(), "コード ページが無効です") << codePage;
        }
    }
}

TEST(EncodingTest, GetEncodingMakesANewObjectEveryTime)
{
    // Both objects stay alive until the comparison; a freed first one could give its address to
    // the second.
    const auto a = TEncoding::GetEncoding(CodePage::ShiftJis);
    const auto b = TEncoding::GetEncoding(CodePage::ShiftJis);
    EXPECT_NE(a.get(), b.get());
    // Equality goes by value, not by identity, and holds against the shared object too.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, TEncoding::GetANSI());
}

TEST(EncodingTest, SharedEncodingsAreMadeOnceAndHaveTheirCodePages)
{
    // Compared by address: the default is the Shift-JIS object itself, not an equal one.
    EXPECT_EQ(&TEncoding::GetDefault(), &TEncoding::GetANSI());
    EXPECT_EQ(&TEncoding::GetUTF8(), &TEncoding::GetUTF8());
    EXPECT_EQ(&TEncoding::GetUnicode(), &TEncoding::GetUnicode());
    EXPECT_EQ(&TEncoding::GetBigEndianUnicode(), &TEncoding::GetBigEndianUnicode());
    EXPECT_EQ(TEncoding::GetANSI().CodePage(), CodePage::ShiftJis);
    EXPECT_EQ(TEncoding::GetANSI().GetPreamble(), "");
    EXPECT_EQ(TEncoding::GetUTF8().CodePage(), CodePage::Utf8);
    EXPECT_EQ(TEncoding::GetUnicode().CodePage(), CodePage::Utf16Le);
    EXPECT_EQ(TEncoding::GetBigEndianUnicode().CodePage(), CodePage::Utf16Be);
}

TEST(EncodingTest, ConversionsReplaceSilently)
{
    // What a code page cannot hold or read is replaced, never a failure.
    EXPECT_EQ(TEncoding::GetANSI().GetBytes(u"a\U0001F600b"), "a??b");
    // The literal is split because b is a hex digit and would otherwise extend the \xFF escape.
    EXPECT_EQ(TEncoding::GetUTF8().GetString("a\xFF"
                                             "b"),
              u"a\uFFFDb");
    // Three bytes: 61 00 is the letter a, and the odd 62 left over becomes U+FFFD.
    EXPECT_EQ(TEncoding::GetUnicode().GetString(std::string_view("a\0b", 3)), u"a\uFFFD");
}

// A stream's mark is decided as the whole buffer's would be, however its first bytes are cut,
// and no byte after the mark is lost or doubled.
TEST(ByteOrderMarkTest, StreamDecidesAsTheWholeBufferWherePiecesAreCut)
{
    const std::string inputs[] = {"",
                                  "\xEF",
                                  "\xEF\xBB",
                                  "\xEF\xBB\xBF",
                                  "\xEF\xBB\xBFxyz",
                                  "\xEF\xBBx",
                                  "\xFF",
                                  "\xFF\xFE",
                                  "\xFF\xFE\0a",
                                  "\xFE\xFF"
                                  "ab",
                                  "\xFE",
                                  "abc",
                                  "\xFF\xFF",
                                  "a"};
    // A null pointer means that no encoding was named, so the mark alone decides.
    const TEncoding* const named[] = {nullptr, &TEncoding::GetUTF8(), &TEncoding::GetUnicode(), &TEncoding::GetANSI()};
    for (const TEncoding* encoding : named) {
        for (const std::string& input : inputs) {
            // With an encoding named, only that encoding's own mark counts; otherwise the expected
            // result is an empty DetectedBom and the input stays whole.
            const DetectedBom whole = encoding == nullptr ? DetectBom(input)
                                      : OwnBomLength(input, *encoding) != 0
                                          ? DetectedBom {encoding, OwnBomLength(input, *encoding)}
                                          : DetectedBom {};
            // Both ends are included, so either piece can be empty.
            for (std::size_t cut = 0; cut <= input.size(); ++cut) {
                SCOPED_TRACE(testing::PrintToString(input) + " cut at " + std::to_string(cut) + " named " +
                             std::to_string(encoding != nullptr ? static_cast<int>(encoding->CodePage()) : 0));
                BomReader reader(encoding);
                std::string_view first = std::string_view(input).substr(0, cut);
                std::string_view second = std::string_view(input).substr(cut);
                std::string after;
                // Take shortens the piece it is given. Held returns bytes it kept back that proved
                // to be no mark: with no encoding named, EF BB, then x, must come out as all three
                // bytes.
                if (reader.Take(first, false)) {
                    after = std::string(reader.Held()) + std::string(first) + std::string(second);
                } else {
                    // While undecided, the reader must have taken the whole piece, or the rest of
                    // it would be lost.
                    EXPECT_TRUE(first.empty());
                    // The true flag says no more bytes follow, so even a lone EF must be decided
                    // now.
                    ASSERT_TRUE(reader.Take(second, true));
                    after = std::string(reader.Held()) + std::string(second);
                }
                // Compares pointers, so both ways must name the same shared object.
                EXPECT_EQ(reader.Mark().encoding, whole.encoding);
                EXPECT_EQ(reader.Mark().length, whole.length);
                EXPECT_EQ(after, input.substr(whole.length));
            }
        }
    }
}
