/*
 * Checks what a box of file names holds after a name is chosen and after several boxes are
 * cleared. The table cases share one parameterised test: a fake box is filled with the list
 * before, AddFileNameToHistory runs on it, and the items are compared with the list after, padded
 * to kHistoryLength. Two more tests cover a box that refuses an item halfway and the clearing of
 * four boxes that write to one shared log, which shows the order of changes across them.
 */
#include "settings/History.h"

#include "FakeControls.h"
#include "engine/io/Exceptions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace karvo {
namespace {

using test::FakeComboBox;
using Names = std::vector<std::u16string>;

// n1 .. nk
Names Numbered(int from, int to)
{
    Names names;
    for (int i = from; i <= to; ++i) {
        // Each char is widened to one char16_t by the iterator pair below, which is right only
        // because these names are plain ASCII.
        const std::string s = "/data/n" + std::to_string(i) + ".txt";
        names.emplace_back(s.begin(), s.end());
    }
    return names;
}

Names Concat(Names a, const Names& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pads with empty items to the 16 a history holds after an update.
Names Padded(Names names)
{
    names.resize(kHistoryLength);
    return names;
}

struct UpdateCase {
    const char* what;
    Names before;
    std::u16string chosen;
    Names after; // before padding
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.what;
}

class HistoryUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(HistoryUpdate, PutsTheNameAtTheHead)
{
    const UpdateCase& c = GetParam();
    FakeComboBox box(c.before, u"typed text");
    // The list starts with a line left in it, which must not turn up among the box's items.
    TStringList scratch;
    scratch.Add(u"left over from another command");

    AddFileNameToHistory(box, c.chosen, scratch);

    EXPECT_EQ(box.Items(), Padded(c.after));
    EXPECT_EQ(box.ItemIndex(), 0);
    EXPECT_EQ(box.Text(), c.chosen);
}

const Names kFull = Numbered(1, 16);

// In the full cases n16 is the oldest: choosing it moves it to the head and keeps all 16 names,
// while choosing /new pushes it out. With /a, /d, /b, /d in the box, choosing /d removes just the
// first copy, so the later one stays last.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryUpdate,
    ::testing::Values(
        UpdateCase {"EmptyHistory", {}, u"/a/x.txt", {u"/a/x.txt"}},
        UpdateCase {"NewNameInFront", {u"/a", u"/b"}, u"/c", {u"/c", u"/a", u"/b"}},
        UpdateCase {"AlreadyHead", {u"/a", u"/b", u"/c"}, u"/a", {u"/a", u"/b", u"/c"}},
        UpdateCase {"MovedFromMiddle", {u"/a", u"/b", u"/c"}, u"/b", {u"/b", u"/a", u"/c"}},
        UpdateCase {"FullLastMovesToHeadNoneDropped", kFull, kFull[15], Concat({kFull[15]}, Numbered(1, 15))},
        UpdateCase {"FullNewNameDropsOldest", kFull, u"/new", Concat({u"/new"}, Numbered(1, 15))},
        UpdateCase {"FullHeadStays", kFull, kFull[0], kFull},
        UpdateCase {"CaseDiffersIsAnotherName", {u"/A.txt", u"/a.txt"}, u"/a.TXT", {u"/a.TXT", u"/A.txt", u"/a.txt"}},
        UpdateCase {"CaseDiffersOtherStays", {u"/A.txt", u"/a.txt"}, u"/a.txt", {u"/a.txt", u"/A.txt"}},
        UpdateCase {"NoPathNormalisation", {u"/a/../b", u"/b/"}, u"/b", {u"/b", u"/a/../b", u"/b/"}},
        UpdateCase {"DuplicateOnlyHeadCopyGoes", {u"/a", u"/d", u"/b", u"/d"}, u"/d", {u"/d", u"/a", u"/b", u"/d"}},
        // A restored box holds only names, fewer than 16 items; an updated one is padded.
        UpdateCase {"PaddedHistoryStaysPadded", Padded({u"/a", u"/b"}), u"/c", {u"/c", u"/a", u"/b"}},
        UpdateCase {
            "NonAsciiName", {u"/データ/辞書.txt"}, u"/データ/𠮷.txt", {u"/データ/𠮷.txt", u"/データ/辞書.txt"}}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.what); });

TEST(HistoryUpdateFailure, RefusedItemKeepsItemsAddedAndText)
{
    FakeComboBox box({u"/a", u"/b"}, u"typed");
    // The update empties the box and adds the new list from the head: /c and /a fit, and /b is
    // refused at two items. The text still reads as typed, so neither it nor the selection may be
    // set before the last item is in.
    box.RefuseItemsFrom(2);
    TStringList scratch;

    EXPECT_THROW(AddFileNameToHistory(box, u"/c", scratch), EStringListError);
    EXPECT_EQ(box.Items(), (Names {u"/c", u"/a"}));
    EXPECT_EQ(box.Text(), u"typed");
}

TEST(HistoryClear, EmptiesItemsOfAllBoxesThenTheirTexts)
{
    std::vector<std::string> log;
    FakeComboBox boxes[4] = {FakeComboBox({u"/a"}, u"/a"), FakeComboBox({u"/b", u"/c"}, u"typed"),
                             FakeComboBox({}, u"typed too"), FakeComboBox(Padded({u"/d"}), u"/d")};
    IComboBox* pointers[4];
    for (int i = 0; i < 4; ++i) {
        boxes[i].RecordTo(&log, std::to_string(i + 1));
        pointers[i] = &boxes[i];
    }

    // Box 3 has no items but is still cleared, and its typed text goes too.
    ClearHistories(pointers, 4);

    for (const FakeComboBox& box : boxes) {
        EXPECT_EQ(box.ItemCount(), 0);
        EXPECT_EQ(box.Text(), u"");
    }
    EXPECT_EQ(log, (std::vector<std::string> {"1:clear", "2:clear", "3:clear", "4:clear", "1:text", "2:text", "3:text",
                                              "4:text"}));
}

} // namespace
} // namespace karvo
