// TStringList: lines, failures, sorted mode, Assign, and the quicksort (tie order, deep inputs, and
// the key-based sort against a plain pairwise one).

#include "engine/codec/Encoding.h"
#include "engine/io/Exceptions.h"
#include "engine/text/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace karvo;

namespace {

using Lines = std::vector<std::u16string>;
using Compare = std::function<int(const std::u16string&, const std::u16string&)>;

void Fill(TStringList& list, const Lines& lines)
{
    for (const auto& s : lines)
        list.Add(s);
}

Lines LinesOf(const TStringList& list)
{
    Lines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

std::string IndexMessage(int index)
{
    return "リストのインデックスが範囲を超えています (" + std::to_string(index) + ")";
}

// Runs `op` and expects the index failure naming `index`.
void ExpectIndexError(const std::function<void()>& op, int index)
{
    try {
        op();
        ADD_FAILURE() << "no failure for index " << index;
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.what(), IndexMessage(index));
        ASSERT_NE(e.Detail(), nullptr);
        EXPECT_EQ(e.Detail()->index, index);
    }
}

// The quicksort in its plain form, recursing on the left part and comparing strings pairwise: what
// TStringList::Sort (key prefixes, explicit stack) must reproduce entry for entry.
void ReferenceQuickSort(Lines& a, int l, int r, const Compare& cmp)
{
    for (;;) {
        int i = l;
        int j = r;
        int p = (l + r) / 2;
        do {
            while (cmp(a[i], a[p]) < 0)
                ++i;
            while (cmp(a[j], a[p]) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(a[i], a[j]);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            ReferenceQuickSort(a, l, j, cmp);
        l = i;
        if (i >= r)
            return;
    }
}

Lines ReferenceSorted(Lines lines, bool caseSensitive)
{
    TStringList comparer;
    comparer.SetCaseSensitive(caseSensitive);
    if (lines.size() > 1)
        ReferenceQuickSort(
            lines, 0, static_cast<int>(lines.size()) - 1,
            [&](const std::u16string& a, const std::u16string& b) { return comparer.CompareStrings(a, b); });
    return lines;
}

Lines SortedByList(const Lines& lines, bool caseSensitive = false)
{
    TStringList list;
    list.SetCaseSensitive(caseSensitive);
    Fill(list, lines);
    list.Sort();
    return LinesOf(list);
}

} // namespace

// --- lines and failures ---

TEST(StringListTest, NewListIsEmptyAndUnsorted)
{
    TStringList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Sorted());
    EXPECT_FALSE(list.CaseSensitive());
    EXPECT_EQ(list.Duplicates(), TDuplicates::dupIgnore);
}

namespace {
struct IndexCase {
    const char* name;
    Lines lines;
    std::function<void(TStringList&)> op;
    int index;
};
class StringListIndexFailure : public ::testing::TestWithParam<IndexCase> {};
} // namespace

TEST_P(StringListIndexFailure, FailsWithTheIndexAndChangesNothing)
{
    const IndexCase& c = GetParam();
    TStringList list;
    Fill(list, c.lines);
    ExpectIndexError([&] { c.op(list); }, c.index);
    EXPECT_EQ(LinesOf(list), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringListIndexFailure,
    ::testing::Values(IndexCase {"ReadZeroOfEmpty", {}, [](TStringList& l) { l.Strings(0); }, 0},
                      IndexCase {"ReadMinusOneOfEmpty", {}, [](TStringList& l) { l.Strings(-1); }, -1},
                      IndexCase {"ReadCount", {u"a", u"b"}, [](TStringList& l) { l.Strings(2); }, 2},
                      IndexCase {"ReadMinimum",
                                 {u"a"},
                                 [](TStringList& l) { l.Strings(std::numeric_limits<int>::min()); },
                                 std::numeric_limits<int>::min()},
                      IndexCase {"DeleteCount", {u"a", u"b"}, [](TStringList& l) { l.Delete(2); }, 2},
                      IndexCase {"DeleteMinusOne", {u"a", u"b"}, [](TStringList& l) { l.Delete(-1); }, -1},
                      IndexCase {"DeleteZeroOfEmpty", {}, [](TStringList& l) { l.Delete(0); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringListTest, AddAppendsEvenAnEqualEntryAndReturnsItsIndex)
{
    TStringList list;
    EXPECT_EQ(list.Add(u"b"), 0);
    EXPECT_EQ(list.Add(u"a"), 1);
    EXPECT_EQ(list.Add(u"B"), 2);
    EXPECT_EQ(list.Add(u"a"), 3);
    EXPECT_EQ(list.Add(u""), 4);
    EXPECT_EQ(LinesOf(list), (Lines {u"b", u"a", u"B", u"a", u""}));
}

TEST(StringListTest, DeleteMovesTheRestDown)
{
    TStringList list;
    Fill(list, {u"0", u"1", u"2", u"3"});
    list.Delete(1);
    EXPECT_EQ(LinesOf(list), (Lines {u"0", u"2", u"3"}));
    list.Delete(2);
    list.Delete(0);
    EXPECT_EQ(LinesOf(list), (Lines {u"2"}));
}

TEST(StringListTest, StringsKeepsNulAndSurrogates)
{
    TStringList list;
    const std::u16string s(u"a\0\xD842\xDFB7", 4);
    list.Add(s);
    EXPECT_EQ(list.Strings(0), s);
}

TEST(StringListTest, ClearKeepsSortedModeAndSettings)
{
    TStringList list;
    list.SetCaseSensitive(true);
    list.SetDuplicates(TDuplicates::dupAccept);
    Fill(list, {u"b", u"a"});
    list.SetSorted(true);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Sorted());
    EXPECT_TRUE(list.CaseSensitive());
    EXPECT_EQ(list.Duplicates(), TDuplicates::dupAccept);
}

// --- sorted mode ---

namespace {
struct SortCase {
    const char* name;
    Lines in;
    Lines out;
    bool caseSensitive;
};
class StringListSortedTrue : public ::testing::TestWithParam<SortCase> {};
} // namespace

TEST_P(StringListSortedTrue, SortsAndEntersSortedMode)
{
    const SortCase& c = GetParam();
    TStringList list;
    list.SetCaseSensitive(c.caseSensitive);
    Fill(list, c.in);
    list.SetSorted(true);
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(LinesOf(list), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringListSortedTrue,
    ::testing::Values(SortCase {"CaseIgnoredTiesInQuicksortOrder", {u"b", u"a", u"B"}, {u"a", u"B", u"b"}, false},
                      SortCase {"ThreeEqualReversed", {u"dog", u"Dog", u"DOG"}, {u"DOG", u"Dog", u"dog"}, false},
                      SortCase {"TwoEqualExchanged", {u"x1", u"X1"}, {u"X1", u"x1"}, false},
                      SortCase {"CaseSensitiveLowerFirst", {u"DOG", u"dog", u"Dog"}, {u"dog", u"Dog", u"DOG"}, true},
                      SortCase {"CaseSensitiveLetterFirst", {u"b", u"B", u"a"}, {u"a", u"b", u"B"}, true},
                      SortCase {"DuplicatesKept", {u"b", u"a", u"b", u"a"}, {u"a", u"a", u"b", u"b"}, false},
                      SortCase {"Empty", {}, {}, false}, SortCase {"One", {u"z"}, {u"z"}, false},
                      // Whole lines count: the translation outweighs a hyphen or a long vowel in the headword.
                      SortCase {"DictionaryLines",
                                {u"カア /// caw", u"カー /// car", u"coop /// 鶏小屋", u"co-op /// 協同組合"},
                                {u"co-op /// 協同組合", u"coop /// 鶏小屋", u"カー /// car", u"カア /// caw"},
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringListTest, SortedFalseKeepsTheSortedOrder)
{
    TStringList list;
    Fill(list, {u"c", u"a", u"b"});
    list.SetSorted(true);
    list.SetSorted(false);
    EXPECT_FALSE(list.Sorted());
    EXPECT_EQ(LinesOf(list), (Lines {u"a", u"b", u"c"}));
    EXPECT_EQ(list.Add(u"0"), 3);
    EXPECT_EQ(list.Strings(3), u"0");
}

TEST(StringListTest, AddInSortedModeFollowsDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    EXPECT_EQ(list.Add(u"b"), 0);
    EXPECT_EQ(list.Add(u"d"), 1);
    EXPECT_EQ(list.Add(u"a"), 0);
    EXPECT_EQ(list.Add(u"c"), 2);
    EXPECT_EQ(list.Add(u"B"), 1); // dupIgnore: equal ignoring case, dropped
    EXPECT_EQ(LinesOf(list), (Lines {u"a", u"b", u"c", u"d"}));

    list.SetDuplicates(TDuplicates::dupAccept);
    EXPECT_EQ(list.Add(u"B"), 1);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.CompareStrings(list.Strings(1), list.Strings(2)), 0);

    list.SetDuplicates(TDuplicates::dupError);
    try {
        list.Add(u"C");
        ADD_FAILURE() << "a duplicate was added";
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "文字列リストに重複した文字列は追加できません");
        ASSERT_NE(e.Detail(), nullptr);
        EXPECT_FALSE(e.Detail()->index.has_value()); // a duplicate, not an index
    }
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Add(u"e"), 5);
}

TEST(StringListTest, CompareStringsFollowsCaseSensitive)
{
    TStringList list;
    EXPECT_EQ(list.CompareStrings(u"dog", u"DOG"), 0);
    EXPECT_EQ(list.CompareStrings(u"a", u"B"), -1);
    EXPECT_EQ(list.CompareStrings(u"B", u"a"), 1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.CompareStrings(u"dog", u"DOG"), -1);
    EXPECT_EQ(list.CompareStrings(u"DOG", u"dog"), 1);
    EXPECT_EQ(list.CompareStrings(u"a", u"B"), -1);
}

// --- Assign ---

TEST(StringListTest, AssignFromSortedListCopiesOrderAndModeWithoutSorting)
{
    TStringList source;
    source.SetDuplicates(TDuplicates::dupAccept);
    Fill(source, {u"b", u"A", u"a", u"c"});
    source.SetSorted(true);
    const Lines sourceLines = LinesOf(source);

    TStringList target;
    target.Add(u"old");
    target.Assign(source);
    EXPECT_EQ(LinesOf(target), sourceLines);
    EXPECT_TRUE(target.Sorted());
    EXPECT_FALSE(target.CaseSensitive());
    EXPECT_EQ(target.Duplicates(), TDuplicates::dupAccept);
    // Never loaded: the copy gets the system ANSI encoding, and the source's other attributes.
    ASSERT_NE(target.Encoding(), nullptr);
    EXPECT_EQ(*target.Encoding(), TEncoding::GetANSI());
    EXPECT_EQ(target.DefaultEncoding(), source.DefaultEncoding());
    EXPECT_EQ(target.WriteBOM(), source.WriteBOM());
    EXPECT_EQ(target.LineBreak(), source.LineBreak());
    EXPECT_EQ(source.Encoding(), nullptr);
}

TEST(StringListTest, AssignCopiesUnsortedEntriesAsTheyAreAndTheLoadedEncoding)
{
    TStringList source;
    source.LoadFromBytes(std::string("\xFF\xFE"
                                     "b\0\r\0\n\0a\0",
                                     10));
    source.SetCaseSensitive(true);
    TStringList target;
    target.SetSorted(true);
    target.Assign(source);
    EXPECT_EQ(LinesOf(target), (Lines {u"b", u"a"}));
    EXPECT_FALSE(target.Sorted());
    EXPECT_TRUE(target.CaseSensitive());
    ASSERT_NE(target.Encoding(), nullptr);
    EXPECT_EQ(target.Encoding()->CodePage(), CodePage::Utf16Le);
}

TEST(StringListTest, AssignFromItselfKeepsEverything)
{
    TStringList list;
    Fill(list, {u"x", u"y"});
    list.Assign(list);
    EXPECT_EQ(LinesOf(list), (Lines {u"x", u"y"}));
}

// --- the quicksort on large and hostile inputs ---

namespace {

// Entry i is "line" followed by the digits of key(i), zero-padded so that text order is number order.
Lines Numbered(int n, const std::function<int(int)>& key)
{
    Lines lines;
    for (int i = 0; i < n; ++i) {
        std::string digits = std::to_string(key(i));
        digits.insert(0, 8 - digits.size(), '0');
        lines.push_back(u"line " + std::u16string(digits.begin(), digits.end()));
    }
    return lines;
}

// McIlroy's adversary, turned round against this quicksort: every comparison is answered so that
// the pivot comes out largest. Returns, for each position, the rank its entry must have so that real
// data takes the same steps: every partition splits off one entry and leaves the rest on the left,
// so the left parts nest as deep as the list is long.
std::vector<int> AdversaryRanks(int n, int* depth)
{
    const int gas = -1; // not decided yet: below every decided value
    int next = n - 1;
    std::vector<int> value(static_cast<std::size_t>(n), gas);
    std::vector<int> item(static_cast<std::size_t>(n)); // the entry at each position
    for (int i = 0; i < n; ++i)
        item[static_cast<std::size_t>(i)] = i;
    int candidate = 0;
    auto cmpAt = [&](int pi, int pj) {
        const int x = item[static_cast<std::size_t>(pi)];
        const int y = item[static_cast<std::size_t>(pj)];
        auto& vx = value[static_cast<std::size_t>(x)];
        auto& vy = value[static_cast<std::size_t>(y)];
        if (vx == gas && vy == gas) {
            if (x == candidate)
                vx = next--;
            else
                vy = next--;
        }
        if (vx == gas)
            candidate = x;
        else if (vy == gas)
            candidate = y;
        return (vx > vy) - (vx < vy);
    };
    *depth = 0;
    std::function<void(int, int, int)> sort = [&](int l, int r, int level) {
        *depth = std::max(*depth, level);
        for (;;) {
            int i = l;
            int j = r;
            int p = (l + r) / 2;
            do {
                while (cmpAt(i, p) < 0)
                    ++i;
                while (cmpAt(j, p) > 0)
                    --j;
                if (i <= j) {
                    std::swap(item[static_cast<std::size_t>(i)], item[static_cast<std::size_t>(j)]);
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (l < j)
                sort(l, j, level + 1);
            l = i;
            if (i >= r)
                return;
        }
    };
    sort(0, n - 1, 1);
    for (auto& v : value)
        if (v == gas)
            v = next--;
    return value;
}

bool NonDecreasing(const Lines& lines)
{
    TStringList comparer;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (comparer.CompareStrings(lines[i - 1], lines[i]) > 0)
            return false;
    return true;
}

} // namespace

TEST(StringListSortTest, LargeOrderedEqualAndReversedInputs)
{
    const int n = 200000;
    const std::vector<std::pair<const char*, std::function<int(int)>>> patterns = {
        {"ascending", [](int i) { return i; }},
        {"descending", [n](int i) { return n - i; }},
        {"all equal", [](int) { return 7; }},
        {"two values", [](int i) { return i % 2; }},
    };
    for (const auto& [name, key] : patterns) {
        SCOPED_TRACE(name);
        Lines lines = Numbered(n, key);
        Lines sorted = SortedByList(lines);
        ASSERT_EQ(sorted.size(), lines.size());
        EXPECT_TRUE(NonDecreasing(sorted));
        std::sort(lines.begin(), lines.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, lines);
    }
}

// Equal entries that differ in case: the tie order of the pairwise quicksort, on a big input.
TEST(StringListSortTest, ManyEqualEntriesKeepTheQuicksortTieOrder)
{
    Lines lines;
    std::mt19937 random(11);
    for (int i = 0; i < 50000; ++i)
        lines.push_back(random() % 2 ? u"ENTRY /// 見出し" : u"entry /// 見出し");
    EXPECT_EQ(SortedByList(lines), ReferenceSorted(lines, false));
}

// The input on which every partition splits off a single entry and leaves the rest on the left: the
// left parts nest as deep as the list is long (an organ pipe, 0 1 2 .. 2 1 0, does the same).
TEST(StringListSortTest, AdversarialInputSortsCorrectly)
{
    const int n = 3000;
    int depth = 0;
    const std::vector<int> ranks = AdversaryRanks(n, &depth);
    EXPECT_GT(depth, n / 3);
    const Lines lines = Numbered(n, [&](int i) { return ranks[static_cast<std::size_t>(i)]; });
    const Lines sorted = SortedByList(lines);
    EXPECT_EQ(sorted, Numbered(n, [](int i) { return i; }));
    EXPECT_EQ(sorted, ReferenceSorted(lines, false));
}

// Random lines full of ties (case, width, kana type, marks, hyphens) and of shared prefixes longer
// than the sort keys hold: the key-based sort must take exactly the pairwise sort's steps.
TEST(StringListSortTest, KeyBasedSortEqualsPairwiseSortOnRandomInputs)
{
    const Lines stems = {u"",     u"international ", u"INTERNATIONAL ", u"coop",       u"co-op",
                         u"ｺｰﾋｰ", u"コーヒー",       u"佐々木",         u"佐佐木 /// "};
    const std::u16string alphabet = u"aAbB-' 1１ａアｱあァーゝ々亜一\uE000ﾞ";
    for (const bool caseSensitive : {false, true}) {
        for (const unsigned seed : {1u, 2u, 3u, 4u}) {
            std::mt19937 random(seed);
            Lines lines;
            for (int i = 0; i < 3000; ++i) {
                std::u16string s = stems[random() % stems.size()];
                const int tail = static_cast<int>(random() % 5);
                for (int k = 0; k < tail; ++k)
                    s += alphabet[random() % alphabet.size()];
                lines.push_back(s);
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << (caseSensitive ? " case-sensitive" : ""));
            EXPECT_EQ(SortedByList(lines, caseSensitive), ReferenceSorted(lines, caseSensitive));
        }
    }
}

// A big sort shares its ranges among threads; whatever the number of threads, the result is the
// single-threaded steps' order, ties included (equal entries that differ in case, many shared
// prefixes), and a stop asked in the middle ends every thread.
TEST(StringListSortTest, ThreadsGiveTheSingleThreadedOrder)
{
    const std::u16string letters = u"aAbBcC-ｱア";
    std::mt19937 random(15);
    Lines lines;
    for (int i = 0; i < 120000; ++i) {
        std::u16string s = i % 3 == 0 ? u"見出し /// " : u"";
        for (int k = 0; k < 4; ++k)
            s += letters[random() % letters.size()];
        lines.push_back(s);
    }
    const Lines expected = ReferenceSorted(lines, false);
    for (const int workers : {1, 2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " threads");
        TStringList list;
        Fill(list, lines);
        list.Sort({}, workers);
        EXPECT_EQ(LinesOf(list), expected);

        TStringList stopped;
        Fill(stopped, lines);
        int reports = 0;
        EXPECT_THROW(stopped.Sort([&reports](std::string_view, int) { return ++reports < 3; }, workers), Cancelled);
        EXPECT_EQ(stopped.Count(), static_cast<int>(lines.size()));
    }
}
