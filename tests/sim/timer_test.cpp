// The 8254's channel 0 and its IRQ 0, the BIOS's tick count and INT 0x1C,
// as a program sees them; and the faults that would crash a PC.
#include "tests/support/machine.h"

#include "platform/sim/pit.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {
namespace {

constexpr uint64_t ms = 1'000'000;

// The ticks the timer has given by virtual time ns: ends of count of
// 65,536 clocks at 1,193,182 Hz.
uint64_t ticks_by(uint64_t ns) {
    return ns * 1193182 / (65536ull * 1'000'000'000);  // no overflow below 4 virtual hours
}

uint32_t tick_count() { return static_cast<uint32_t>(peek(0x0040, 0x006C) | peek(0x0040, 0x006E) << 16); }

// Ten virtual minutes of waits: the tick count is the timer's ends of
// count, 1,193,182 / 65,536 Hz, tick for tick.
TEST_F(TestPc, TimerTicksAtItsRateForTenMinutes) {
    for (int k = 0; k < 10; k++)
        delay(60000);
    uint32_t got = tick_count();
    EXPECT_EQ(got, ticks_by(bus().clock.ns));
    EXPECT_EQ(got, 10923u);  // 600 s * 18.2065 Hz
}

// The tick count is the BIOS's RAM: what a program writes there stays,
// and the count goes on from it.
TEST_F(TestPc, AProgramsWriteToTheTickCountSticks) {
    delay(200);
    EXPECT_EQ(tick_count(), 3u);
    poke(0x0040, 0x006C, 0x1234);
    poke(0x0040, 0x006E, 0x0005);
    EXPECT_EQ(tick_count(), 0x51234u) << "read back at once";
    uint64_t before = ticks_by(bus().clock.ns);
    delay(1000);
    EXPECT_EQ(tick_count(), 0x51234u + ticks_by(bus().clock.ns) - before);
}

// At 0x1800B0 ticks (24 hours) the count starts again at 0 and the BIOS
// flags the new day at 0040:0070; a program clears the flag itself.
TEST_F(TestPc, TickCountRollsOverAtMidnight) {
    poke(0x0040, 0x006C, 0x00AE);
    poke(0x0040, 0x006E, 0x0018);
    struct Step {
        uint16_t delay_ms;
        uint32_t count;
        uint8_t flag;
    } steps[] = {{0, 0x1800AE, 0}, {55, 0x1800AF, 0}, {55, 0, 1}, {55, 1, 1}};
    for (const Step &s : steps) {
        delay(s.delay_ms);
        EXPECT_EQ(tick_count(), s.count) << "after " << s.delay_ms << " ms more";
        EXPECT_EQ(peekb(0x0040, 0x0070), s.flag);
    }
}

// The BIOS's INT 0x08 calls INT 0x1C once a tick, after counting it, with
// the flag clear, inside the interrupt; a tick while the flag is clear
// waits in the controller for sti, and a second one meanwhile is the same
// request, as on a PC.
TEST_F(TestPc, Int1CRunsAtEveryTick) {
    sim::Machine &m = bus();
    std::vector<uint32_t> seen;  // tick count as INT 0x1C saw it
    bool flag = true, inside = false;
    m.install_service(0x1C, [&](REGS &) {
        seen.push_back(m.ticks());
        flag = m.interrupts_enabled;
        inside = m.in_interrupt;
    });
    delay(1000);
    ASSERT_EQ(seen.size(), 18u);
    for (uint32_t k = 0; k < seen.size(); k++)
        EXPECT_EQ(seen[k], k + 1);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(inside);

    seen.clear();
    disable();
    delay(200);  // three or four ends of count
    EXPECT_TRUE(seen.empty());
    enable();
    EXPECT_EQ(seen.size(), 1u) << "one request held";
}

// A program may load channel 0 with its own count: 11,932 clocks makes
// IRQ 0 come 100 times a second; the counter runs down from the count and
// a latch command freezes it for reading, low byte first.
TEST_F(TestPc, ProgramLoadsTimerCount) {
    int calls = 0;
    bus().install_service(0x08, [&calls](REGS &) {
        calls++;
        outportb(PIC_COMMAND, PIC_EOI);
    });
    outportb(PIT_CONTROL, 0x34);  // channel 0, low then high byte, mode 2
    outportb(PIT_CHANNEL0, 11932 & 0xFF);
    outportb(PIT_CHANNEL0, 11932 >> 8);
    delay(1001);  // the 100th end of count at 1,000.02 ms
    EXPECT_EQ(calls, 100);

    outportb(PIT_CONTROL, 0x00);  // latch
    uint16_t first = static_cast<uint16_t>(inportb(PIT_CHANNEL0) | inportb(PIT_CHANNEL0) << 8);
    delay(1);
    outportb(PIT_CONTROL, 0x00);
    uint16_t second = static_cast<uint16_t>(inportb(PIT_CHANNEL0) | inportb(PIT_CHANNEL0) << 8);
    EXPECT_LE(first, 11932);
    // 1 ms and three accesses between the latches: 1,196.8 clocks
    int counted = (first - second + 11932) % 11932;
    EXPECT_GE(counted, 1196) << first << " then " << second;
    EXPECT_LE(counted, 1197) << first << " then " << second;
}

// What would crash a PC is a MachineFault naming it, and the flag is as it
// was afterwards: an INT through a null vector, an INT or an interrupt
// whose service throws.
TEST_F(TestPc, FaultsLeaveTheFlagAsItWas) {
    struct Case {
        const char *name;
        std::function<void()> run;
        const char *message;
    } cases[] = {
        {"INT through a null vector",
         [] {
             sim::pc().set_vector(0x60, {0, 0});
             REGS r = {};
             int86(0x60, &r);
         },
         "INT 60h through a null interrupt vector: the program would jump to 0000:0000"},
        {"INT whose service throws",
         [] {
             sim::pc().install_service(0x61, [](REGS &) { throw sim::MachineFault("service failed"); });
             REGS r = {};
             int86(0x61, &r);
         },
         "service failed"},
        {"interrupt whose service faults",
         [] {
             sim::pc().interrupt_after(1, [] { sim::pc().call_far({0x1234, 0x5678}, {}); });
             peekb(0x0000, 0x0500);
         },
         "far call to 1234:5678, where the virtual PC has no code"},
        {"timer's INT 0x1C through a null vector",
         [] {
             sim::pc().set_vector(0x1C, {0, 0});
             delay(60);
         },
         "INT 1Ch through a null interrupt vector: the program would jump to 0000:0000"},
    };
    for (const Case &c : cases) {
        sim::power_on();
        try {
            c.run();
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const sim::MachineFault &f) {
            EXPECT_STREQ(f.what(), c.message) << c.name;
        }
        EXPECT_TRUE(bus().interrupts_enabled) << c.name;
        EXPECT_FALSE(bus().in_interrupt) << c.name;
    }
}

} // namespace
} // namespace test
