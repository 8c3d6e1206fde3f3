#include "engine/codec/Codec.h"
#include "engine/dictionary/DictionaryRules.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace karvo;

// The rule as it reads: the text before the first " /// " and the text after it; without one, the
// line from its fifth character.
Entry NaiveSplit(std::u16string_view line)
{
    const std::size_t found = line.find(kEntrySeparator);
    if (found == std::u16string_view::npos)
        return {{}, line.substr(std::min<std::size_t>(4, line.size()))};
    return {line.substr(0, found), line.substr(found + 5)};
}

TEST(SplitEntryTest, FindsTheFirstSeparatorAmongSpacesAndSlashes)
{
    struct Case {
        std::u16string line;
        std::u16string headword;
        std::u16string translation;
    };
    const Case cases[] = {
        {u"word /// translation", u"word", u"translation"},
        {u" /// ", u"", u""},
        {u"a //// b", u"", u"// b"},  // no separator: from the fifth character
        {u"a  ///  b", u"a ", u" b"}, // the first " /// " starts at the second space
        {u"x /// y /// z", u"x", u"y /// z"},
        {u"///// /// t", u"/////", u"t"},
        {u"abc", u"", u""},
        {u"", u"", u""},
        {u"   /// ///", u"  ", u"///"},
    };
    for (const Case& c : cases) {
        const Entry entry = SplitEntry(c.line);
        EXPECT_EQ(entry.headword, c.headword) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(entry.translation, c.translation) << std::string(c.line.begin(), c.line.end());
    }
}

TEST(SplitEntryTest, AgreesWithThePlainSearchOnRandomLines)
{
    std::mt19937 random(5);
    const char16_t alphabet[] = {u' ', u'/', u'a', u'語'};
    for (int round = 0; round < 200000; ++round) {
        std::u16string line(random() % 16, u' ');
        for (char16_t& c : line)
            c = alphabet[random() % std::size(alphabet)];
        const Entry got = SplitEntry(line);
        const Entry want = NaiveSplit(line);
        ASSERT_EQ(got.headword.data(), want.headword.data()) << round;
        ASSERT_EQ(got.headword.size(), want.headword.size()) << round;
        ASSERT_EQ(got.translation.data(), want.translation.data()) << round;
        ASSERT_EQ(got.translation.size(), want.translation.size()) << round;
    }
}

std::string Reduced(std::u16string_view line)
{
    std::string bytes(2 * line.size(), '\0');
    bytes.resize(static_cast<std::size_t>(WriteReducedLine(line, bytes.data()) - bytes.data()));
    return bytes;
}

// Reduced bytes read back as code page 932, each TAB as the separator.
std::u16string ReadBack(std::string_view bytes)
{
    std::u16string text = DecodeAll(CodePage::ShiftJis, bytes);
    for (std::size_t p = 0; (p = text.find(u'\t', p)) != std::u16string::npos; p += kEntrySeparator.size())
        text.replace(p, 1, kEntrySeparator);
    return text;
}

// The sorted path keeps its lines as WriteReducedLine's bytes and reads them back as code page
// 932: for every code unit, alone and among others, the bytes must read back as the converted
// line, and split where the converted line splits.
TEST(WriteReducedLineTest, BytesReadBackAsTheConvertedLineForEveryCodeUnit)
{
    std::u16string run;
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
        const std::u16string line =
            std::u16string(1, static_cast<char16_t>(unit)) + u"\t" + static_cast<char16_t>(unit);
        ASSERT_EQ(ReadBack(Reduced(line)), ConvertEntryLine(line)) << "unit " << unit;
        run += static_cast<char16_t>(unit);
        if (run.size() == 100 || unit == 0xFFFF) {
            ASSERT_EQ(ReadBack(Reduced(run)), ConvertEntryLine(run)) << "units up to " << unit;
            run.clear();
        }
    }
}

TEST(SplitEntryTest, SplitsReducedBytesWhereTheConvertedLineSplits)
{
    // Double-byte characters whose second byte could be a first byte, or is a slash's or a
    // space's neighbour, TABs and separators in any order, and lines without either whose first
    // four characters are double.
    std::mt19937 random(932);
    const char16_t alphabet[] = {u' ', u'/', u'a', u'\t', u'語', u'亜', u'ソ', u'ｱ', u'\u2015', u'ー'};
    for (int round = 0; round < 100000; ++round) {
        std::u16string line(random() % 14, u' ');
        for (char16_t& c : line)
            c = alphabet[random() % std::size(alphabet)];
        const std::u16string converted = ConvertEntryLine(line);
        const std::string bytes = Reduced(line);
        const Entry want = SplitEntry(converted);
        const ReducedEntry got = SplitEntry(bytes);
        ASSERT_EQ(ReadBack(got.headword), want.headword) << round;
        ASSERT_EQ(ReadBack(std::string(got.lead) + std::string(got.rest)), want.translation) << round;
    }
}

TEST(DistinctTranslationsTest, NewOnlyTheFirstTimeHoweverManyAndHoweverKept)
{
    // Past the plain search, across copy blocks (one translation bigger than a block), and again
    // after Clear, with copies and with lasting views.
    std::mt19937 random(7);
    std::vector<std::u16string> pool;
    for (int i = 0; i < 3000; ++i) {
        std::u16string translation(static_cast<std::size_t>(1 + random() % 40), u'x');
        translation += static_cast<char16_t>(u'0' + i % 10);
        translation += static_cast<char16_t>(u'A' + i / 10 % 26);
        translation += static_cast<char16_t>(u'a' + i / 260);
        pool.push_back(std::move(translation));
    }
    pool.push_back(std::u16string(70000, u'L'));
    for (const bool lasting : {false, true}) {
        DistinctTranslations distinct;
        for (const int groupSize : {5, 17, 4000, 20000, 3}) {
            std::set<std::u16string> seen;
            for (int i = 0; i < groupSize; ++i) {
                std::u16string translation = pool[random() % pool.size()];
                const bool isNew = seen.insert(translation).second;
                ASSERT_EQ(distinct.Add(lasting ? std::u16string_view(*seen.find(translation)) : translation, lasting),
                          isNew)
                    << "group of " << groupSize << ", item " << i;
                translation.assign(translation.size(), u'?'); // a copy must not follow the caller's text
            }
            distinct.Clear();
        }
    }
}

} // namespace
