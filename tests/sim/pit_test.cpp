// The 8254 as a program reaches it through ports 0x40-0x43 and port 0x61's
// gate of channel 2, against the Intel 82C54 datasheet: the read-back
// command and its status byte, the gate stopping the count, mode 3's
// decrements by two, the modes that wrap after the terminal count, BCD
// counting and the counter latch in every mode.
#include "tests/support/machine.h"

#include "platform/ports.h"
#include "platform/sim/pit.h"

#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

// Channels 0 and 2 alike, through their ports only.
class PitChannels : public TestPc {
  protected:
    static uint16_t port(int channel) { return static_cast<uint16_t>(PIT_CHANNEL0 + channel); }
    static uint8_t select(int channel) { return static_cast<uint8_t>(channel << 6); }
    // The control word (low byte then high, mode), then the count.
    static void load(int channel, uint8_t mode, uint16_t count) {
        outportb(PIT_CONTROL, select(channel) | PIT_ACCESS_LOW_HIGH | mode);
        outportb(port(channel), static_cast<uint8_t>(count));
        outportb(port(channel), static_cast<uint8_t>(count >> 8));
    }
    static void latch(int channel) { outportb(PIT_CONTROL, select(channel) | PIT_LATCH); }
    static uint16_t read(int channel) {
        uint16_t low = inportb(port(channel));
        return static_cast<uint16_t>(low | inportb(port(channel)) << 8);
    }
    // Channel 2 counts while its gate is high.
    static void power_on_with_gate(int channel) {
        sim::power_on();
        if (channel == 2)
            outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
    }
    // The clocks a counter ran down from first to then, modulo 65,536.
    static uint16_t counted(uint16_t first, uint16_t then) { return static_cast<uint16_t>(first - then); }
};

// "Mode 2": a count of N reads N, N-1, ..., 1 and N again, never 0.
TEST_F(PitChannels, CountReadsFromNDownToOne) {
    for (int channel : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        power_on_with_gate(channel);
        disable();
        outportb(PIT_CONTROL, select(channel) | PIT_ACCESS_LOW | PIT_MODE2);
        outportb(port(channel), 16);
        std::vector<uint8_t> seen;
        for (int i = 0; i < 400; i++)
            seen.push_back(inportb(port(channel)));
        EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1);
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 16);
        enable();
    }
}

// A latch holds the count of its moment until both its bytes are read: a
// second latch command meanwhile is ignored, a delay between the two bytes
// changes neither, and a control word cancels the latch.
TEST_F(PitChannels, LatchHoldsUntilItsBytesAreRead) {
    for (int channel : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        power_on_with_gate(channel);
        load(channel, PIT_MODE2, 0);
        delay(1);

        latch(channel);
        delay(10);  // 11,932 clocks
        latch(channel);
        uint16_t first = read(channel);
        latch(channel);
        uint16_t second = read(channel);
        EXPECT_GE(counted(first, second), 11932) << "the second latch was ignored";
        EXPECT_LE(counted(first, second), 11945);

        latch(channel);
        uint16_t low = inportb(port(channel));
        delay(10);
        first = static_cast<uint16_t>(low | inportb(port(channel)) << 8);
        latch(channel);
        second = read(channel);
        EXPECT_GE(counted(first, second), 11932) << "the high byte from the latch";
        EXPECT_LE(counted(first, second), 11945);

        delay(10);
        latch(channel);
        load(channel, PIT_MODE2, 0);  // a control word and a new count
        first = read(channel);
        EXPECT_LE(counted(0, first), 10) << "the count as it runs again, not the latch";
    }
}

// A count of 0 is 65,536: latched 3 s apart (54.6 ends of count), the
// count has run down by the clocks between, modulo 65,536.
TEST_F(PitChannels, CountOfZeroIs65536) {
    for (int channel : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        power_on_with_gate(channel);
        load(channel, PIT_MODE2, 0);
        latch(channel);
        uint64_t t0 = bus().clock.ns;
        uint16_t first = read(channel);
        delay(3000);
        latch(channel);
        uint64_t t1 = bus().clock.ns;
        uint16_t second = read(channel);
        auto clocks = static_cast<uint16_t>(sim::pit_clocks_at(t0, t1));
        auto off = static_cast<int16_t>(counted(first, second) - clocks);
        EXPECT_LE(std::abs(off), 1) << first << " then " << second << " after " << t1 - t0 << " ns";
    }
}

// Channel 0's modes 0 and 4 raise IRQ 0 once, at the end of the count;
// modes 2 and 3 at the end of every count.
TEST_F(PitChannels, ModesThatInterruptOnce) {
    const struct {
        uint8_t mode;
        int irqs;  // in 10 ms with a count of 1,193 (0.99985 ms)
    } cases[] = {{PIT_MODE0, 1}, {PIT_MODE4, 1}, {PIT_MODE2, 10}, {PIT_MODE3, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (c.mode >> 1));
        sim::power_on();
        int calls = 0;
        bus().install_service(0x08, [&calls](REGS &) {
            calls++;
            outportb(PIC_COMMAND, PIC_EOI);
        });
        load(0, c.mode, 1193);
        delay(10);
        EXPECT_EQ(calls, c.irqs);
    }
}

// Port 0x61's gate starts channel 2's count afresh in mode 2 only at its
// rise: a write that leaves it high (the speaker bit set for a tone) lets
// the count run on.
TEST_F(PitChannels, OnlyTheGatesRiseRestartsChannel2) {
    const struct {
        const char *what;
        std::vector<uint8_t> writes;  // to port 0x61, 5 ms after the gate went high
        bool restarted;
    } cases[] = {
        {"the speaker bit set, the gate high", {SC_TIMER2_GATE | SC_SPEAKER_DATA}, false},
        {"the gate written high again", {SC_TIMER2_GATE}, false},
        {"the gate low, then high", {0x00, SC_TIMER2_GATE}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        load(2, PIT_MODE2, 10000);
        outportb(SYSTEM_CONTROL, SC_TIMER2_GATE);
        delay(5);  // 5,966 clocks
        for (uint8_t v : c.writes)
            outportb(SYSTEM_CONTROL, v);
        latch(2);
        uint16_t v = read(2);
        if (c.restarted)
            EXPECT_GE(v, 10000 - 10);
        else
            EXPECT_LE(v, 10000 - 5966);
    }
}

} // namespace
} // namespace test
