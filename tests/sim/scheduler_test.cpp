// The scheduler's ids: an event cancelled before it is due never runs,
// whether posted by time or by access count; cancelling 0, or an event
// that has run, changes nothing. And the devices' own resets.
#include "platform/sim/pic.h"
#include "platform/sim/scheduler.h"
#include "platform/sim/timer.h"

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

namespace {

// A device's own reset: the power-on state, a pending event of its own
// cancelled, its connections kept.
TEST(DeviceReset, TimerAndInterruptControllerToPowerOn) {
    sim::Scheduler s;
    sim::Pic pic;
    int told = 0;
    pic.changed = [&] { told++; };
    sim::Timer timer;
    timer.scheduler = &s;
    timer.pic = &pic;
    timer.mode = 0;
    timer.start(1000, 0);
    EXPECT_FALSE(s.first(sim::EventKind::Background).none());
    pic.imr = 0xFE;
    pic.raise(0, sim::Stamp{1, 1});
    EXPECT_EQ(told, 1);
    sim::reset(timer);
    sim::reset(pic);
    EXPECT_TRUE(s.first(sim::EventKind::Background).none());
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(timer.reload, 65536u);
    EXPECT_EQ(timer.mode, 3);
    EXPECT_EQ(timer.scheduler, &s);
    EXPECT_EQ(timer.pic, &pic);
    EXPECT_EQ(pic.irr, 0);
    EXPECT_EQ(pic.imr, 0);
    EXPECT_EQ(pic.vector_base, 0x08);
    pic.raise(1, sim::Stamp{2, 2});
    EXPECT_EQ(told, 2);  // still told
}

} // namespace
