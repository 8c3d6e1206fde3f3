// Cutting text into lines: the rules on a table of texts, the same lines however the text is cut
// into pieces, and the break search at every position of a block.

#include "engine/text/LineCutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace karvo;

namespace {

using Lines = std::vector<std::u16string>;

// The cuts are offsets into the text in ascending order. Each piece runs from the last cut to the
// next, and what is left goes in after the loop, so no cuts at all means the text in one piece.
// Finish comes last, as only then is a final line without a break, the b of "a\r\nb", known to be
// whole.
Lines CutInPieces(std::u16string_view text, const std::vector<std::size_t>& cuts)
{
    Lines lines;
    const auto add = [&lines](std::u16string_view line) { lines.emplace_back(line); };
    LineCutter cutter;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        cutter.Feed(text.substr(from, cut - from), add);
        from = cut;
    }
    cutter.Feed(text.substr(from), add);
    cutter.Finish(add);
    return lines;
}

struct Case {
    std::u16string text;
    Lines lines;
};

// CR LF is one break but LF CR is two, hence the empty line in "a\n\rb". A break at the very end
// opens no further line. The text with a NUL gives its length, 6, as a plain literal would stop at
// the NUL.
const Case kCases[] = {
    {u"", {}},
    {u"a\r\nb", {u"a", u"b"}},
    {u"a\r\nb\r\n", {u"a", u"b"}},
    {u"a\rb", {u"a", u"b"}},
    {u"a\nb", {u"a", u"b"}},
    {u"a\n\rb", {u"a", u"", u"b"}},
    {u"\r\n", {u""}},
    {u"\r\n\r\n", {u"", u""}},
    {u"\n\n\r", {u"", u"", u""}},
    {std::u16string(u"a\0b\r\nc", 6), {std::u16string(u"a\0b", 3), u"c"}},
    {u"日本語\r\n\tタブ", {u"日本語", u"\tタブ"}},
};

} // namespace

TEST(LineCutterTest, CutsAtCrLfAndCrLfPairsWhereverThePiecesEnd)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(CutInPieces(c.text, {}), c.lines);
        EXPECT_EQ(CountLines(c.text), c.lines.size());
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            EXPECT_EQ(CutInPieces(c.text, {cut}), c.lines) << "cut at " << cut;
            // Starting at the first cut makes the middle piece empty once, so a CR and its LF may
            // have an empty piece between them.
            for (std::size_t second = cut; second <= c.text.size(); ++second)
                EXPECT_EQ(CutInPieces(c.text, {cut, second}), c.lines) << "cut at " << cut << " and " << second;
        }
    }
}

TEST(LineCutterTest, FindsTheFirstBreakAtEveryPositionAndOffset)
{
    for (const char16_t brk : {u'\r', u'\n'}) {
        for (std::size_t length = 0; length <= 100; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::u16string text(length, u'x');
                // The units just around CR and LF must not count as breaks.
                for (std::size_t k = 0; k < length; ++k)
                    text[k] = k % 3 == 0 ? u'\x0B' : k % 3 == 1 ? u'\x0C' : u'\x0E';
                // With at equal to length the text holds no break, and the search must return the
                // length.
                if (at < length)
                    text[at] = brk;
                for (const std::size_t from : {std::size_t {0}, at / 2, at})
                    EXPECT_EQ(FindLineBreak(text.data(), length, from), at)
                        << "length " << length << " break at " << at << " from " << from;
            }
        }
    }
}
