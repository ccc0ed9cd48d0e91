#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <limits>
#include <thread>

#include "shell/runtime.h"

namespace tandrel::shell {
namespace {

using namespace std::chrono;

TEST(Runtime, BlockedTaskDoesNotHoldUpAnother) {
    Runtime rt;
    std::promise<void> second_ran;
    auto second = second_ran.get_future();
    std::atomic<bool> first_saw_second{false};
    // The first task waits for the second: with fewer workers than tasks this would stall.
    rt.spawn([&] { first_saw_second = second.wait_for(seconds(10)) == std::future_status::ready; });
    rt.spawn([&] { second_ran.set_value(); });
    rt.wait_idle();
    EXPECT_TRUE(first_saw_second);
    EXPECT_EQ(rt.running(), 0u);
}

TEST(Runtime, ManyTasksRunSideBySide) {
    Runtime rt;
    constexpr int kTasks = 64;
    std::atomic<int> arrived{0};
    std::atomic<int> all_met{0};
    for (int i = 0; i < kTasks; ++i) {
        rt.spawn([&] {
            ++arrived;
            const auto end = steady_clock::now() + seconds(10);
            while (arrived < kTasks && steady_clock::now() < end)
                std::this_thread::yield();
            if (arrived == kTasks) ++all_met;
        });
    }
    rt.wait_idle();
    EXPECT_EQ(all_met, kTasks);
}

TEST(Runtime, DestructionWaitsForTasksAndSurvivesAThrowingTask) {
    std::atomic<bool> done{false};
    {
        Runtime rt;
        rt.spawn([] { throw std::runtime_error("boom"); });
        rt.spawn([&] {
            std::this_thread::sleep_for(milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

// A task spawned after the last one ended runs on the worker that ran it, without a new thread;
// the runtime still ends every worker when it goes.
TEST(Runtime, AFinishedWorkerTakesTheNextTask) {
    static thread_local int ran_here = 0;
    std::atomic<int> seen{-1};
    {
        Runtime rt;
        rt.spawn([] { ran_here = 1; });
        rt.wait_idle();
        rt.spawn([&] { seen = ran_here; });
        rt.wait_idle();
        // Two at once while one worker waits: the second gets a thread of its own.
        std::promise<void> both;
        auto both_ran = both.get_future().share();
        std::atomic<int> met{0};
        for (int i = 0; i < 2; ++i) {
            rt.spawn([&, both_ran] {
                if (++met == 2) both.set_value();
                (void)both_ran.wait_for(seconds(10));
            });
        }
        rt.wait_idle();
        EXPECT_EQ(met, 2);
    }
    EXPECT_EQ(seen, 1);
}

TEST(SleepDeadline, SplitsIntoSecondsAndNanosAndClampsBeyondTheClock) {
    const auto start = steady_clock::time_point(seconds(1000));
    EXPECT_EQ(sleep_deadline(start, 0), start);
    EXPECT_EQ(sleep_deadline(start, 1500), start + milliseconds(1500));
    EXPECT_EQ(sleep_deadline(start, 86'400'000), start + hours(24));

    const auto far = start + seconds(946'080'000);
    EXPECT_EQ(sleep_deadline(start, std::numeric_limits<std::uint64_t>::max()), far);
    // Just past the clock's end, and just inside it.
    const auto room = duration_cast<milliseconds>(steady_clock::time_point::max() - start);
    const auto room_ms = static_cast<std::uint64_t>(room.count());
    EXPECT_EQ(sleep_deadline(start, room_ms + 1), far);
    EXPECT_EQ(sleep_deadline(start, room_ms), start + milliseconds(room_ms));
}

TEST(SleepMs, NeverEndsBeforeItsTime) {
    // Where a sleep may wake early it mostly does so by a fraction of a millisecond, so short
    // waits, several times over, are what would show it.
    for (std::uint64_t ms : {1, 2, 3, 5, 20, 1, 2, 3, 5, 20}) {
        const auto before = steady_clock::now();
        sleep_ms(ms);
        EXPECT_GE(steady_clock::now() - before, milliseconds(ms)) << ms << " ms";
    }
}

}  // namespace
}  // namespace tandrel::shell
