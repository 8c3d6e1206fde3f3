// Windows' Japanese order: every pair of the measured reference strings, the quicksort over them,
// and the documented examples.

#include "engine/codec/Encoding.h"
#include "engine/text/Collation.h"
#include "engine/text/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace karvo;

namespace {

// Holds the Japanese collation functions to two yardsticks: ranks loaded from a reference table
// and hand-written examples. Direct comparison, sort keys and key prefixes must all tell the same
// story, and a sorted TStringList must come out in rank order. The reference rows are loaded once,
// on first use, and shared by the tests that need them. A last group has no outside truth: it
// builds random strings and compares the three routes with each other, taking the direct
// comparison as the measure.
struct Ranked {
    int rankIgnoreCase;
    int rankExact;
    std::u16string text;
};

// Failure messages go to a narrow stream, so UTF-16 text has to be turned into UTF-8 before it is
// printed.
std::string Utf8(std::u16string_view s)
{
    return TEncoding::GetUTF8().GetBytes(s);
}

// collation-order.tsv: rank_ignorecase, rank_exact, category, string; '#' starts a comment.
std::vector<Ranked> LoadReference()
{
    std::ifstream in(std::string(KARVO_TEST_DATA_DIR) + "/collation-order.tsv", std::ios::binary);
    // ASSERT_* needs a function returning void, so a missing file is only recorded here. The loop
    // then yields no rows, and the count in HasAllStrings fails too.
    EXPECT_TRUE(in) << "collation-order.tsv";
    std::vector<Ranked> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first column is tested, so a '#' inside the string field does not drop the row.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string rankIgnoreCase, rankExact, category;
        std::getline(fields, rankIgnoreCase, '\t');
        std::getline(fields, rankExact, '\t');
        std::getline(fields, category, '\t');
        // The string is taken by offset, not as a fourth tab-separated field, so tabs within it
        // survive. For "12, tab, 15, tab, kana, tab, ア" the offset is 2 + 2 + 4 + 3 = 11, just
        // past the third tab. With fewer than three tabs the offset lies beyond the line and
        // substr throws.
        const std::string text = line.substr(rankIgnoreCase.size() + rankExact.size() + category.size() + 3);
        rows.push_back({std::stoi(rankIgnoreCase), std::stoi(rankExact), TEncoding::GetUTF8().GetString(text)});
    }
    return rows;
}

// Every call returns the same vector, which the quicksort test needs: it compares iterators
// obtained from separate calls.
const std::vector<Ranked>& Reference()
{
    static const std::vector<Ranked> rows = LoadReference();
    return rows;
}

// Rank differences can be any size, while the comparisons are expected to return exactly -1, 0 or
// 1. Ranks 7 and 12 differ by -5, which becomes -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// The parameter chooses the flag passed to the comparison and, with it, the rank column. Two rows
// with equal ranks must compare as equal, not merely as neighbours.
class CollationReference : public ::testing::TestWithParam<bool> {
protected:
    bool ignoreCase() const { return GetParam(); }
    int Rank(const Ranked& r) const { return ignoreCase() ? r.rankIgnoreCase : r.rankExact; }
};

} // namespace

TEST(CollationReferenceData, HasAllStrings)
{
    // The other tests loop over whatever was loaded; this fixed count ties them to the full table.
    EXPECT_EQ(Reference().size(), 2720u);
}

// Every ordered pair, both ways round, by direct comparison, by sort key and by key window.
TEST_P(CollationReference, EveryPairComparesAsWindowsRanksIt)
{
    const auto& rows = Reference();
    std::vector<std::string> keys;
    std::vector<JaKeyWindow> prefixes;
    for (const Ranked& r : rows) {
        keys.push_back(JaSortKey(r.text, ignoreCase()));
        prefixes.push_back(JaSortKeyWindow(r.text, ignoreCase()));
    }
    long long pairs = 0;
    long long wrong = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const int expected = Sign(Rank(rows[i]) - Rank(rows[j]));
            const int direct = CompareJa(rows[i].text, rows[j].text, ignoreCase());
            const int byKey = CompareJaSortKeys(keys[i], keys[j]);
            const int byPrefix = CompareJaKeyWindows(prefixes[i], prefixes[j]);
            const bool settled = byPrefix != 0 || (prefixes[i].complete && prefixes[j].complete);
            ++pairs;
            if (direct != expected || byKey != expected || (settled && byPrefix != expected)) {
                if (++wrong <= 20)
                    ADD_FAILURE() << "\"" << Utf8(rows[i].text) << "\" vs \"" << Utf8(rows[j].text) << "\": expected "
                                  << expected << ", direct " << direct << ", key " << byKey << ", prefix " << byPrefix;
            }
        }
    }
    EXPECT_EQ(pairs, static_cast<long long>(rows.size() * rows.size()));
    EXPECT_EQ(wrong, 0) << "of " << pairs << " ordered pairs";
}

TEST_P(CollationReference, QuicksortOfAShuffledCopyGivesWindowsOrder)
{
    std::vector<Ranked> shuffled = Reference();
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
        TStringList list;
        // The list's flag has the opposite sense of the test's parameter.
        list.SetCaseSensitive(!ignoreCase());
        for (const Ranked& r : shuffled)
            list.Add(r.text);
        list.Sort();

        std::vector<int> ranks;
        for (int i = 0; i < list.Count(); ++i) {
            // The sorted list holds only text, so each string is looked up again in the reference
            // to recover its rank.
            const auto it = std::find_if(Reference().begin(), Reference().end(),
                                         [&](const Ranked& r) { return r.text == list.Strings(i); });
            ASSERT_NE(it, Reference().end());
            ranks.push_back(Rank(*it));
        }
        ASSERT_EQ(ranks.size(), Reference().size());
        // Equal ranks may stand in any order, so the sort need not be stable. Ranks 1, 2, 2, 5, 3
        // stop at index 4, the first one below its predecessor.
        const auto unsortedAt = std::is_sorted_until(ranks.begin(), ranks.end());
        EXPECT_EQ(unsortedAt, ranks.end())
            << "seed " << seed << ": out of order at line " << (unsortedAt - ranks.begin());
    }
}

INSTANTIATE_TEST_SUITE_P(BothFlags, CollationReference, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "IgnoreCase" : "Exact"; });

namespace {

struct Example {
    std::u16string a;
    std::u16string b;
    int ignoreCase; // CompareJa(a, b) with NORM_IGNORECASE
    int exact;      // and with flags 0
};

class CollationExample : public ::testing::TestWithParam<Example> {};

} // namespace

TEST_P(CollationExample, ComparesAsWindowsDoes)
{
    const Example& e = GetParam();
    for (const bool ignoreCase : {true, false}) {
        const int expected = ignoreCase ? e.ignoreCase : e.exact;
        SCOPED_TRACE(ignoreCase ? "NORM_IGNORECASE" : "flags 0");
        EXPECT_EQ(CompareJa(e.a, e.b, ignoreCase), expected);
        // Swapping the arguments must flip the sign exactly, and 0 must stay 0.
        EXPECT_EQ(CompareJa(e.b, e.a, ignoreCase), -expected);
        EXPECT_EQ(CompareJaSortKeys(JaSortKey(e.a, ignoreCase), JaSortKey(e.b, ignoreCase)), expected);
    }
}

// Each row puts the smaller string first, so the expected values are only -1 or 0 and the swapped
// call covers 1. The pair dog and DOG with 0, -1 is equal when case is ignored and otherwise puts
// lower case first. A string containing NUL needs an explicit length, since a plain literal would
// end there.
INSTANTIATE_TEST_SUITE_P(
    Documented, CollationExample,
    ::testing::Values(
        // Hyphen and apostrophe count last, an earlier position weighing more, ' before -.
        Example {u"coop", u"coop-", -1, -1}, Example {u"coop-", u"coo-p", -1, -1}, Example {u"coo-p", u"co-op", -1, -1},
        Example {u"co-op", u"co-o-p", -1, -1}, Example {u"co-o-p", u"co--op", -1, -1},
        Example {u"co--op", u"c-oop", -1, -1}, Example {u"c-oop", u"-coop", -1, -1},
        Example {u"cant", u"cant'", -1, -1}, Example {u"cant'", u"can't", -1, -1}, Example {u"can't", u"ca'nt", -1, -1},
        Example {u"ca'nt", u"'cant", -1, -1}, Example {u"'", u"-", -1, -1},
        // Kana: width, type, size, voicing, the prolonged-sound mark.
        Example {u"ｱ", u"ア", -1, -1}, Example {u"ア", u"あ", -1, -1}, Example {u"ァ", u"ア", -1, -1},
        Example {u"は", u"ば", -1, -1}, Example {u"ば", u"ぱ", -1, -1}, Example {u"ガ", u"ｶﾞ", -1, -1},
        Example {u"カア", u"カー", -1, -1}, Example {u"ｺｰﾋｰ", u"コーヒー", -1, -1}, Example {u"ん", u"ー", -1, -1},
        Example {u"ヿ", u" ", -1, -1},
        // Repeat marks, kanji order.
        Example {u"佐々木", u"佐佐木", 0, 0}, Example {u"人々", u"人人", 0, 0}, Example {u"人間", u"人々", -1, -1},
        Example {u"亜", u"一", -1, -1}, Example {u" ー", u"  ", 0, 0},
        // Case, width, digits, true equalities.
        Example {u"dog", u"DOG", 0, -1}, Example {u"dog", u"Dog", 0, -1}, Example {u"Dog", u"DOG", 0, -1},
        Example {u"a", u"B", -1, -1}, Example {u"x1", u"X1", 0, -1}, Example {u"a", u"ａ", -1, -1},
        Example {u"1", u"１", -1, -1}, Example {u"dog", u"ｄｏｇ", -1, -1}, Example {u"\\", u"¥", 0, 0},
        Example {u"10", u"2", -1, -1}, Example {u"1", u"10", -1, -1}, Example {u"100", u"2", -1, -1},
        Example {u"a10", u"a2", -1, -1}, Example {u"x", std::u16string(u"x\0", 2), 0, 0}, Example {u"", u"", 0, 0},
        // Classes: punctuation < digits < letters < kana < kanji.
        Example {u"~", u"0", -1, -1}, Example {u"9", u"a", -1, -1}, Example {u"z", u"あ", -1, -1},
        Example {u"ん", u"亜", -1, -1}));

// Strings built from the characters that make the comparison take its less common paths (marks with
// every kind of base, nonspace marks, expansions, specials, surrogates, private use, NUL): the sort
// key must order them exactly as the direct comparison does, and the key windows, taken further as
// long as two strings' windows are alike, must settle every pair as it does, also when they leave
// out a beginning that all strings share (marks right after it refer to a base inside it).
namespace {
class CollationConsistency : public ::testing::TestWithParam<std::u16string> {};
} // namespace

TEST_P(CollationConsistency, KeysAndWindowsAgreeWithDirectComparison)
{
    const std::u16string& shared = GetParam();
    const std::u16string alphabet =
        u"aAzZ09 -'＇－~\\¥ａアｱあぁァカガｶﾞﾟはばぱーｰゝゞヽヾ々〻―゠ヿゟ㌔Æß亜一佐人\uE000\uE001\u4E02\u3400"
        u"\u0301\u0308\u02BC\t\x01\x1F";
    const std::u16string pair = u"\xD842\xDFB7"; // 𠮷
    std::mt19937 random(7);
    std::vector<std::u16string> strings = {shared, shared + std::u16string(1, u'\0')};
    for (int n = 0; n < 1200; ++n) {
        std::u16string s = shared;
        const int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) {
            const auto pick = random() % (alphabet.size() + 1);
            s += pick == alphabet.size() ? pair : std::u16string(1, alphabet[pick]);
        }
        strings.push_back(s);
    }
    for (const bool ignoreCase : {true, false}) {
        std::vector<std::string> keys;
        std::vector<std::vector<JaKeyWindow>> windows; // each string's, from depth 0 to the key's end
        for (const auto& s : strings) {
            keys.push_back(JaSortKey(s, ignoreCase));
            windows.emplace_back();
            do {
                windows.back().push_back(
                    JaSortKeyWindow(s, ignoreCase, shared.size(), windows.back().size() * kJaKeyWindowBytes));
            } while (!windows.back().back().complete);
        }
        // A window made from less of a string is the string's own unless it says it reached the end.
        for (std::size_t i = 0; i < strings.size(); i += 7) {
            for (std::size_t depth = 0; depth < windows[i].size() * kJaKeyWindowBytes; depth += kJaKeyWindowBytes) {
                for (std::size_t units = 0; units < strings[i].size(); ++units) {
                    bool reachedEnd = true;
                    const JaKeyWindow part = JaSortKeyWindow(std::u16string_view(strings[i]).substr(0, units),
                                                             ignoreCase, shared.size(), depth, &reachedEnd);
                    const JaKeyWindow& whole = windows[i][depth / kJaKeyWindowBytes];
                    if (!reachedEnd) {
                        ASSERT_TRUE(part.high == whole.high && part.low == whole.low && part.complete == whole.complete)
                            << Utf8(strings[i]) << ", " << units << " units, depth " << depth;
                    }
                }
            }
        }
        // The first windows that differ order the pair; alike to the end, the pair is equal. A key
        // never begins with another one, so alike windows end together (else 99).
        const auto byWindows = [&windows](std::size_t i, std::size_t j) {
            for (std::size_t k = 0;; ++k) {
                const JaKeyWindow& a = windows[i][k];
                const JaKeyWindow& b = windows[j][k];
                if (const int c = CompareJaKeyWindows(a, b); c != 0)
                    return c;
                if (a.complete || b.complete)
                    return a.complete && b.complete ? 0 : 99;
            }
        };
        int wrong = 0;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            for (std::size_t j = 0; j < strings.size(); ++j) {
                const int direct = CompareJa(strings[i], strings[j], ignoreCase);
                const int byKey = CompareJaSortKeys(keys[i], keys[j]);
                const int byWindow = byWindows(i, j);
                if (direct != byKey || direct != byWindow) {
                    if (++wrong <= 10)
                        ADD_FAILURE() << "\"" << Utf8(strings[i]) << "\" vs \"" << Utf8(strings[j]) << "\": direct "
                                      << direct << ", key " << byKey << ", windows " << byWindow;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << (ignoreCase ? "NORM_IGNORECASE" : "flags 0");
    }
}

// Tests are named by index because the parameters hold characters that a test name may not
// contain.
INSTANTIATE_TEST_SUITE_P(SharedBeginnings, CollationConsistency,
                         ::testing::Values(u"", u"カ", u"佐", u"\uE000", u"ｺｰﾋｰ /// ", u"co-op '", u"㌔"),
                         [](const auto& info) { return "Shared" + std::to_string(info.index); });
