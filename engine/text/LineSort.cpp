#include "engine/text/LineSort.h"

#include "engine/io/Cores.h"
#include "engine/text/Collation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace karvo {

namespace {

// Below this many lines a sort stays on one thread: starting others costs more than it saves.
constexpr int kParallelFrom = 1 << 15;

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

    // Before the threads start: `range` waits for the first that asks.
    void Add(Range range) { waiting_.push_back(range); }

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

// A team of threads for loops whose steps are independent: Run() hands out the steps a chunk at a
// time to the team and the calling thread, and returns when all are done.
class Crew {
public:
    explicit Crew(int threads)
    {
        for (int t = 1; t < threads; ++t)
            threads_.emplace_back([this] { Serve(); });
    }
    ~Crew()
    {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        begun_.notify_all();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Calls `step(from, to)` for chunks that together make 0..n.
    void Run(std::size_t n, const std::function<void(std::size_t, std::size_t)>& step)
    {
        {
            const std::lock_guard lock(mutex_);
            step_ = &step;
            size_ = n;
            chunk_ = std::max<std::size_t>(kSmallestChunk, n / (8 * (threads_.size() + 1)));
            next_.store(0, std::memory_order_relaxed);
            working_ = threads_.size();
            ++round_;
        }
        begun_.notify_all();
        Work();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return working_ == 0; });
        step_ = nullptr;
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    static constexpr std::size_t kSmallestChunk = 1024;

    void Work()
    {
        try {
            for (std::size_t from = next_.fetch_add(chunk_); from < size_; from = next_.fetch_add(chunk_))
                (*step_)(from, std::min(from + chunk_, size_));
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            next_.store(size_, std::memory_order_relaxed);
        }
    }

    void Serve()
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                begun_.wait(lock, [&] { return ended_ || round_ != seen; });
                if (ended_)
                    return;
                seen = round_;
            }
            Work();
            const std::lock_guard lock(mutex_);
            if (--working_ == 0)
                finished_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable begun_;
    std::condition_variable finished_;
    const std::function<void(std::size_t, std::size_t)>* step_ = nullptr;
    std::size_t size_ = 0;
    std::size_t chunk_ = 0;
    std::atomic<std::size_t> next_ {0};
    std::size_t working_ = 0;
    std::uint64_t round_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::vector<std::jthread> threads_; // last: they end before what they use goes
};

// The partition of QuickSortRange, exchange for exchange, given what every entry of l..r compares
// to the pivot as (`against[k - l]`, moved with the entries). Returns where the scans stopped, i and j.
template <class Exchange>
std::pair<int, int> PartitionAsCompared(int l, int r, std::int8_t* against, Exchange exchange)
{
    int i = l;
    int j = r;
    do {
        while (i < r && against[i - l] < 0)
            ++i;
        while (j > l && against[j - l] > 0)
            --j;
        if (i <= j) {
            if (i != j) {
                exchange(i, j);
                std::swap(against[i - l], against[j - l]);
            }
            ++i;
            --j;
        }
    } while (i <= j);
    return {i, j};
}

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
        // A window mostly needs only the line's first units, a byte of its code or more each: as many
        // are asked for first, and more only where the window depends on where they end.
        std::size_t units = shared_ + depth + kJaKeyWindowBytes + 4;
        for (;;) {
            const std::u16string_view start = lines_->Text(line, scratch, units);
            bool reachedEnd = false;
            const JaKeyWindow w = JaSortKeyWindow(start, ignoreCase_, shared_, depth, &reachedEnd);
            if (!reachedEnd || start.size() < units)
                return {w.high, w.low, static_cast<std::uint32_t>(line) | (w.complete ? SortedOrder::kComplete : 0)};
            units = units < kMostAsked ? 4 * units : SIZE_MAX;
        }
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
        std::u16string scratch;
        while (AllAlike(l, r)) {
            depth += static_cast<std::uint32_t>(kJaKeyWindowBytes);
            for (int k = l; k <= r; ++k)
                entries_[k] = Make(entries_[k].line & ~SortedOrder::kComplete, depth, scratch);
        }
        return depth;
    }

private:
    // Beyond this many units a window asks for the whole line.
    static constexpr std::size_t kMostAsked = 64;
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
    // Not zero-filled: every entry is written before it is read. Left in small pages: where the
    // host takes back the memory other programs free, huge ones measured slower to touch first.
    entries_ = std::make_unique_for_overwrite<Entry[]>(size);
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
    if (count < kParallelFrom)
        workers = 1;

    // What every line begins with is left out of the windows, so that they hold what tells the lines
    // apart.
    if (count < 2) {
        for (std::size_t k = 0; k < n; ++k)
            order.entries_[k] = {0, 0, static_cast<std::uint32_t>(k)};
        return order;
    }
    const EntryOrder entries(order.entries_.get(), lines, ignoreCase, lines.SharedUnits());
    std::optional<Crew> crew;
    if (workers > 1)
        crew.emplace(workers);
    {
        const std::function<void(std::size_t, std::size_t)> makeEntries = [&entries, &order](std::size_t from,
                                                                                             std::size_t to) {
            std::u16string scratch;
            for (std::size_t k = from; k < to; ++k)
                order.entries_[k] = entries.Make(k, 0, scratch);
        };
        if (crew)
            crew->Run(n, makeEntries);
        else
            makeEntries(0, n);
    }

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

    // The first partitions, of ranges too big to leave to one thread while the others wait for their
    // parts, compare every entry with the pivot side by side and then take the partition's steps.
    const int big = std::max(kParallelFrom, count / 8);
    SharedRanges ranges(workers);
    {
        const auto against = std::make_unique_for_overwrite<std::int8_t[]>(n);
        std::vector<Range> splitting {all};
        while (!splitting.empty()) {
            const Range range = splitting.back();
            splitting.pop_back();
            if (range.r - range.l < big) {
                ranges.Add(range);
                continue;
            }
            const int l = range.l;
            const int r = range.r;
            const std::uint32_t depth = refine(l, r, range.depth);
            const int p = l + (r - l) / 2;
            crew->Run(static_cast<std::size_t>(r - l + 1), [&](std::size_t from, std::size_t to) {
                for (std::size_t k = from; k < to; ++k)
                    against[k] = static_cast<std::int8_t>(compare(l + static_cast<int>(k), p));
            });
            const auto [i, j] = PartitionAsCompared(l, r, against.get(), exchange);
            addSettled((i - j - 1) + (j == l ? 1 : 0) + (i == r ? 1 : 0));
            report();
            if (l < j)
                splitting.push_back({l, j, depth});
            if (i < r)
                splitting.push_back({i, r, depth});
        }
    }
    crew.reset();

    const auto work = [&](auto&& onSettled, int settledBatch, auto&& whileWaiting) {
        Range range {0, -1, 0};
        while (ranges.Next(range, whileWaiting))
            QuickSortRange(
                range, compare, exchange, refine, onSettled, settledBatch,
                [&ranges](Range r) { return ranges.Offer(r); }, [&ranges] { return ranges.Stopped(); });
    };
    std::vector<std::jthread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back([&] { work(addSettled, kHelperBatch, [] {}); });
    try {
        work(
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
