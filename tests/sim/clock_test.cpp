// The virtual clock as the program sees it: the tick word from any start,
// and the times the trace gives accesses and waits.
#include "tests/support/machine.h"

namespace test {
namespace {

// Started near its end, the tick word at 0040:006C runs over to 0 and the
// word above it counts on.
TEST_F(TestPc, TickWordWrapsToZero) {
    bus().memory.set_dword(sim::bda_tick_count, 0xFFFE);
    struct Step {
        uint16_t delay_ms;
        uint16_t low, high;  // 0040:006C, 0040:006E after it
    } steps[] = {{0, 0xFFFE, 0}, {55, 0xFFFF, 0}, {55, 0x0000, 1}, {55, 0x0001, 1}};
    for (const Step &s : steps) {
        delay(s.delay_ms);
        EXPECT_EQ(peek(0x0040, 0x006C), s.low) << "after " << s.delay_ms << " ms more";
        EXPECT_EQ(peek(0x0040, 0x006E), s.high);
    }
}

// Each access carries the virtual time it was made at; a wait is one
// record with its start and duration.
TEST_F(TestPc, AccessesAndWaitsCarryTheirTimes) {
    uint64_t t = bus().clock.ns, quantum = bus().clock.access_ns;
    peekb(0x0000, 0x0500);
    delay(60);
    pokeb(0x0000, 0x0500, 1);
    ASSERT_EQ(events().size(), 3u);
    EXPECT_EQ(events()[0].time, t + quantum);
    EXPECT_EQ(events()[1].op, sim::Op::Wait);
    EXPECT_EQ(events()[1].time, t + quantum);
    EXPECT_EQ(events()[1].duration, 60'000'000u);
    EXPECT_EQ(events()[2].time, t + 2 * quantum + 60'000'000);
    EXPECT_EQ(bus().trace.total(), 2u) << "a wait is no access";
}

} // namespace
} // namespace test
