#include "engine/text/StringList.h"

#include "engine/io/Cores.h"
#include "engine/io/Exceptions.h"
#include "engine/io/HeapTuning.h"
#include "engine/text/Collation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace karvo {

namespace {

// Below this many entries a sort stays on one thread: starting others costs more than it saves.
constexpr int kParallelFrom = 1 << 15;

[[noreturn]] void ThrowIndexError(int index)
{
    throw EStringListError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")",
                           {.index = index});
}

struct Range {
    int l;
    int r;
};

// The quicksort of the list, step for step: compare(i, j) gives -1, 0 or 1 for entries i and j,
// exchange(i, j) swaps them. Which of two equal entries ends up first depends on these exact
// steps. After a partition the ranges l..j and i..r are disjoint and each is sorted on its own,
// so neither the order in which they are done nor the thread that does them changes the result:
// that is what lets several threads share one sort and still give the single thread's order.
//
// Sorts the range `start` and every range split from it, except those that `share(range)` takes
// (it returns true when another thread will sort that one). The smaller part is done first and
// the larger one waits on an explicit stack, which never holds more than log2(count) ranges.
// `settled(n)` is told each time n more entries have reached their final place; `stop()` is asked
// between partitions and ends the work early when it says so.
template <class Compare, class Exchange, class Settled, class Share, class Stop>
void QuickSortRange(Range start, Compare compare, Exchange exchange, Settled settled, Share share, Stop stop)
{
    std::vector<Range> pending;
    pending.push_back(start);
    while (!pending.empty()) {
        int l = pending.back().l;
        int r = pending.back().r;
        pending.pop_back();
        for (;;) {
            if (stop())
                return;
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
                Range later = j - l < r - i ? Range {i, r} : Range {l, j};
                if (j - l < r - i)
                    r = j;
                else
                    l = i;
                if (!share(later))
                    pending.push_back(later);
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

// Ranges waiting for a thread, shared by the threads of one sort.
class SharedRanges {
public:
    // Every thread counts as busy until it first asks for a range.
    explicit SharedRanges(int threads) : threads_(threads) {}

    // Takes `range` for whichever thread is idle, if one is and the range is worth the handover.
    bool Offer(Range range)
    {
        if (range.r - range.l < kWorthSharing || idleHint_.load(std::memory_order_relaxed) == 0)
            return false;
        {
            const std::lock_guard lock(mutex_);
            if (idle_ == 0)
                return false;
            waiting_.push_back(range);
        }
        changed_.notify_one();
        return true;
    }

    // The next range for this thread; false when the sort is over (or stopped). `whileWaiting` is
    // called now and then while the thread has nothing to do.
    template <class Waiting>
    bool Next(Range& range, Waiting whileWaiting)
    {
        std::unique_lock lock(mutex_);
        ++idle_;
        idleHint_.store(idle_, std::memory_order_relaxed);
        changed_.notify_all();
        for (;;) {
            if (stopped_)
                return false;
            if (!waiting_.empty()) {
                range = waiting_.back();
                waiting_.pop_back();
                --idle_;
                idleHint_.store(idle_, std::memory_order_relaxed);
                return true;
            }
            if (idle_ == threads_)
                return false; // nobody is sorting and nothing waits: done
            if (changed_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout) {
                lock.unlock();
                whileWaiting();
                lock.lock();
            }
        }
    }

    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        stoppedHint_.store(true, std::memory_order_relaxed);
        changed_.notify_all();
    }
    bool Stopped() const { return stoppedHint_.load(std::memory_order_relaxed); }

private:
    // Smaller ranges are sorted where they are: a handover costs more than they take.
    static constexpr int kWorthSharing = 1 << 13;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Range> waiting_;
    int threads_;
    int idle_ = 0;
    std::atomic<int> idleHint_ {0};
    bool stopped_ = false;
    std::atomic<bool> stoppedHint_ {false};
};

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
        case TDuplicates::dupError: throw EStringListError("文字列リストに重複した文字列は追加できません", {});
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

namespace {

template <class Items>
void SortItems(Items& items, bool ignoreCase, const ProgressFn& progress, int workers)
{
    const int count = static_cast<int>(items.size());
    if (count < 2)
        return;
    // One 16-byte key prefix per entry decides most comparisons without touching the strings; equal
    // prefixes fall back to the full comparison. Keys move with their entries. What every entry
    // begins with is left out of the keys, so that they hold what tells the entries apart.
    std::u16string_view shared = items.front();
    for (const std::u16string_view s : items) {
        const auto end = std::mismatch(shared.begin(), shared.end(), s.begin(), s.end()).first;
        shared = shared.substr(0, static_cast<std::size_t>(end - shared.begin()));
        if (shared.empty())
            break;
    }
    // Big sorts share their work among the processor's cores (the calling thread is one of them).
    if (workers <= 0)
        workers = static_cast<int>(UsableCores());
    if (count < kParallelFrom)
        workers = 1;

    // Not zero-filled, and in huge pages where granted: every key is written before it is read, and
    // on some machines the first touch of a small page costs more than filling it.
    const std::unique_ptr<JaKeyPrefix[], decltype(&std::free)> keys(
        static_cast<JaKeyPrefix*>(std::malloc(static_cast<std::size_t>(count) * sizeof(JaKeyPrefix))), &std::free);
    if (!keys)
        throw std::bad_alloc();
    heap::AdviseHugePages(keys.get(), static_cast<std::size_t>(count) * sizeof(JaKeyPrefix));
    {
        const auto makeKeys = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k)
                keys[k] = JaSortKeyPrefix(items[k], ignoreCase, shared.size());
        };
        std::vector<std::jthread> helpers;
        const auto n = static_cast<std::size_t>(count);
        for (int w = 1; w < workers; ++w)
            helpers.emplace_back(makeKeys, n * static_cast<std::size_t>(w) / static_cast<std::size_t>(workers),
                                 n * static_cast<std::size_t>(w + 1) / static_cast<std::size_t>(workers));
        makeKeys(0, n / static_cast<std::size_t>(workers));
    }

    const auto compare = [&](int i, int j) {
        const auto a = static_cast<std::size_t>(i);
        const auto b = static_cast<std::size_t>(j);
        const int c = CompareJaKeyPrefixes(keys[a], keys[b]);
        if (c != 0 || i == j)
            return c;
        return CompareJa(items[a], items[b], ignoreCase);
    };
    const auto exchange = [&](int i, int j) {
        const auto a = static_cast<std::size_t>(i);
        const auto b = static_cast<std::size_t>(j);
        std::swap(items[a], items[b]);
        std::swap(keys[a], keys[b]);
    };

    // Progress is reported on the calling thread only, as every report is.
    std::atomic<std::int64_t> settled {0};
    int reported = 0;
    const auto report = [&] {
        // 100 is the caller's to report, once the sort is over.
        const int percent = static_cast<int>(settled.load(std::memory_order_relaxed) * 100 / count);
        if (percent > reported && percent < 100) {
            reported = percent;
            ReportProgress(progress, "sorting", percent);
        }
    };
    const auto addSettled = [&settled](int n) { settled.fetch_add(n, std::memory_order_relaxed); };

    if (workers == 1) {
        QuickSortRange(
            Range {0, count - 1}, compare, exchange,
            [&](int n) {
                addSettled(n);
                report();
            },
            [](Range) { return false; }, [] { return false; });
        return;
    }

    SharedRanges ranges(workers);
    const auto work = [&](Range first, auto&& onSettled, auto&& whileWaiting) {
        Range range = first;
        bool have = true;
        while (have) {
            QuickSortRange(
                range, compare, exchange, onSettled, [&ranges](Range r) { return ranges.Offer(r); },
                [&ranges] { return ranges.Stopped(); });
            have = ranges.Next(range, whileWaiting);
        }
    };
    std::vector<std::jthread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back([&] {
            Range none {0, -1};
            if (ranges.Next(none, [] {}))
                work(none, addSettled, [] {});
        });
    try {
        work(
            Range {0, count - 1},
            [&](int n) {
                addSettled(n);
                report();
            },
            report);
    } catch (...) {
        // A stop asked for: the other threads end at their next partition.
        ranges.Stop();
        throw;
    }
}

} // namespace

void TStringList::Sort(const ProgressFn& progress, int workers)
{
    SortItems(items_, !caseSensitive_, progress, workers);
}

void SortJa(std::span<std::u16string_view> items, bool ignoreCase, const ProgressFn& progress, int workers)
{
    SortItems(items, ignoreCase, progress, workers);
}

int TStringList::CompareStrings(std::u16string_view s1, std::u16string_view s2) const
{
    return CompareJa(s1, s2, !caseSensitive_);
}

} // namespace karvo
