// How the virtual PC interrupts a program and reaches its far handlers.
#include "tests/support/machine.h"
#include "platform/sim/mouse_driver.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

uint64_t idle_until(const volatile bool &flag);  // idle_loop.cpp

namespace {

REGS seen_by_first, seen_by_second;
void first_handler(const REGS *r) { seen_by_first = *r; }
void second_handler(const REGS *r) { seen_by_second = *r; }

// farhandler() gives each handler one address, the same on every call; a
// far call there runs it with the caller's registers. A far call anywhere
// else would jump into whatever is there: a MachineFault that names the
// address, with the flag as it was and nothing run.
TEST_F(TestPc, FarHandlerAddressesReachTheirHandlers) {
    seen_by_first = seen_by_second = {};
    FARADDR a = farhandler(first_handler), b = farhandler(second_handler);
    EXPECT_EQ(farhandler(first_handler).off, a.off);
    EXPECT_NE(a.off, b.off);
    REGS regs = {0x0003, 0x0001, 100, 50, 7, 8, 0, 0, 0};
    sim::pc().call_far(b, regs);
    EXPECT_EQ(seen_by_second.cx, 100);
    EXPECT_EQ(seen_by_second.dx, 50);
    EXPECT_EQ(seen_by_first.ax, 0) << "the other handler did not run";
    struct Case {
        const char *name;
        FARADDR to;
        const char *message;
    } faults[] = {
        {"beyond the registered handlers", {b.seg, static_cast<uint16_t>(b.off + 0x100)},
         "far call to F000:E104, where the virtual PC has no code"},
        {"in another segment", {0x1234, a.off}, "far call to 1234:E000, where the virtual PC has no code"},
        {"between two entries", {a.seg, static_cast<uint16_t>(a.off + 2)},
         "far call to F000:E002, where the virtual PC has no code"},
        {"null", {0, 0}, "far call to 0000:0000, where the virtual PC has no code"},
    };
    for (const Case &c : faults) {
        try {
            sim::pc().call_far(c.to, {0x0009, 0, 0, 0, 0, 0, 0, 0, 0});
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const sim::MachineFault &f) {
            EXPECT_STREQ(f.what(), c.message) << c.name;
        }
        EXPECT_TRUE(bus().interrupts_enabled) << c.name;
    }
    EXPECT_EQ(seen_by_first.ax, 0);
    EXPECT_EQ(seen_by_second.ax, 3);
}

// An interrupt comes in before the access it is due at, never while the
// flag is clear (it waits for sti), runs with the flag clear, and its
// return sets the flag again.
TEST_F(TestPc, InterruptsWaitForTheFlagAndRestoreIt) {
    sim::Machine &bus = sim::pc();
    std::vector<uint64_t> delivered;  // access count at each delivery
    bool flag_inside = true;
    auto service = [&] {
        delivered.push_back(bus.accesses);
        flag_inside = bus.interrupts_enabled;
    };

    uint64_t start = bus.accesses;
    bus.interrupt_after(3, service);
    for (int i = 0; i < 5; i++)
        peekb(0x0000, 0x0500);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], start + 3) << "at the third access from scheduling";
    EXPECT_FALSE(flag_inside);
    EXPECT_TRUE(bus.interrupts_enabled);

    disable();
    bus.interrupt_after(1, service);
    for (int i = 0; i < 5; i++)
        peekb(0x0000, 0x0500);
    EXPECT_EQ(delivered.size(), 1u) << "held while the flag is clear";
    enable();
    EXPECT_EQ(delivered.size(), 2u) << "delivered at sti";

    // a wait lets time-scheduled interrupts in on the way
    bus.interrupt_at(bus.clock.ns + 30'000'000, service);
    delay(60);
    EXPECT_EQ(delivered.size(), 3u);
}

// An interrupt due at the k-th access from now comes in just before that
// access: its own accesses lie between the program's (k-1)-th and k-th.
TEST_F(TestPc, InterruptAtExactlyTheKthAccess) {
    for (uint16_t k : {1, 2, 5, 6}) {
        sim::power_on();
        bus().interrupt_after(k, [] { pokeb(0x0000, 0x0700, 0xEE); });
        for (uint16_t i = 0; i < 6; i++)
            peekb(0x0000, static_cast<uint16_t>(0x0500 + i));
        std::vector<Expect> want;
        for (uint16_t i = 0; i < 6; i++) {
            if (i == k - 1)
                want.push_back({sim::Op::Write8, 0x0000, 0x0700, 0xEE});
            want.push_back(rd8(0x0000, static_cast<uint16_t>(0x0500 + i), 0));
        }
        EXPECT_TRUE(accesses_are(events(), want)) << "k = " << k;
    }
}

// No interrupt comes in while another is served, whatever the service does
// with the flag; the next one follows when it returns, and the return
// leaves the flag set as it was.
TEST_F(TestPc, InterruptsNeverNest) {
    struct Case {
        const char *name;
        std::function<void()> inside;
    } cases[] = {
        {"enable()", [] { enable(); }},
        {"enable(), then accesses", [] { enable(); peekb(0x0000, 0x0500); peekb(0x0000, 0x0501); }},
        {"disable()", [] { disable(); }},
        {"enable() and a wait", [] { enable(); delay(10); }},
    };
    for (const Case &c : cases) {
        sim::power_on();
        sim::Machine &bus = sim::pc();
        std::vector<std::string> order;
        bool flag_in_second = true;
        bus.interrupt_after(1, [&] {
            order.push_back("first");
            c.inside();
            peekb(0x0000, 0x0502);
            order.push_back("first returns");
        });
        bus.interrupt_after(1, [&] {
            order.push_back("second");
            flag_in_second = bus.interrupts_enabled;
        });
        bus.interrupt_at(bus.clock.ns + 1000, [&] { order.push_back("timed"); });
        peekb(0x0000, 0x0600);
        EXPECT_EQ(order, (std::vector<std::string>{"first", "first returns", "second", "timed"})) << c.name;
        EXPECT_FALSE(flag_in_second) << c.name;
        EXPECT_TRUE(bus.interrupts_enabled) << c.name;
        EXPECT_FALSE(bus.in_interrupt) << c.name;
    }
}

// A loop that makes no access gets its interrupts at function entries, and
// after idle_entries of them time moves on to the next scheduled one: a
// mouse event five seconds ahead reaches the handler within a thousand
// turns, the same on every run. Function entries are not accesses.
volatile bool pressed;
void on_press(const REGS *) { pressed = true; }

TEST_F(TestPc, AnAccessFreeLoopReachesTimedEvents) {
    auto run = [] {
        sim::power_on();
        sim::Machine &bus = sim::pc();
        FARADDR h = farhandler(on_press);
        REGS r = {0x0C, 0, 0x02, h.off, 0, 0, h.seg, 0, 0};  // left pressed
        int86(0x33, &r);
        pressed = false;
        uint64_t at = bus.clock.ns + 5'000'000'000;
        bus.interrupt_at(at, [] { sim::mouse_event(sim::pc(), 0, 0, sim::MOUSE_LEFT); });
        clear_trace();
        uint64_t accesses = bus.accesses;
        uint64_t turns = idle_until(pressed);
        EXPECT_EQ(bus.accesses, accesses);
        EXPECT_TRUE(events().empty());
        EXPECT_GE(bus.clock.ns, at);
        EXPECT_LE(turns, sim::idle_entries);
        return std::pair{turns, bus.clock.ns};
    };
    auto first = run();
    EXPECT_EQ(run(), first);
}

// A block store is as many accesses: an interrupt due at its k-th write,
// by access count or by time, comes in just before that write, and every
// write has its own time, as when the program makes them one by one.
TEST_F(TestPc, BlockStoreTakesInterruptsAtTheirAccess) {
    struct Case {
        const char *name;
        uint16_t seg;
        bool by_time;
        uint16_t k;  // the write the interrupt comes before, 1-based
    } cases[] = {
        {"video, first write", VIDEO_SEG, false, 1}, {"video, second write", VIDEO_SEG, false, 2},
        {"video, middle", VIDEO_SEG, false, 50},     {"video, last write", VIDEO_SEG, false, 100},
        {"video, by time", VIDEO_SEG, true, 37},     {"RAM, middle", 0x2000, false, 63},
        {"RAM, by time", 0x2000, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine &m = planar_with_interrupt_before(c.k, c.by_time, c.k * sim::Clock{}.access_ns);
        uint64_t t0 = m.clock.ns, q = m.clock.access_ns;
        fillb(c.seg, 10, 0x55, 100);
        std::vector<Expect> want;
        for (uint16_t i = 0; i < 100; i++) {
            if (i + 1 == c.k)
                want.push_back(interrupt_mark());
            want.push_back({sim::Op::Write8, c.seg, static_cast<uint16_t>(10 + i), 0x55, 0xFFFF, true});
        }
        ASSERT_TRUE(accesses_are(events(), want));
        // one access a microsecond; the interrupt's write comes in the time
        // the k-th write had begun, which then follows at the same moment
        for (size_t i = 0; i < events().size(); i++)
            EXPECT_EQ(events()[i].time, t0 + (i + 1 == c.k ? i + 2 : i + 1) * q) << "access " << i;
        EXPECT_EQ(m.trace.count(sim::Op::Write8), 101u);
    }
}

// A loop without accesses that waits for the program's own tick hook
// (INT 0x1C) is woken by the first tick, not by the next event after it.
volatile bool ticked;
TEST_F(TestPc, AnAccessFreeLoopSeesItsTickHook) {
    sim::Machine &m = bus();
    m.install_service(0x1C, [](REGS &) { ticked = true; });
    m.interrupt_at(5'000'000'000, [] {});
    ticked = false;
    uint64_t turns = idle_until(ticked);
    EXPECT_LE(turns, sim::idle_entries);
    EXPECT_LT(m.clock.ns, 56'000'000u) << "the first tick is at 54.9 ms";
}

} // namespace
} // namespace test
