// The turns the block conversions take at the input, in their blocks' order: one holder at a time,
// whether the waiters spin through a short turn or sleep through a long one, and an end that lets
// no waiter hang.

#include "engine/io/TurnOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace karvo {
namespace {

TEST(TurnOrder, TurnsPassInTheirOrderThroughShortAndLongTurns)
{
    constexpr std::size_t kTurns = 40000;
    TurnOrder turns;
    std::atomic<std::size_t> claimed {0};
    std::vector<std::size_t> taken; // not guarded: only the turns keep the writes apart
    taken.reserve(kTurns);
    int holders = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (std::size_t index = claimed++; index < kTurns; index = claimed++) {
                ASSERT_TRUE(turns.Wait(index));
                overlapped = overlapped || ++holders != 1;
                taken.push_back(index);
                if (index % 5000 == 7) // now and then a turn longer than the others spin
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --holders;
                turns.Next();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(taken.size(), kTurns);
    for (std::size_t i = 0; i < kTurns; ++i)
        ASSERT_EQ(taken[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(TurnOrder, AnEndWakesEveryWaiterWithNoTurn)
{
    TurnOrder turns;
    std::atomic<int> refused {0};
    std::vector<std::thread> waiters;
    for (std::size_t index = 1; index <= 3; ++index) {
        waiters.emplace_back([&, index] {
            if (!turns.Wait(index))
                ++refused;
        });
    }
    ASSERT_TRUE(turns.Wait(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // long enough for the waiters to sleep
    turns.End();
    turns.Next(); // the turn held when the end came gives no other
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(refused, 3);
    EXPECT_FALSE(turns.Wait(0));
}

// More sleepers at once than a waiter's slot keeps apart: waiters whose numbers share a slot all
// sleep, and each turn given still reaches its own.
TEST(TurnOrder, SleepersThatShareASlotEachGetTheirTurn)
{
    constexpr std::size_t kWaiters = 150;
    TurnOrder turns;
    std::vector<std::size_t> taken;
    std::vector<std::thread> waiters;
    for (std::size_t index = kWaiters; index >= 1; --index) {
        waiters.emplace_back([&, index] {
            ASSERT_TRUE(turns.Wait(index));
            taken.push_back(index);
            turns.Next();
        });
    }
    ASSERT_TRUE(turns.Wait(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // long enough for the waiters to sleep
    turns.Next();
    for (std::thread& waiter : waiters)
        waiter.join();
    ASSERT_EQ(taken.size(), kWaiters);
    for (std::size_t i = 0; i < kWaiters; ++i)
        ASSERT_EQ(taken[i], i + 1);
}

} // namespace
} // namespace karvo
