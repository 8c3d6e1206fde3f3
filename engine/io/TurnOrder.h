#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace karvo {

// Numbered turns taken one at a time in the order of their numbers (the block conversions' cuts
// of the input and their writes). A waiter spins a little, for a turn before it that is about to
// end, then sleeps until its own turn comes: each waiter sleeps on a slot of its number's, so
// that a turn given wakes the one waiter it is for and not every other. Spinning longer measured
// no faster and burnt a core a waiter: on all cores the waiting cost 2.7 times the CPU time of
// the work on one (libstdc++'s own wait spins and yields before it sleeps).
class TurnOrder {
public:
    // Waits for turn `index`; false once the turns have ended, for every turn from then on.
    bool Wait(std::size_t index)
    {
        for (unsigned spins = 0; spins < kSpins; ++spins) {
            const std::size_t now = turn_.load(std::memory_order_acquire);
            if (now == index)
                return true;
            if (now == kEnded)
                return false;
            Pause();
        }
        Slot& slot = slots_[index % kSlots];
        for (;;) {
            // Counted as sleeping before the turn is looked at again: Next() either sees the
            // sleeper and wakes it, or gave the turn before it was looked at.
            slot.sleepers.fetch_add(1, std::memory_order_seq_cst);
            const std::uint32_t seen = slot.woken.load(std::memory_order_seq_cst);
            const std::size_t now = turn_.load(std::memory_order_seq_cst);
            if (now != index && now != kEnded)
                Sleep(slot.woken, seen);
            slot.sleepers.fetch_sub(1, std::memory_order_relaxed);
            if (now == index)
                return true;
            if (now == kEnded)
                return false;
        }
    }
    // Gives the turn after the one held, unless the turns have ended.
    void Next()
    {
        std::size_t now = turn_.load(std::memory_order_relaxed);
        while (now != kEnded && !turn_.compare_exchange_weak(now, now + 1, std::memory_order_seq_cst))
            ;
        if (now != kEnded)
            Wake(slots_[(now + 1) % kSlots]);
    }
    // From any thread: no turn is given any more, and the waiters are woken.
    void End()
    {
        turn_.store(kEnded, std::memory_order_seq_cst);
        for (Slot& slot : slots_)
            Wake(slot);
    }

private:
    static constexpr std::size_t kEnded = SIZE_MAX;
    // About a microsecond and a half of pauses on current processors.
    static constexpr unsigned kSpins = 64;
    // More than the waiters there can be at once (one a converting thread): a slot has one.
    static constexpr std::size_t kSlots = 64;

    struct alignas(64) Slot {
        std::atomic<std::uint32_t> woken {0}; // counts the wake-ups, so that a sleep never misses one
        std::atomic<std::uint32_t> sleepers {0};
    };

    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    static void Wake(Slot& slot)
    {
        slot.woken.fetch_add(1, std::memory_order_seq_cst);
        if (slot.sleepers.load(std::memory_order_seq_cst) == 0)
            return;
#ifdef __linux__
        ::syscall(SYS_futex, &slot.woken, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
        slot.woken.notify_all();
#endif
    }

    static void Sleep(std::atomic<std::uint32_t>& woken, std::uint32_t seen)
    {
#ifdef __linux__
        // Returns at once when a wake-up came since `seen`, on a signal, or spuriously: the caller looks again.
        ::syscall(SYS_futex, &woken, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
        woken.wait(seen, std::memory_order_seq_cst);
#endif
    }

    std::atomic<std::size_t> turn_ {0};
    Slot slots_[kSlots];
};

} // namespace karvo
