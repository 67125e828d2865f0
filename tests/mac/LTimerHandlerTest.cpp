/*
 * Tests one-shot timers of LTimerHandler without real waiting: a manual clock is moved by hand and
 * a null run loop is turned once per step. Owner records the id and clock time of a firing, and
 * tests compare these with the fixed start time plus the expected delay. A timer fires only during
 * a loop turn, so moving the clock alone shows nothing. Some tests set, reset or destroy timers
 * from inside the callback, where the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "mac/windows/LTimerHandler.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"

namespace {

// A timer owner that logs its firings. The clock pointer must be set before a timer can fire,
// because EvTimer reads it unchecked; the clock must also outlive the timers.
struct Owner : LTimerHandler {
    std::vector<std::pair<int, int64_t>> fired; // id, monotonic microseconds
    std::function<void(int)> onTimer;
    const PClock* clock = nullptr;
    void EvTimer(int id) override
    {
        // The firing is stored before onTimer runs, so a callback that looks at fired.size()
        // already counts itself. Times are in microseconds: 26 ms after the start at 1000 s is
        // 1000026000.
        fired.emplace_back(id, clock->GetMonotonicTime().seconds * 1000000 + clock->GetMonotonicTime().microseconds);
        if (onTimer)
            onTimer(id);
    }
};

class LTimerHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.SetMonotonicTime(1000, 0);
        owner.clock = &clock;
    }
    // Moves the clock in steps of one millisecond, one loop turn each.
    void AdvanceMs(int ms)
    {
        // Small steps let a timer fire in the very millisecond it is due, so the recorded times
        // are exact. One large step would give timers due at different times the same late time.
        for (int i = 0; i < ms; ++i) {
            clock.Advance(1000);
            loop->RunOnce(0);
        }
    }
    // The start time in microseconds, not the current one: it matches the 1000 seconds from SetUp
    // and does not move with the clock.
    int64_t Now() const { return 1000000000; }

    // The order of these members matters: they are destroyed from the bottom up, so the owner
    // drops its timers while the loop is still installed, and the loop goes before the clock it
    // points to.
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
    Owner owner;
};

// The second call at 10 ms restarts the count, so the timer is due at 10 + 16 = 26 ms. The check
// at 25 ms lies past the first deadline of 16 ms and shows that it was replaced.
TEST_F(LTimerHandlerTest, SettingTwiceFiresOnceAfterTheSecondCall)
{
    owner.TimerSet(1, 16);
    AdvanceMs(10);
    owner.TimerSet(1, 16);
    AdvanceMs(15);
    EXPECT_TRUE(owner.fired.empty());
    AdvanceMs(1);
    ASSERT_EQ(owner.fired.size(), 1u);
    EXPECT_EQ(owner.fired[0], std::make_pair(1, Now() + 26000));
    // One-shot: it stays installed but fires no more.
    AdvanceMs(100);
    EXPECT_EQ(owner.fired.size(), 1u);
    EXPECT_TRUE(owner.HasTimer(1));
}

// In the first pair the timer is due at 10 + 30 = 40 ms instead of 100, in the second at 10 + 50 =
// 60 instead of 20. The 200 ms afterwards would bring out a leftover of the first setting.
TEST_F(LTimerHandlerTest, SettingAgainBeforeItFiredTakesTheNewInterval)
{
    // Shorter, then longer: each time counted from the second call.
    for (const auto& [first, second] : {std::make_pair(100u, 30u), std::make_pair(20u, 50u)}) {
        owner.fired.clear();
        owner.TimerSet(2, first);
        AdvanceMs(10);
        owner.TimerSet(2, second);
        AdvanceMs(int(second) - 1);
        EXPECT_TRUE(owner.fired.empty()) << first << " then " << second;
        AdvanceMs(1);
        ASSERT_EQ(owner.fired.size(), 1u) << first << " then " << second;
        AdvanceMs(200);
        EXPECT_EQ(owner.fired.size(), 1u);
    }
}

TEST_F(LTimerHandlerTest, SettingAgainFromEvTimerGivesAPeriod)
{
    // Sets the timer again after the first and second firing but not after the third, which gives
    // firings at 16, 32 and 48 ms and then silence.
    owner.onTimer = [&](int id) {
        if (owner.fired.size() < 3)
            owner.TimerSet(id, 16);
    };
    owner.TimerSet(4, 16);
    AdvanceMs(100);
    ASSERT_EQ(owner.fired.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(owner.fired[i].second, Now() + int64_t(i + 1) * 16000);
}

TEST_F(LTimerHandlerTest, AResetInsideEvTimerStopsItAndASetAfterwardsReArms)
{
    int round = 0;
    // The first firing, at 5 ms, removes the timer and sets a new one, due at 5 + 16 = 21 ms. The
    // second only removes it, so the id is gone afterwards.
    owner.onTimer = [&](int id) {
        owner.TimerReset(id);
        EXPECT_FALSE(owner.HasTimer(id));
        if (++round == 1)
            owner.TimerSet(id, 16); // a new timer under the same id
    };
    owner.TimerSet(2, 5);
    AdvanceMs(5);
    ASSERT_EQ(owner.fired.size(), 1u);
    EXPECT_TRUE(owner.HasTimer(2));
    AdvanceMs(16);
    ASSERT_EQ(owner.fired.size(), 2u);
    EXPECT_EQ(owner.fired[1].second, Now() + 21000);
    EXPECT_FALSE(owner.HasTimer(2));
    AdvanceMs(50);
    EXPECT_EQ(owner.fired.size(), 2u);
}

TEST_F(LTimerHandlerTest, NegativeIdsAndUnknownResetsDoNothing)
{
    // With an interval of 0 an accepted timer would fire at the next turn, so five silent turns
    // show that the negative id was refused.
    owner.TimerSet(-1, 0);
    owner.TimerReset(-1);
    owner.TimerReset(77);
    EXPECT_FALSE(owner.HasTimer(-1));
    AdvanceMs(5);
    EXPECT_TRUE(owner.fired.empty());
}

TEST_F(LTimerHandlerTest, ZeroMillisecondsFiresAtTheNextTurn)
{
    owner.TimerSet(3, 0);
    // Even with no delay, EvTimer is not called from within TimerSet; it waits for the loop turn.
    // The clock has not moved, so the recorded time is the start time.
    EXPECT_TRUE(owner.fired.empty());
    loop->RunOnce(0);
    ASSERT_EQ(owner.fired.size(), 1u);
    EXPECT_EQ(owner.fired[0], std::make_pair(3, Now()));
}

TEST_F(LTimerHandlerTest, DestroyingTheOwnerOrItsTimersStopsEveryTimer)
{
    {
        Owner doomed;
        doomed.clock = &clock;
        doomed.TimerSet(1, 5);
        doomed.TimerSet(2, 10);
    }
    AdvanceMs(20); // no call reaches the destroyed owner

    // TimerDestroy from inside EvTimer: the other ids never fire.
    owner.onTimer = [&](int) { owner.TimerDestroy(); };
    owner.TimerSet(1, 5);
    owner.TimerSet(2, 5);
    owner.TimerSet(3, 6);
    AdvanceMs(20);
    EXPECT_EQ(owner.fired.size(), 1u);
    EXPECT_FALSE(owner.HasTimer(1));
    EXPECT_FALSE(owner.HasTimer(3));
}

TEST_F(LTimerHandlerTest, EvTimerRunsOutsideTheLock)
{
    // Another thread must be able to take the owner's lock while EvTimer
    // runs; under the lock it would block until EvTimer returned.
    bool otherThreadGotThrough = false;
    owner.onTimer = [&](int) {
        // launch::async forces a real second thread. Id 99 is unknown, so the call changes no
        // timer and only has to get through the lock.
        std::future<void> other = std::async(std::launch::async, [&] { owner.TimerReset(99); });
        otherThreadGotThrough = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    owner.TimerSet(1, 1);
    AdvanceMs(1);
    ASSERT_EQ(owner.fired.size(), 1u);
    EXPECT_TRUE(otherThreadGotThrough);
}

TEST_F(LTimerHandlerTest, ATimerOfALoopThatWentAwayIsMadeAgainOnTheCurrentLoop)
{
    PManualClock other;
    other.SetMonotonicTime(50, 0);
    {
        PRef<PRunLoop> first = PRef<PRunLoop>::Adopt(new PNullRunLoop(&other));
        // Declared after the loop, so the installation ends before the loop it names. Timer 1 is
        // set on that loop and clock, and the id stays with the owner when both are gone.
        PRunLoopInstallation inner(first.Get());
        owner.TimerSet(1, 5);
    }
    // The first loop is gone: setting the id again arms it on this one.
    owner.TimerSet(1, 5);
    AdvanceMs(5);
    ASSERT_EQ(owner.fired.size(), 1u);
    EXPECT_EQ(owner.fired[0].second, Now() + 5000);
}

} // namespace
