// The scheduler's ids: an event cancelled before it is due never runs,
// whether posted by time or by access count; cancelling 0, or an event
// that has run, changes nothing.
#include "platform/sim/scheduler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Scheduler, CancelledEventsNeverRun) {
    sim::Scheduler s;
    std::string ran;
    sim::EventId a = s.at_time(10, sim::EventKind::Happening, [&] { ran += 'a'; });
    sim::EventId b = s.at_time(20, sim::EventKind::Background, [&] { ran += 'b'; });
    sim::EventId c = s.at_access(5, sim::EventKind::Interrupt, [&] { ran += 'c'; });
    sim::EventId d = s.at_access(6, sim::EventKind::Interrupt, [&] { ran += 'd'; });
    EXPECT_NE(a, 0u);
    EXPECT_TRUE(a != b && b != c && c != d);
    s.cancel(b);
    s.cancel(c);
    s.cancel(0);
    s.take(sim::EventKind::Happening)();
    s.cancel(a);  // has run
    EXPECT_TRUE(s.first(sim::EventKind::Background).none());
    EXPECT_EQ(s.interrupts(), 1u);
    s.promote(6, 30);
    ASSERT_FALSE(s.first(sim::EventKind::Interrupt).none());
    s.take(sim::EventKind::Interrupt)();
    EXPECT_EQ(ran, "ad");
    EXPECT_EQ(s.first_ns(), UINT64_MAX);
}

} // namespace
