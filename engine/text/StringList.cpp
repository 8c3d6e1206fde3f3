/*
 * Holds the line operations of the string list: checked access, insertion, removal, copying and
 * sorting. While the sorted flag is set, Add finds the place by binary search, which relies on the
 * lines already standing in CompareStrings order. SetSorted establishes that order through Sort,
 * which has SortJaOrder compute a permutation over a read-only view of the strings and then moves
 * them. Both paths derive the ignore-case argument from the same case setting, so search and sort
 * agree.
 */
#include "engine/text/StringList.h"

#include "engine/io/Exceptions.h"
#include "engine/text/Collation.h"
#include "engine/text/LineSort.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karvo {

namespace {

[[noreturn]] void ThrowIndexError(int index)
{
    throw EStringListError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")",
                           {.index = index});
}

} // namespace

const std::u16string& TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        ThrowIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

int TStringList::Add(std::u16string s)
{
    // An unsorted list appends without looking for duplicates; the duplicates setting matters only
    // below.
    if (!sorted_) {
        items_.push_back(std::move(s));
        return Count() - 1;
    }
    // First entry that does not sort before s.
    int lo = 0;
    int hi = Count();
    // With a, c, e and a new d: mid 1 (c) sorts before d, so lo becomes 2; mid 2 (e) does not, so
    // hi becomes 2 and d goes in at 2.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(items_[static_cast<std::size_t>(mid)], s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < Count() && CompareStrings(items_[static_cast<std::size_t>(lo)], s) == 0) {
        switch (duplicates_) {
        case TDuplicates::dupIgnore: return lo;
        case TDuplicates::dupError: throw EStringListError("文字列リストに重複した文字列は追加できません", {});
        // An accepted duplicate goes in before the entries equal to it, since lo is the first of
        // them.
        case TDuplicates::dupAccept: break;
        }
    }
    items_.insert(items_.begin() + lo, std::move(s));
    return lo;
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        ThrowIndexError(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Clear()
{
    items_.clear();
}

void TStringList::Assign(const TStringList& source)
{
    // Clear would otherwise drop the very lines that are to be copied.
    if (&source == this)
        return;
    Clear();
    defaultEncoding_ = source.defaultEncoding_;
    // A list that was never loaded hands on the system ANSI encoding, so the copy saves as it would.
    encoding_ = source.encoding_ ? *source.encoding_ : TEncoding::GetANSI();
    writeBOM_ = source.writeBOM_;
    lineBreak_ = source.lineBreak_;
    items_.reserve(source.items_.size());
    // Copied in the source's order without Add, so neither the search nor the duplicates setting
    // applies.
    for (const std::u16string& s : source.items_)
        items_.push_back(s);
    caseSensitive_ = source.caseSensitive_;
    duplicates_ = source.duplicates_;
    sorted_ = source.sorted_;
}

void TStringList::Reserve(int n)
{
    if (n > 0)
        items_.reserve(static_cast<std::size_t>(n));
}

void TStringList::SetSorted(bool value, const ProgressFn& progress)
{
    if (value == sorted_)
        return;
    // The flag changes only after the sort returns: when a stop throws out of it, the list still
    // counts as unsorted.
    if (value)
        Sort(progress);
    sorted_ = value;
}

namespace {

// The list's own strings, as a sort sees them.
class ListLines final : public SortableLines {
public:
    explicit ListLines(const std::vector<std::u16string>& items) : items_(items) {}

    std::size_t Count() const override { return items_.size(); }
    std::u16string_view Text(std::size_t i, std::u16string&, std::size_t) const override { return items_[i]; }
    int Compare(std::size_t i, std::size_t j, bool ignoreCase) const override
    {
        return CompareJa(items_[i], items_[j], ignoreCase);
    }
    std::size_t SharedUnits() const override
    {
        if (items_.empty())
            return 0;
        std::u16string_view shared = items_.front();
        // The prefix only shrinks: abcd followed by abx leaves ab, so 2.
        for (const std::u16string_view s : items_) {
            const auto end = std::mismatch(shared.begin(), shared.end(), s.begin(), s.end()).first;
            shared = shared.substr(0, static_cast<std::size_t>(end - shared.begin()));
            if (shared.empty())
                break;
        }
        return shared.size();
    }

private:
    const std::vector<std::u16string>& items_;
};

} // namespace

void TStringList::Sort(const ProgressFn& progress, int workers)
{
    if (items_.size() < 2)
        return;
    // The order holds line numbers only, and no string has moved yet if this throws.
    const SortedOrder order = SortJaOrder(ListLines(items_), !caseSensitive_, progress, workers);
    // The strings move to their places in place, a cycle of the order at a time.
    std::vector<bool> placed(items_.size());
    for (std::size_t start = 0; start < items_.size(); ++start) {
        if (placed[start])
            continue;
        std::u16string held = std::move(items_[start]);
        // For c, a, b the order is 1, 2, 0: c is held, a moves to 0, b to 1, and c closes the
        // cycle at 2.
        for (std::size_t at = start;;) {
            placed[at] = true;
            const std::size_t from = order.Line(at);
            if (from == start) {
                items_[at] = std::move(held);
                break;
            }
            items_[at] = std::move(items_[from]);
            at = from;
        }
    }
}

int TStringList::CompareStrings(std::u16string_view s1, std::u16string_view s2) const
{
    return CompareJa(s1, s2, !caseSensitive_);
}

} // namespace karvo
