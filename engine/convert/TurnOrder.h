#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace karvo {

// Numbered turns taken one at a time in the order of their numbers, for turns so short that a
// waiter spins through the one before (the block conversions' cuts of the input and their
// writes): a waiter sleeps only through a wait of more than about 50 us (a turn before it that
// waits for the disk). On a virtual machine a sleep and a wake-up through the kernel cost more
// than a short turn.
class TurnOrder {
public:
    // Waits for turn `index`; false once the turns have ended, for every turn from then on.
    bool Wait(std::size_t index)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (unsigned spins = 1;; ++spins) {
            const std::size_t now = turn_.load(std::memory_order_acquire);
            if (now == index)
                return true;
            if (now == kEnded)
                return false;
            if (spins % 1024 == 0 && std::chrono::steady_clock::now() > until)
                turn_.wait(now, std::memory_order_relaxed);
        }
    }
    // Gives the turn after the one held, unless the turns have ended.
    void Next()
    {
        std::size_t now = turn_.load(std::memory_order_relaxed);
        while (now != kEnded && !turn_.compare_exchange_weak(now, now + 1, std::memory_order_release))
            ;
        turn_.notify_all();
    }
    // From any thread: no turn is given any more, and the waiters are woken.
    void End()
    {
        turn_.store(kEnded, std::memory_order_release);
        turn_.notify_all();
    }

private:
    static constexpr std::size_t kEnded = SIZE_MAX;
    std::atomic<std::size_t> turn_ {0};
};

} // namespace karvo
