#include "engine/StringList.h"

#include "engine/Collation.h"
#include "engine/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karvo {

namespace {

[[noreturn]] void ThrowIndexError(int index)
{
    throw EStringListError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")");
}

// The quicksort of the list, step for step, over 0..count-1: compare(i, j) gives -1, 0 or 1 for
// entries i and j, exchange(i, j) swaps them. Which of two equal entries ends up first depends on
// these exact steps. After a partition the ranges l..j and i..r are disjoint and each is sorted on
// its own, so the order in which they are done does not change the result: the smaller one is done
// first and the larger one waits on an explicit stack, which never holds more than log2(count)
// ranges, whatever the input.
//
// `settled(n)` is told each time n more entries have reached their final place, so that a long
// sort can report how far it has come (and be stopped there).
template <class Compare, class Exchange, class Settled>
void QuickSort(int count, Compare compare, Exchange exchange, Settled settled)
{
    struct Range {
        int l;
        int r;
    };
    std::vector<Range> pending;
    pending.push_back({0, count - 1});
    while (!pending.empty()) {
        int l = pending.back().l;
        int r = pending.back().r;
        pending.pop_back();
        for (;;) {
            int i = l;
            int j = r;
            int p = l + (r - l) / 2;
            do {
                // The bounds never stop a scan while the comparison is consistent (the pivot entry,
                // or an entry already exchanged, stops it first); they only guard the memory.
                while (i < r && compare(i, p) < 0)
                    ++i;
                while (j > l && compare(j, p) > 0)
                    --j;
                if (i <= j) {
                    if (i != j)
                        exchange(i, j);
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            const bool left = l < j;
            const bool right = i < r;
            // Between the two ranges, and in a range of one entry, entries are in their place.
            settled((i - j - 1) + (j == l ? 1 : 0) + (i == r ? 1 : 0));
            if (left && right) {
                if (j - l < r - i) {
                    pending.push_back({i, r});
                    r = j;
                } else {
                    pending.push_back({l, j});
                    l = i;
                }
            } else if (left) {
                r = j;
            } else if (right) {
                l = i;
            } else {
                break;
            }
        }
    }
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
    if (!sorted_) {
        items_.push_back(std::move(s));
        return Count() - 1;
    }
    // First entry that does not sort before s.
    int lo = 0;
    int hi = Count();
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
        case TDuplicates::dupError: throw EStringListError("文字列リストに重複した文字列は追加できません");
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
    if (&source == this)
        return;
    Clear();
    defaultEncoding_ = source.defaultEncoding_;
    // A list that was never loaded hands on the system ANSI encoding, so the copy saves as it would.
    encoding_ = source.encoding_ ? *source.encoding_ : TEncoding::GetANSI();
    writeBOM_ = source.writeBOM_;
    lineBreak_ = source.lineBreak_;
    items_.reserve(source.items_.size());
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
    if (value)
        Sort(progress);
    sorted_ = value;
}

void TStringList::Sort(const ProgressFn& progress)
{
    const int count = Count();
    if (count < 2)
        return;
    const bool ignoreCase = !caseSensitive_;
    // One 16-byte key prefix per entry decides most comparisons without touching the strings; equal
    // prefixes fall back to the full comparison. Keys move with their entries. What every entry
    // begins with is left out of the keys, so that they hold what tells the entries apart.
    std::u16string_view shared = items_.front();
    for (const std::u16string& s : items_) {
        const auto end = std::mismatch(shared.begin(), shared.end(), s.begin(), s.end()).first;
        shared = shared.substr(0, static_cast<std::size_t>(end - shared.begin()));
        if (shared.empty())
            break;
    }
    std::vector<JaKeyPrefix> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (const std::u16string& s : items_)
        keys.push_back(JaSortKeyPrefix(s, ignoreCase, shared.size()));

    QuickSort(
        count,
        [&](int i, int j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            const int c = CompareJaKeyPrefixes(keys[a], keys[b]);
            if (c != 0 || i == j)
                return c;
            return CompareJa(items_[a], items_[b], ignoreCase);
        },
        [&](int i, int j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            items_[a].swap(items_[b]);
            std::swap(keys[a], keys[b]);
        },
        [&, settled = 0, reported = 0](int n) mutable {
            settled += n;
            // 100 is the caller's to report, once the sort is over.
            const int percent = static_cast<int>(std::int64_t {settled} * 100 / count);
            if (percent > reported && percent < 100) {
                reported = percent;
                ReportProgress(progress, "sorting", percent);
            }
        });
}

int TStringList::CompareStrings(std::u16string_view s1, std::u16string_view s2) const
{
    return CompareJa(s1, s2, !caseSensitive_);
}

} // namespace karvo
