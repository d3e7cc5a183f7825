#include "platform/ConnectAttemptSchedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace bildheber {
namespace {

using namespace std::chrono_literals;
using Clock = ConnectAttemptSchedule::Clock;

// One moment of a race: at `at` (from the start), `failures` running attempts fail, then the
// schedule is asked which address to start.
struct Moment {
    std::chrono::milliseconds at;
    int failures;
    std::optional<std::size_t> expectedStart;
};

TEST(ConnectAttemptSchedule, StartsEachAddressWhenTheOnesBeforeAreSlowOrHaveFailed) {
    struct Case {
        const char* name;
        std::size_t addresses;
        std::vector<Moment> moments;
    } cases[] = {
        {"first at once, next after the stagger",
         3,
         {{0ms, 0, 0},
          {0ms, 0, std::nullopt},
          {249ms, 0, std::nullopt},
          {250ms, 0, 1},
          {499ms, 0, std::nullopt},
          {500ms, 0, 2},
          {900ms, 0, std::nullopt}}},
        {"a failure starts the next at once",
         3,
         {{0ms, 0, 0}, {10ms, 1, 1}, {20ms, 0, std::nullopt}, {270ms, 0, 2}}},
        {"one failure among several running waits for the stagger",
         3,
         {{0ms, 0, 0}, {250ms, 0, 1}, {260ms, 1, std::nullopt}, {500ms, 0, 2}}},
        {"every running attempt failed", 3, {{0ms, 0, 0}, {250ms, 0, 1}, {300ms, 2, 2}}},
        {"a single address", 1, {{0ms, 0, 0}, {5000ms, 0, std::nullopt}}},
    };
    for (const Case& c : cases) {
        const Clock::time_point start = Clock::now();
        ConnectAttemptSchedule schedule(c.addresses, 250ms);
        for (const Moment& m : c.moments) {
            for (int i = 0; i < m.failures; ++i) {
                schedule.failed();
            }
            EXPECT_EQ(schedule.startDue(start + m.at), m.expectedStart)
                << c.name << " at " << m.at.count() << " ms";
        }
    }
}

TEST(ConnectAttemptSchedule, TellsWhenTheNextStartIsDueAndWhenAllHaveFailed) {
    const Clock::time_point start = Clock::now();
    ConnectAttemptSchedule schedule(2, 250ms);
    EXPECT_FALSE(schedule.exhausted());
    ASSERT_EQ(schedule.startDue(start), 0u);
    EXPECT_EQ(schedule.nextStart(), start + 250ms);
    schedule.failed();
    EXPECT_LE(schedule.nextStart(), start);  // due at once
    EXPECT_FALSE(schedule.exhausted());
    ASSERT_EQ(schedule.startDue(start + 1ms), 1u);
    EXPECT_EQ(schedule.nextStart(), std::nullopt);
    schedule.failed();
    EXPECT_TRUE(schedule.exhausted());
}

TEST(ConnectAttemptSchedule, NoAddressesIsExhaustedAtOnce) {
    ConnectAttemptSchedule schedule(0, 250ms);
    EXPECT_TRUE(schedule.exhausted());
    EXPECT_EQ(schedule.startDue(Clock::now()), std::nullopt);
}

}  // namespace
}  // namespace bildheber
