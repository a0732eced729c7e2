// The machine's scheduler of timed events: due events run earliest first,
// happenings at their moment and interrupts when the flag lets them in;
// its ids: an event cancelled before it is due never runs, whether posted
// by time or by access count; cancelling 0, or an event that has run,
// changes nothing. And the devices' own resets.
#include "tests/support/machine.h"

#include "platform/sim/mouse_driver.h"
#include "platform/sim/pic.h"
#include "platform/sim/scheduler.h"
#include "platform/sim/pit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test {
namespace {

constexpr uint64_t ms = 1'000'000;

// Events of both kinds, posted out of order, by time and by access count,
// while the flag is clear: the happenings run at their moments during the
// wait, the interrupts wait for sti and then come earliest first, events
// due at the same moment in the order they were posted; an interrupt
// counted by accesses is due at the access that reaches it.
TEST_F(TestPc, SchedulerRunsDueEventsEarliestFirst) {
    sim::Machine &m = bus();
    std::vector<std::string> order;
    auto note = [&](const char *what) { return [&order, what] { order.push_back(what); }; };
    uint64_t t0 = m.clock.ns;
    disable();
    m.interrupt_at(t0 + 2 * ms, note("interrupt at 2 ms"));
    m.interrupt_at(t0 + 1 * ms, note("interrupt at 1 ms"));
    m.at_time(t0 + 3 * ms, note("happening at 3 ms"));
    m.at_time(t0 + 1 * ms, note("happening at 1 ms"));
    m.interrupt_at(t0 + 1 * ms, note("interrupt at 1 ms, posted second"));
    m.interrupt_after(1, note("interrupt at the next access"));
    m.at_time(t0 + 1 * ms + 500'000, note("happening at 1.5 ms"));
    delay(4);
    EXPECT_EQ(order, (std::vector<std::string>{"happening at 1 ms", "happening at 1.5 ms", "happening at 3 ms"}))
        << "interrupts held while the flag is clear";
    order.clear();
    enable();
    EXPECT_EQ(order, (std::vector<std::string>{"interrupt at 1 ms", "interrupt at 1 ms, posted second",
                                               "interrupt at 2 ms", "interrupt at the next access"}));
    EXPECT_TRUE(m.interrupts_enabled);
    EXPECT_EQ(m.scheduler.interrupts(), 0u);
}

// A happening comes in the middle of an interrupt's service; an interrupt
// that falls due there waits for the return.
TEST_F(TestPc, HappeningsRunInsideAnInterruptInterruptsWait) {
    sim::Machine &m = bus();
    std::vector<std::string> order;
    m.interrupt_after(1, [&] {
        order.push_back("first");
        m.at_time(m.clock.ns + 1, [&] { order.push_back("happening"); });
        m.interrupt_at(m.clock.ns + 1, [&] { order.push_back("second"); });
        peekb(0x0000, 0x0500);
        peekb(0x0000, 0x0501);
        order.push_back("first returns");
    });
    peekb(0x0000, 0x0600);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "happening", "first returns", "second"}));
}

} // namespace
} // namespace test

namespace {

// Each callback adds its own letter, so ran shows both which events ran and in what order.
TEST(Scheduler, CancelledEventsNeverRun) {
    sim::Scheduler s;
    std::string ran;
    sim::EventId a = s.at_time(10, sim::EventKind::Happening, [&] { ran += 'a'; });
    sim::EventId b = s.at_time(20, sim::EventKind::Background, [&] { ran += 'b'; });
    sim::EventId c = s.at_access(5, sim::EventKind::Interrupt, [&] { ran += 'c'; });
    sim::EventId d = s.at_access(6, sim::EventKind::Interrupt, [&] { ran += 'd'; });
    // Ids given out are never 0 here, which leaves 0 free to mean no event when it is cancelled
    // below.
    EXPECT_NE(a, 0u);
    EXPECT_TRUE(a != b && b != c && c != d);
    s.cancel(b);
    s.cancel(c);
    s.cancel(0);
    // take hands back the callback and the caller runs it, so the event has already left the
    // scheduler when its id is cancelled on the next line.
    s.take(sim::EventKind::Happening)();
    s.cancel(a);  // has run
    EXPECT_TRUE(s.first(sim::EventKind::Background).none());
    // Of the two events posted by access count only d is left, as c was cancelled.
    EXPECT_EQ(s.interrupts(), 1u);
    // 6 is the access count d was posted for. Afterwards an interrupt is first in line, and it
    // must be d, although c had the lower count.
    s.promote(6, 30);
    ASSERT_FALSE(s.first(sim::EventKind::Interrupt).none());
    s.take(sim::EventKind::Interrupt)();
    EXPECT_EQ(ran, "ad");
    // With nothing pending the next due time is the largest value, so a comparison with the clock
    // never finds it reached.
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
    sim::Pit timer;
    timer.scheduler = &s;
    timer.pic = &pic;
    timer.program(0, PIT_ACCESS_LOW_HIGH | PIT_MODE0, 1000, 0);
    EXPECT_FALSE(s.first(sim::EventKind::Background).none());
    pic.imr = 0xFE;
    pic.raise(0, sim::Stamp{1, 1});
    EXPECT_EQ(told, 1);
    sim::reset(timer);
    sim::reset(pic);
    EXPECT_TRUE(s.first(sim::EventKind::Background).none());
    EXPECT_FALSE(timer.channel[0].loaded);
    EXPECT_EQ(timer.channel[0].reload, 65536u);
    EXPECT_EQ(timer.channel[0].mode, 3);
    EXPECT_EQ(timer.scheduler, &s);
    EXPECT_EQ(timer.pic, &pic);
    EXPECT_EQ(pic.irr, 0);
    EXPECT_EQ(pic.imr, 0);
    EXPECT_EQ(pic.vector_base, 0x08);
    pic.raise(1, sim::Stamp{2, 2});
    EXPECT_EQ(told, 2);  // still told
}

} // namespace

namespace {

// The mouse driver's own reset: whatever a program or the hardware changed,
// the driver is as power-on installs it, and a driver that was absent is
// present again.
TEST(DeviceReset, MouseDriverToPowerOn) {
    struct Case {
        const char *what;
        std::function<void(sim::MouseDriver &)> change;
    };
    const Case cases[] = {
        {"untouched", [](sim::MouseDriver &) {}},
        {"absent", [](sim::MouseDriver &m) { m = sim::MouseDriver{}; }},
        {"moved and ranged",
         [](sim::MouseDriver &m) {
             // x lies outside its new range on purpose: a reset that clamped to the old limits 10
             // to 20 could not arrive at 320.
             m.x = -5, m.y = 300;
             m.min_x = 10, m.max_x = 20, m.min_y = -4, m.max_y = 4;
         }},
        {"ratio and fractions",
         [](sim::MouseDriver &m) {
             m.ratio_x = 1, m.ratio_y = 200;
             m.remainder_x = 7, m.remainder_y = -3;
         }},
        {"counted and read",
         [](sim::MouseDriver &m) {
             m.counted_x = 65535, m.counted_y = 12;
             m.read_x = 3, m.read_y = 4;
         }},
        {"buttons held, pressed and released",
         [](sim::MouseDriver &m) {
             m.buttons = sim::MOUSE_LEFT | sim::MOUSE_MIDDLE;
             for (int i = 0; i < 3; i++) {
                 // One entry for each of three buttons, none left at 0, so a reset that misses an
                 // entry is caught.
                 m.presses[i] = static_cast<uint16_t>(i + 1), m.releases[i] = 9;
                 m.press_x[i] = m.press_y[i] = m.release_x[i] = m.release_y[i] = 77;
             }
         }},
        {"handler and event",
         [](sim::MouseDriver &m) {
             m.mask = 0x7F;
             m.handler = {0x1234, 0x0010};
             m.event_x = 5, m.event_y = -6;
             m.event_buttons = sim::MOUSE_RIGHT;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim::MouseDriver m;
        // The first reset gives the installed driver, the change disturbs it, and the second reset
        // is the one checked.
        sim::reset(m);
        c.change(m);
        sim::reset(m);
        EXPECT_TRUE(m.present);
        // The middle of the 640 by 200 range checked below: 640 / 2 and 200 / 2.
        EXPECT_EQ(m.x, 320);
        EXPECT_EQ(m.y, 100);
        EXPECT_EQ(m.min_x, 0);
        EXPECT_EQ(m.max_x, 639);
        EXPECT_EQ(m.min_y, 0);
        EXPECT_EQ(m.max_y, 199);
        // Mickeys for 8 pixels: vertical movement needs twice as many as horizontal.
        EXPECT_EQ(m.ratio_x, 8);
        EXPECT_EQ(m.ratio_y, 16);
        EXPECT_EQ(m.remainder_x, 0);
        EXPECT_EQ(m.remainder_y, 0);
        EXPECT_EQ(m.counted_x, 0);
        EXPECT_EQ(m.counted_y, 0);
        EXPECT_EQ(m.read_x, 0);
        EXPECT_EQ(m.read_y, 0);
        EXPECT_EQ(m.buttons, 0);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(m.presses[i], 0);
            EXPECT_EQ(m.releases[i], 0);
            // The OR is 0 only if all four positions are 0, negative ones included.
            EXPECT_EQ(m.press_x[i] | m.press_y[i] | m.release_x[i] | m.release_y[i], 0);
        }
        EXPECT_EQ(m.mask, 0);
        EXPECT_EQ(m.handler.seg, 0);
        EXPECT_EQ(m.handler.off, 0);
        EXPECT_EQ(m.event_x, 0);
        EXPECT_EQ(m.event_y, 0);
        EXPECT_EQ(m.event_buttons, 0);
    }
}

} // namespace
