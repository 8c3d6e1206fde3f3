// The window's choices as the engine takes them: the items' code pages and the radio groups.

#include "settings/ConversionChoices.h"

#include <gtest/gtest.h>

#include <tuple>

namespace karvo {
namespace {

TEST(CodePagesForItem, ReadsAndWritesWhatTheCaptionsSay)
{
    const std::tuple<int, CodePage, CodePage> table[] = {
        {0, CodePage::Utf16Le, CodePage::ShiftJis},  {1, CodePage::Utf16Le, CodePage::Jis},
        {2, CodePage::Jis, CodePage::ShiftJis},      {3, CodePage::Jis, CodePage::Utf16Le},
        {4, CodePage::ShiftJis, CodePage::Jis},      {5, CodePage::ShiftJis, CodePage::Utf16Le},
        {-1, CodePage::Utf16Le, CodePage::ShiftJis},
    };
    for (const auto& [item, source, target] : table) {
        const CodePagePair pair = CodePagesForItem(item);
        EXPECT_EQ(pair.source, source) << item;
        EXPECT_EQ(pair.target, target) << item;
    }
}

// The first button of each group is the one that does something; the second, and none selected
// (or an index the settings file brought from elsewhere), leave the lines as they come.
TEST(RadioChoices, OnlyTheFirstButtonSortsOrMerges)
{
    EXPECT_TRUE(SortChosen(0));
    EXPECT_TRUE(MergeChosen(0));
    for (const int index : {1, -1, 5}) {
        EXPECT_FALSE(SortChosen(index)) << index;
        EXPECT_FALSE(MergeChosen(index)) << index;
    }
}

} // namespace
} // namespace karvo
