// The FM synthesis chip at ports 0x388/0x389: the detection sequence that
// programs use, the two timers' flags at their periods in virtual time,
// the masks and the flags' reset (YM3812 application manual, registers
// 02h-04h and the status byte), and a PC without the card.
#include "tests/support/machine.h"
#include "platform/ports.h"
#include "platform/sim/board.h"
#include "platform/sim/opl.h"

#include <string>
#include <vector>

namespace test {

namespace {

class Opl : public TestPc {};

void fm(uint8_t reg, uint8_t value) {
    outportb(FM_INDEX, reg);
    outportb(FM_DATA, value);
}

// Virtual time passing with no access.
void pass_us(double us) { sim::pc().wait(static_cast<uint64_t>(us * 1000)); }

// Reset the timers, read S1, start timer 1 at FFh, wait, read S2, reset
// again: the card is there when S1 & E0h is 00h and S2 & E0h is C0h.
TEST_F(Opl, DetectionSequenceFindsTheCard) {
    sim::power_on();
    fm(FM_TIMER_CONTROL, 0x60);
    fm(FM_TIMER_CONTROL, 0x80);
    uint8_t s1 = inportb(FM_STATUS);
    fm(FM_TIMER1, 0xFF);
    fm(FM_TIMER_CONTROL, 0x21);
    pass_us(100);
    uint8_t s2 = inportb(FM_STATUS);
    fm(FM_TIMER_CONTROL, 0x60);
    fm(FM_TIMER_CONTROL, 0x80);
    EXPECT_EQ(s1 & FM_STATUS_BITS, 0x00);
    EXPECT_EQ(s2 & FM_STATUS_BITS, 0xC0);
    EXPECT_EQ(inportb(FM_STATUS) & FM_STATUS_BITS, 0x00);
    EXPECT_TRUE(bus().unanswered_ports.empty());
}

// A timer started with a preset: its flag is clear just before the first
// overflow, at 80 us (320 us) x (256 - preset), and set just after.
TEST_F(Opl, TimerFlagsAtTheirPeriods) {
    struct Case {
        const char *name;
        uint8_t reg;  // 02h or 03h
        uint8_t preset;
        uint8_t control;  // register 04h
        double period_us;
        uint8_t status;  // after the overflow
    } cases[] = {
        {"timer 1, FFh", FM_TIMER1, 0xFF, 0x21, 80, 0xC0},
        {"timer 1, F0h", FM_TIMER1, 0xF0, 0x21, 80 * 16, 0xC0},
        {"timer 1, 00h", FM_TIMER1, 0x00, 0x21, 80 * 256, 0xC0},
        {"timer 2, FFh", FM_TIMER2, 0xFF, 0x42, 320, 0xA0},
        {"timer 2, 80h", FM_TIMER2, 0x80, 0x42, 320 * 128, 0xA0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        fm(c.reg, c.preset);
        outportb(FM_INDEX, FM_TIMER_CONTROL);
        outportb(FM_DATA, c.control);
        uint64_t started = bus().clock.ns;
        pass_us(c.period_us - 3);
        EXPECT_EQ(inportb(FM_STATUS), 0x00);
        EXPECT_LT(bus().clock.ns, started + static_cast<uint64_t>(c.period_us * 1000));
        pass_us(3);
        EXPECT_EQ(inportb(FM_STATUS), c.status);
        // the flag stays set until the reset bit clears it; the timer goes on
        pass_us(c.period_us * 2);
        EXPECT_EQ(inportb(FM_STATUS), c.status);
        fm(FM_TIMER_CONTROL, FM_IRQ_RESET);
        EXPECT_EQ(inportb(FM_STATUS), 0x00);
        pass_us(c.period_us);
        EXPECT_EQ(inportb(FM_STATUS), c.status);
    }
}

// The mask bits keep a timer's overflows from setting its flag; the reset
// bit clears both flags and leaves the timers as they were.
TEST_F(Opl, MasksAndReset) {
    struct Case {
        const char *name;
        uint8_t control;
        uint8_t status;  // 1 ms after the start, both presets FFh
    } cases[] = {
        {"both counting", 0x03, 0xE0}, {"timer 1 masked", 0x43, 0xA0}, {"timer 2 masked", 0x23, 0xC0},
        {"both masked", 0x63, 0x00},   {"timer 1 only", 0x01, 0xC0},   {"timer 2 only", 0x02, 0xA0},
        {"stopped", 0x00, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        fm(FM_TIMER1, 0xFF);
        fm(FM_TIMER2, 0xFF);
        fm(FM_TIMER_CONTROL, c.control);
        pass_us(1000);
        EXPECT_EQ(inportb(FM_STATUS), c.status);
        // the reset bit: flags cleared, the timers still counting as before
        fm(FM_TIMER_CONTROL, FM_IRQ_RESET | 0x03);
        EXPECT_EQ(inportb(FM_STATUS), 0x00);
        EXPECT_EQ(bus().opl.regs[FM_TIMER_CONTROL], c.control);
        pass_us(1000);
        EXPECT_EQ(inportb(FM_STATUS), c.status);
    }
}

// Every register written is kept for the voices, and the trace names the
// two ports.
TEST_F(Opl, RegistersKeptAndNamed) {
    sim::power_on();
    fm(0x20, 0x01);
    fm(0xA0, 0x98);
    fm(0xB0, 0x31);
    EXPECT_EQ(bus().opl.regs[0x20], 0x01);
    EXPECT_EQ(bus().opl.regs[0xA0], 0x98);
    EXPECT_EQ(bus().opl.regs[0xB0], 0x31);
    EXPECT_TRUE(bus().unanswered_ports.empty());
    EXPECT_EQ(sim::to_string(bus().io.name({FM_INDEX, false, false, 0xB0, -1})), "FM index");
    EXPECT_EQ(sim::to_string(bus().io.name({FM_DATA, false, false, 0x31, -1})), "FM data");
    EXPECT_EQ(sim::to_string(bus().io.name({FM_STATUS, true, false, 0, -1})), "FM status");
    sim::StateText t;
    sim::describe(bus(), t);
    EXPECT_NE(t.s.find("YM3812 FM synthesis chip"), std::string::npos);
    EXPECT_NE(t.s.find("A0=98"), std::string::npos);
}

// A loop that polls the status for timer 1's flag sees it at the overflow,
// however the machine makes the reads that cannot see it yet.
TEST_F(Opl, PollingLoopSeesTheFlagAtTheOverflow) {
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "reads skipped" : "every read made");
        sim::power_on();
        bus().skip_polling = skip;
        fm(FM_TIMER1, 0x00);  // 20.48 ms
        fm(FM_TIMER_CONTROL, FM_START_T1);
        uint64_t overflow = bus().clock.ns + 80000ull * 256;
        int reads = 0;
        while (!(inportb(FM_STATUS) & FM_STATUS_IRQ) && reads < 100000)
            reads++;
        ASSERT_LT(reads, 100000) << "no flag after 100000 reads";
        EXPECT_GE(bus().clock.ns, overflow);
        EXPECT_LE(bus().clock.ns, overflow + 2 * bus().clock.access_ns);
    }
}

// A PC without the card: both ports read FFh as an empty port does, one
// warning for each, and the detection fails.
TEST_F(Opl, WithoutTheCardPortsReadFF) {
    sim::power_on();
    sim::remove_fm(bus());
    fm(FM_TIMER_CONTROL, 0x60);
    fm(FM_TIMER_CONTROL, 0x80);
    uint8_t s1 = inportb(FM_STATUS);
    fm(FM_TIMER1, 0xFF);
    fm(FM_TIMER_CONTROL, 0x21);
    pass_us(100);
    uint8_t s2 = inportb(FM_STATUS);
    EXPECT_EQ(s1, 0xFF);
    EXPECT_EQ(s2, 0xFF);
    EXPECT_EQ(inportb(FM_DATA), 0xFF);
    EXPECT_FALSE((s1 & FM_STATUS_BITS) == 0x00 && (s2 & FM_STATUS_BITS) == 0xC0);
    EXPECT_EQ(bus().unanswered_ports, (std::vector<uint16_t>{FM_INDEX, FM_DATA}));
    EXPECT_EQ(bus().io.device(FM_INDEX), nullptr);
}

} // namespace
} // namespace test
