#include "engine/text/LineSort.h"

#include "engine/io/Cores.h"
#include "engine/io/HeapTuning.h"
#include "engine/text/Collation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace karvo {

namespace {

// Below this many lines a sort stays on one thread: starting others costs more than it saves.
constexpr std::size_t kParallelFrom = 1 << 15;

// A range of entries, and how far into the sort key the windows of its entries are taken: every
// entry of a range has the same key bytes before `depth`.
struct Range {
    int l;
    int r;
    std::uint32_t depth;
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
// Before a range is partitioned, `refine(l, r, depth)` may take its windows further into the key
// and returns the depth they then stand at: only what compare() sees changes, never its answers.
// `settled(n)` is told that n more entries have reached their final place, once at least
// `settledBatch` have (a count that all threads add to is best added to seldom); `stop()` is asked
// between partitions and ends the work early when it says so.
template <class Compare, class Exchange, class Refine, class Settled, class Share, class Stop>
void QuickSortRange(Range start, Compare compare, Exchange exchange, Refine refine, Settled settled, int settledBatch,
                    Share share, Stop stop)
{
    int unreported = 0;
    std::vector<Range> pending;
    pending.push_back(start);
    while (!pending.empty()) {
        int l = pending.back().l;
        int r = pending.back().r;
        std::uint32_t depth = pending.back().depth;
        pending.pop_back();
        for (;;) {
            if (stop())
                return;
            if (unreported >= settledBatch) {
                settled(unreported);
                unreported = 0;
            }
            depth = refine(l, r, depth);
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
            unreported += (i - j - 1) + (j == l ? 1 : 0) + (i == r ? 1 : 0);
            if (left && right) {
                Range later = j - l < r - i ? Range {i, r, depth} : Range {l, j, depth};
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
    settled(unreported);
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

using Entry = SortedOrder::Entry;

// What the quicksort compares: entries by their windows, and the lines behind them where the
// windows leave it open. Copied into every thread (it holds only pointers and settings), so that
// the comparisons read nothing that the other threads write.
class EntryOrder {
public:
    EntryOrder(Entry* entries, const SortableLines& lines, bool ignoreCase, std::size_t shared)
        : entries_(entries), lines_(&lines), ignoreCase_(ignoreCase), shared_(shared)
    {}

    Entry Make(std::size_t line, std::uint32_t depth, std::u16string& scratch) const
    {
        const JaKeyWindow w = JaSortKeyWindow(lines_->Text(line, scratch), ignoreCase_, shared_, depth);
        return {w.high, w.low, static_cast<std::uint32_t>(line) | (w.complete ? SortedOrder::kComplete : 0)};
    }

    int Compare(int i, int j) const
    {
        const Entry& a = entries_[i];
        const Entry& b = entries_[j];
        if (a.high != b.high)
            return a.high < b.high ? -1 : 1;
        if (a.low != b.low)
            return a.low < b.low ? -1 : 1;
        if (i == j || (a.line & b.line & SortedOrder::kComplete) != 0)
            return 0;
        return lines_->Compare(a.line & ~SortedOrder::kComplete, b.line & ~SortedOrder::kComplete, ignoreCase_);
    }

    void Exchange(int i, int j) const { std::swap(entries_[i], entries_[j]); }

    // A range whose entries all have the same window, not the end of their keys, would leave every
    // comparison in it to the lines: its windows are taken further, as far as they stay alike.
    std::uint32_t Refine(int l, int r, std::uint32_t depth) const
    {
        if (r - l < kRefineFrom)
            return depth;
        thread_local std::u16string scratch;
        while (AllAlike(l, r)) {
            depth += static_cast<std::uint32_t>(kJaKeyWindowBytes);
            for (int k = l; k <= r; ++k)
                entries_[k] = Make(entries_[k].line & ~SortedOrder::kComplete, depth, scratch);
        }
        return depth;
    }

private:
    // Smaller ranges compare the few lines they hold: cheaper than new windows for all of them.
    static constexpr int kRefineFrom = 8;

    bool AllAlike(int l, int r) const
    {
        const Entry& first = entries_[l];
        if ((first.line & SortedOrder::kComplete) != 0)
            return false;
        const auto alike = [&first](const Entry& e) { return e.high == first.high && e.low == first.low; };
        // The middle and the end first: most ranges differ there already.
        if (!alike(entries_[l + (r - l) / 2]) || !alike(entries_[r]))
            return false;
        return std::all_of(entries_ + l, entries_ + r + 1, alike);
    }

    Entry* entries_;
    const SortableLines* lines_;
    bool ignoreCase_;
    std::size_t shared_;
};

} // namespace

SortedOrder::SortedOrder(std::size_t size) : size_(size)
{
    // Not zero-filled, and in huge pages where granted: every entry is written before it is read.
    entries_ = std::make_unique_for_overwrite<Entry[]>(size);
    heap::AdviseHugePages(entries_.get(), size * sizeof(Entry));
}

SortedOrder SortJaOrder(const SortableLines& lines, bool ignoreCase, const ProgressFn& progress, int workers)
{
    const std::size_t n = lines.Count();
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("too many lines to sort");
    SortedOrder order(n);
    const int count = static_cast<int>(n);
    // Big sorts share their work among the processor's cores (the calling thread is one of them).
    if (workers <= 0)
        workers = static_cast<int>(UsableCores());
    if (n < kParallelFrom)
        workers = 1;

    // What every line begins with is left out of the windows, so that they hold what tells the lines
    // apart.
    const EntryOrder entries(order.entries_.get(), lines, ignoreCase, lines.SharedUnits());
    {
        const auto makeEntries = [&entries, &order](std::size_t from, std::size_t to) {
            std::u16string scratch;
            for (std::size_t k = from; k < to; ++k)
                order.entries_[k] = entries.Make(k, 0, scratch);
        };
        std::vector<std::jthread> helpers;
        const auto parts = static_cast<std::size_t>(workers);
        for (std::size_t w = 1; w < parts; ++w)
            helpers.emplace_back(makeEntries, n * w / parts, n * (w + 1) / parts);
        makeEntries(0, n / parts);
    }
    if (count < 2)
        return order;

    const auto compare = [entries](int i, int j) { return entries.Compare(i, j); };
    const auto exchange = [entries](int i, int j) { entries.Exchange(i, j); };
    const auto refine = [entries](int l, int r, std::uint32_t depth) { return entries.Refine(l, r, depth); };

    // Progress is reported on the calling thread only, as every report is: it adds what it settles
    // at once, the other threads a few thousand at a time. The count has a cache line of its own,
    // so that adding to it takes nothing from the threads' reads of what stands beside it.
    constexpr int kHelperBatch = 1 << 12;
    alignas(64) std::atomic<std::int64_t> settled {0};
    int reported = 0;
    const auto report = [&] {
        // 100 is the caller's to report, once the sort is over.
        const int percent = static_cast<int>(settled.load(std::memory_order_relaxed) * 100 / count);
        if (percent > reported && percent < 100) {
            reported = percent;
            ReportProgress(progress, "sorting", percent);
        }
    };
    const auto addSettled = [&settled](int k) { settled.fetch_add(k, std::memory_order_relaxed); };
    const Range all {0, count - 1, 0};

    if (workers == 1) {
        QuickSortRange(
            all, compare, exchange, refine,
            [&](int k) {
                addSettled(k);
                report();
            },
            1, [](Range) { return false; }, [] { return false; });
        return order;
    }

    SharedRanges ranges(workers);
    const auto work = [&](Range first, auto&& onSettled, int settledBatch, auto&& whileWaiting) {
        Range range = first;
        bool have = true;
        while (have) {
            QuickSortRange(
                range, compare, exchange, refine, onSettled, settledBatch,
                [&ranges](Range r) { return ranges.Offer(r); }, [&ranges] { return ranges.Stopped(); });
            have = ranges.Next(range, whileWaiting);
        }
    };
    std::vector<std::jthread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back([&] {
            Range none {0, -1, 0};
            if (ranges.Next(none, [] {}))
                work(none, addSettled, kHelperBatch, [] {});
        });
    try {
        work(
            all,
            [&](int k) {
                addSettled(k);
                report();
            },
            1, report);
    } catch (...) {
        // A stop asked for: the other threads end at their next partition.
        ranges.Stop();
        throw;
    }
    return order;
}

} // namespace karvo
