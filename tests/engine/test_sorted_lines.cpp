// The dictionary's sorted path after reading: lines kept as the ANSI code page's bytes, sorted from
// those bytes in the string list's order, and written out from them.

#include "engine/codec/Codec.h"
#include "engine/dictionary/DictionaryRules.h"
#include "engine/dictionary/LineStore.h"
#include "engine/dictionary/SortedLines.h"
#include "engine/text/StringList.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace karvo;
using Lines = std::vector<std::u16string>;

namespace {

void Store(LineStore& store, const std::u16string& line)
{
    char* const d = store.Room(2 * line.size());
    store.Keep(WriteReducedLine(line, d));
    store.EndLine();
}

// A stored line with each TAB as the separator: the converted line's bytes.
std::string Converted(std::string_view stored)
{
    std::string bytes;
    for (const char c : stored) {
        if (c == '\t')
            bytes += " /// ";
        else
            bytes += c;
    }
    return bytes;
}

// The converted lines in the order the string list sorts them, as the store would write them.
std::vector<std::string> ListOrder(const Lines& lines)
{
    TStringList list;
    for (const auto& line : lines)
        list.Add(ConvertEntryLine(line));
    list.Sort({}, 1);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(EncodeAll(CodePage::ShiftJis, list.Strings(i)));
    return out;
}

std::vector<std::string> StoreOrder(const Lines& lines, int workers)
{
    LineStore store;
    for (const auto& line : lines)
        Store(store, line);
    const SortedOrder order = SortStoredLines(store, {}, workers);
    std::vector<std::string> out;
    for (std::size_t k = 0; k < order.Size(); ++k)
        out.push_back(Converted(store.Line(order.Line(k))));
    return out;
}

} // namespace

TEST(LineStoreTest, KeepsEveryLineAcrossGrowthAndWideEnds)
{
    // A limit of 100 bytes makes the ends change to 64 bits early on.
    for (const std::size_t limit : {std::size_t {100}, std::size_t {1} << 32}) {
        LineStore store(limit);
        std::vector<std::string> lines;
        std::mt19937 random(3);
        for (int i = 0; i < 3000; ++i) {
            const std::size_t size = i % 500 == 7 ? 200000 : random() % 40;
            std::string line(size, static_cast<char>('a' + i % 26));
            char* const d = store.Room(line.size());
            std::copy(line.begin(), line.end(), d);
            store.Keep(d + line.size());
            store.EndLine();
            lines.push_back(std::move(line));
        }
        ASSERT_EQ(store.Count(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(store.Line(i), lines[i]) << "line " << i << ", limit " << limit;
    }
}

// Lines that the sort's shortcuts on bytes must get right: double-byte characters that differ only
// in their second byte after runs of bytes that could all be first bytes (亜 is 88 9F, 唖 88 A0),
// ties of case and of kana type, marks that refer back, long beginnings shared by many lines (past
// several key windows), identical lines, lines without a TAB, long lines. Sorted from the bytes, on one thread
// and on several, they must come out as the string list sorts their text.
TEST(SortStoredLinesTest, GivesTheStringListsOrderFromTheBytes)
{
    const Lines stems = {
        u"", u"亜亜亜", u"亜亜亜亜", u"ｱｱ", u"international relations of the ", u"INTERNATIONAL RELATIONS OF THE ",
        u"コーヒー", u"ｺｰﾋｰ", u"佐々木", u"co-op", u"to be\t", u"to be \t",
        // Longer than the beginning a window is first made from, the first with nothing but
        // hyphens (no primary weight) there.
        std::u16string(70, u'-') + u"x", u"the quick brown fox jumps over the lazy dog and then over the cat /// ",
        std::u16string(45, u'亜') + u"\t" + std::u16string(30, u'ー')};
    const std::u16string alphabet = u"aAbB-' 1亜唖院ーゝ々アあｱ\t";
    for (const unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        Lines lines;
        for (int i = 0; i < 40000; ++i) {
            if (i % 50 == 0 && !lines.empty()) {
                lines.push_back(lines[random() % lines.size()]);
                continue;
            }
            std::u16string line = stems[random() % stems.size()];
            for (int k = static_cast<int>(random() % 6); k > 0; --k)
                line += alphabet[random() % alphabet.size()];
            lines.push_back(line);
        }
        const std::vector<std::string> expected = ListOrder(lines);
        for (const int workers : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << workers << " threads");
            EXPECT_EQ(StoreOrder(lines, workers), expected);
        }
    }
}

TEST(SortStoredLinesTest, AShareOfEveryLineSplitInACharacterIsLeftOut)
{
    // Every line begins with the first byte of 亜; its second byte differs.
    const Lines lines = {u"亜x", u"唖y", u"亜", u"唖", u"亜亜"};
    EXPECT_EQ(StoreOrder(lines, 1), ListOrder(lines));
}

namespace {

std::string Written(const LineStore& store, const SortedOrder& order, bool merge, int workers)
{
    std::string out;
    std::size_t done = 0;
    WriteSortedLines(
        store, order, merge, [&out](std::string_view bytes) { out += bytes; }, [&done](std::size_t n) { done += n; },
        workers);
    EXPECT_EQ(done, order.Size());
    return out;
}

} // namespace

// Written on several threads in blocks, the output must be the one thread's byte for byte: groups
// of one headword that run across where blocks would end (one of them longer than many blocks,
// and one that is every line: none has a TAB), repeated translations, lines without a TAB.
TEST(WriteSortedLinesTest, BlocksSideBySideWriteWhatOneThreadWrites)
{
    for (const bool oneGroup : {false, true}) {
        std::mt19937 random(17);
        LineStore store;
        for (int i = 0; i < 60000; ++i) {
            const std::size_t group = i < 30000 ? random() % 9000 : i < 50000 ? 0 : random() % 3;
            std::u16string line(1 + group % 7, u'w');
            line += static_cast<char16_t>(u'A' + group % 26);
            line += oneGroup || random() % 20 == 0 ? u' ' : u'\t';
            line += u't';
            line += static_cast<char16_t>(u'a' + random() % 26);
            line.append(random() % 40, u'x');
            Store(store, line);
        }
        const SortedOrder order = SortStoredLines(store);
        ASSERT_EQ(order.Size(), store.Count());
        for (const bool merge : {true, false}) {
            const std::string one = Written(store, order, merge, 1);
            EXPECT_EQ(Written(store, order, merge, 4), one) << "merge " << merge << ", one group " << oneGroup;
        }
    }
}

TEST(WriteSortedLinesTest, AFailingSinkStopsEveryThreadAndIsThrown)
{
    LineStore store;
    for (int i = 0; i < 50000; ++i) {
        std::u16string line(static_cast<std::size_t>(1 + i % 97), u'h');
        line += u"\tt";
        Store(store, line);
    }
    const SortedOrder order = SortStoredLines(store);
    for (const int failAt : {0, 5}) {
        int calls = 0;
        const auto sink = [&](std::string_view) {
            if (calls++ == failAt)
                throw std::runtime_error("disk full");
        };
        EXPECT_THROW(WriteSortedLines(
                         store, order, true, sink, [](std::size_t) {}, 4),
                     std::runtime_error);
    }
}
