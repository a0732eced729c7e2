// The 8254 as a program reaches it through ports 0x40-0x43 and port 0x61's
// gate of channel 2, against the Intel 82C54 datasheet: the read-back
// command and its status byte, the gate stopping the count, mode 3's
// decrements by two, the modes that wrap after the terminal count, BCD
// counting and the counter latch in every mode.
#include "tests/support/machine.h"

#include "platform/ports.h"
#include "platform/sim/pit.h"

#include <stdint.h>
#include <vector>

namespace test {
namespace {

class Pit : public TestPc {};

constexpr uint8_t CH2 = PIT_SELECT_CHANNEL2 | PIT_ACCESS_LOW_HIGH;
constexpr uint8_t READ_BACK_CH2_STATUS = PIT_READ_BACK | PIT_READ_BACK_NO_COUNT | 0x08;  // E8h

void load2(uint8_t control, uint16_t count) {
    outportb(PIT_CONTROL, control);
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count));
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count >> 8));
}

uint16_t latched2() {
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);
    uint8_t low = inportb(PIT_CHANNEL2);
    return static_cast<uint16_t>(low | inportb(PIT_CHANNEL2) << 8);
}

bool out2() { return inportb(SYSTEM_CONTROL) & SC_TIMER2_OUT; }

uint16_t bcd(uint32_t v) {
    return static_cast<uint16_t>((v / 1000 % 10) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 | v % 10);
}

// "Read-Back Command", "Status Byte": OUT in bit 7, NULL COUNT in bit 6
// (set by the control word and by a count's write, cleared when the count
// has reached the counter), the control word's low six bits below.
TEST_F(Pit, ReadBackStatus) {
    struct Case {
        const char *name;
        uint8_t control;
        bool count;       // a count of 1000 written after the control word
        uint8_t port61;   // before the control word
        uint8_t status;
    } cases[] = {
        {"mode 3, no count: OUT high, null count", 0xB6, false, 0x00, 0xF6},
        {"mode 3, counted, gate low: OUT held high", 0xB6, true, 0x00, 0xB6},
        {"mode 0, no count: OUT low, null count", 0xB0, false, 0x00, 0x70},
        {"mode 0, counting: OUT low", 0xB0, true, 0x01, 0x30},
        {"mode 2, BCD, counting", 0xB5, true, 0x01, 0xB5},
        {"mode 1, not triggered: OUT high, the count not yet loaded", 0xB2, true, 0x01, 0xF2},
        {"low byte only, mode 4", 0x98, true, 0x01, 0x98},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        outportb(SYSTEM_CONTROL, c.port61);
        outportb(PIT_CONTROL, c.control);
        if (c.count) {
            outportb(PIT_CHANNEL2, 0xE8);
            if ((c.control & PIT_ACCESS) == PIT_ACCESS_LOW_HIGH)
                outportb(PIT_CHANNEL2, 0x03);
        }
        outportb(PIT_CONTROL, READ_BACK_CH2_STATUS);
        EXPECT_EQ(inportb(PIT_CHANNEL2), c.status);
    }
}

// Status and count latched by one read-back: the status comes first, then
// the count's bytes; a second read-back before they are read changes
// neither. A read-back of channel 0 leaves channel 2 alone.
TEST_F(Pit, ReadBackStatusThenCount) {
    outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
    load2(CH2 | PIT_MODE0, 50000);
    delay(1);
    outportb(PIT_CONTROL, PIT_READ_BACK | 0x08);  // count and status of channel 2
    delay(1);
    outportb(PIT_CONTROL, PIT_READ_BACK | 0x08);
    outportb(PIT_CONTROL, PIT_READ_BACK | PIT_READ_BACK_NO_COUNT | 0x02);  // channel 0's status
    EXPECT_EQ(inportb(PIT_CHANNEL2), 0x30) << "mode 0, OUT low, loaded";
    uint16_t v = static_cast<uint16_t>(inportb(PIT_CHANNEL2) | inportb(PIT_CHANNEL2) << 8);
    EXPECT_NEAR(v, 50000 - 1197, 3) << "the count at the first read-back";
    EXPECT_LT(latched2(), v - 1000) << "nothing latched any more";
    EXPECT_EQ(inportb(PIT_CHANNEL0), 0xB6) << "channel 0: the BIOS's mode 3, OUT high in the count's first half";
}

// "GATE = 0 disables counting" in modes 0, 2 and 3: two reads 2 ms apart
// are equal; mode 0's OUT stays low, 2's and 3's is held high. The gate's
// rise lets mode 0 count on from where it stood and reloads 2 and 3.
TEST_F(Pit, GateLowStopsCounting) {
    struct Case {
        uint8_t mode;
        bool out;
    } cases[] = {{PIT_MODE0, false}, {PIT_MODE2, true}, {PIT_MODE3, true}, {PIT_MODE4, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (c.mode >> 1));
        sim::power_on();
        load2(CH2 | c.mode, 1000);
        uint16_t first = latched2();
        delay(2);
        uint16_t second = latched2();
        EXPECT_EQ(first, 1000);
        EXPECT_EQ(second, 1000);
        EXPECT_EQ(out2(), c.out);
        outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
        uint16_t third = latched2();
        EXPECT_LT(third, 1000) << "counting once the gate is high";
        EXPECT_GT(third, 990);
    }
}

// "Mode 3": the counter decrements by two, so an even count never reads
// odd; an odd count reads odd only as its reload, N.
TEST_F(Pit, Mode3DecrementsByTwo) {
    for (uint16_t count : {1000, 1001, 0}) {
        SCOPED_TRACE(count);
        sim::power_on();
        outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
        load2(CH2 | PIT_MODE3, count);
        int odd = 0, outside = 0;
        for (int i = 0; i < 50; i++) {
            uint16_t v = latched2();
            odd += v % 2 && v != count;
            outside += count && (v > count || v == 0);
        }
        EXPECT_EQ(odd, 0);
        EXPECT_EQ(outside, 0);
    }
}

// Modes 0, 1, 4 and 5 go on through FFFFh (9999 in BCD) after the terminal
// count; 2 and 3 reload the count. 2 ms is 2,386 clocks after a count of 1000.
TEST_F(Pit, WrapOrReloadAfterTerminalCount) {
    struct Case {
        uint8_t control;
        uint16_t count;
        bool wraps;
        bool out;
    } cases[] = {
        {CH2 | PIT_MODE0, 1000, true, true},
        {CH2 | PIT_MODE4, 1000, true, true},
        {CH2 | PIT_MODE1, 1000, true, true},
        {CH2 | PIT_MODE5, 1000, true, true},
        {CH2 | PIT_MODE2, 1000, false, true},
        {CH2 | PIT_MODE0 | PIT_BCD, 0x1000, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << std::hex << int(c.control));
        sim::power_on();
        load2(c.control, c.count);
        outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);  // the trigger of modes 1 and 5
        uint64_t from = bus().clock.ns;
        delay(2);
        outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);
        uint64_t clocks = sim::pit_clocks_at(from, bus().clock.ns);
        uint16_t v = static_cast<uint16_t>(inportb(PIT_CHANNEL2) | inportb(PIT_CHANNEL2) << 8);
        if (c.control & PIT_BCD)
            EXPECT_EQ(v, bcd(static_cast<uint32_t>(10000 + 1000 - clocks))) << clocks << " clocks";
        else if (c.wraps)
            EXPECT_EQ(v, 65536 + 1000 - clocks);
        else
            EXPECT_EQ(v, 1000 - clocks % 1000);
        EXPECT_EQ(out2(), c.out);
    }
}

// "Counter Latch Command" in each mode: the count at the latch, read at
// leisure, low byte then high; a second latch before the first is read is
// ignored; the next read after it is the running count again.
TEST_F(Pit, LatchHoldsTheCountInEveryMode) {
    for (uint8_t mode : {PIT_MODE0, PIT_MODE1, PIT_MODE2, PIT_MODE3, PIT_MODE4, PIT_MODE5}) {
        SCOPED_TRACE(testing::Message() << "mode " << (mode >> 1));
        sim::power_on();
        load2(CH2 | mode, 30000);
        outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
        delay(1);
        outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);
        uint16_t at_latch = bus().pit.channel[2].value(bus().clock.ns);
        delay(1);
        uint8_t low = inportb(PIT_CHANNEL2);
        outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);  // ignored: half read
        delay(1);
        uint16_t v = static_cast<uint16_t>(low | inportb(PIT_CHANNEL2) << 8);
        EXPECT_EQ(v, at_latch);
        uint16_t step = mode == PIT_MODE3 ? 2 : 1;
        EXPECT_NEAR(v, 30000 - step * 1194, step * 2) << "1 ms counted";
        uint16_t running = static_cast<uint16_t>(inportb(PIT_CHANNEL2) | inportb(PIT_CHANNEL2) << 8);
        EXPECT_LT(running, v - step * 2000) << "running again";
    }
}

// BCD counting: four decades, a count written as BCD digits, read as BCD
// digits, 0 for 10,000.
TEST_F(Pit, BcdCounting) {
    outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
    load2(CH2 | PIT_MODE2 | PIT_BCD, 0x0000);  // 10,000
    uint64_t from = bus().clock.ns;
    delay(5);
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);
    uint64_t clocks = sim::pit_clocks_at(from, bus().clock.ns);
    uint16_t v = static_cast<uint16_t>(inportb(PIT_CHANNEL2) | inportb(PIT_CHANNEL2) << 8);
    EXPECT_EQ(v, bcd(static_cast<uint32_t>(10000 - clocks % 10000))) << clocks << " clocks";
}

// Modes 1 and 5 wait for the gate's rise; a count written while the
// one-shot runs changes it only at the next trigger.
TEST_F(Pit, OneShotWaitsForTheTrigger) {
    load2(CH2 | PIT_MODE1, 1000);
    delay(2);
    EXPECT_TRUE(out2()) << "not triggered";
    outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
    EXPECT_FALSE(out2()) << "the one-shot";
    outportb(PIT_CHANNEL2, 0x10);
    outportb(PIT_CHANNEL2, 0x27);  // 10,000, for the next trigger
    delay(1);
    EXPECT_TRUE(out2()) << "1000 clocks, not the new count's";
    outportb(SYSTEM_CONTROL, 0);
    outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
    delay(1);
    EXPECT_FALSE(out2()) << "retriggered with 10,000";
    delay(8);
    EXPECT_TRUE(out2());
}

} // namespace
} // namespace test
