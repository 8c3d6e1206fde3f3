// The lock the block conversions take turns at the input with: one holder at a time, whether the
// waiters spin through a short turn or sleep through a long one.

#include "engine/Handoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace karvo {
namespace {

TEST(TurnLock, OneHolderAtATimeThroughShortAndLongTurns)
{
    TurnLock lock;
    long counter = 0; // not atomic: only the lock keeps the increments whole
    int holders = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const std::lock_guard guard(lock);
                overlapped = overlapped || ++holders != 1;
                ++counter;
                if (i % 5000 == t) // now and then a turn longer than the others spin
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --holders;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * 20000);
    EXPECT_FALSE(overlapped);
}

} // namespace
} // namespace karvo
