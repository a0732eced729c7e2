// How the virtual PC interrupts a program and reaches its far handlers.
#include "machine.h"

#include <vector>

namespace host {
namespace {

REGS seen_by_first, seen_by_second;
void first_handler(const REGS *r) { seen_by_first = *r; }
void second_handler(const REGS *r) { seen_by_second = *r; }

// farhandler() gives each handler one address, the same on every call; a
// far call there runs it with the caller's registers; any other address
// runs nothing.
TEST_F(Machine, FarHandlerAddressesReachTheirHandlers) {
    seen_by_first = seen_by_second = {};
    FARADDR a = farhandler(first_handler), b = farhandler(second_handler);
    EXPECT_EQ(farhandler(first_handler).off, a.off);
    EXPECT_NE(a.off, b.off);
    REGS regs = {0x0003, 0x0001, 100, 50, 7, 8, 0};
    sim::pc().call_far(b, regs);
    EXPECT_EQ(seen_by_second.cx, 100);
    EXPECT_EQ(seen_by_second.dx, 50);
    EXPECT_EQ(seen_by_first.ax, 0) << "the other handler did not run";
    sim::pc().call_far({b.seg, static_cast<uint16_t>(b.off + 0x100)}, {0x0009, 0, 0, 0, 0, 0, 0});
    sim::pc().call_far({0x1234, a.off}, {0x0009, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(seen_by_first.ax, 0);
    EXPECT_EQ(seen_by_second.ax, 3);
}

// An interrupt comes in before the access it is due at, never while the
// flag is clear (it waits for sti), runs with the flag clear, and its
// return sets the flag again.
TEST_F(Machine, InterruptsWaitForTheFlagAndRestoreIt) {
    sim::Bus &bus = sim::pc();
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

} // namespace
} // namespace host
