// The board table and the I/O table it fills: a device that asks for a
// port another holds is refused with both names; every port the table
// lists answers, as the device it names, and no other port does.
#include "tests/support/machine.h"

#include "platform/sim/board.h"
#include "platform/sim/io.h"
#include "platform/sim/keyboard_bios.h"

#include <set>
#include <string>
#include <vector>

namespace test {
namespace {

sim::PortHandler reads(uint8_t value) {
    sim::PortHandler h;
    h.in = [](void *d, uint16_t, uint64_t) { return *static_cast<uint8_t *>(d); };
    static uint8_t values[256];
    values[value] = value;
    h.device = &values[value];
    return h;
}

// A range that reaches a port another device answers is refused whole,
// naming both devices and the port; the table is as it was.
TEST(IoTable, OverlappingRangeRefusedNamingBothDevices) {
    sim::IoTable io;
    io.attach("8254 timer", {0x40, 0x43}, reads(0x11));
    struct Case {
        sim::PortRange range;
        const char *message;
    } cases[] = {
        {{0x43, 0x44}, "FM card: ports 043h-044h reach port 043h, which the 8254 timer answers"},
        {{0x3E, 0x40}, "FM card: ports 03Eh-040h reach port 040h, which the 8254 timer answers"},
        {{0x41, 0x41}, "FM card: ports 041h-041h reach port 041h, which the 8254 timer answers"},
        {{0x3FF, 0x400}, "FM card: ports 3FFh-400h lie outside the port space"},
    };
    for (const Case &c : cases) {
        try {
            io.attach("FM card", c.range, reads(0x22));
            ADD_FAILURE() << c.message << ": not refused";
        } catch (const sim::PortConflict &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    for (uint16_t p : {0x3E, 0x3F, 0x44, 0x3FF})
        EXPECT_FALSE(io.answers(p)) << std::hex << p << ": nothing of a refused range attached";
    EXPECT_EQ(io.in(0x43, 0), 0x11);
    EXPECT_STREQ(io.device(0x43), "8254 timer");
    io.attach("FM card", {0x388, 0x389}, reads(0x22));
    EXPECT_EQ(io.in(0x389, 0), 0x22);
}

// The machine's own table refuses a second device on the VGA's ports.
TEST_F(TestPc, MachineRefusesAPortItsBoardHolds) {
    try {
        bus().io.attach("second adapter", {0x3C8, 0x3C9}, reads(0x33));
        ADD_FAILURE() << "not refused";
    } catch (const sim::PortConflict &e) {
        EXPECT_STREQ(e.what(), "second adapter: ports 3C8h-3C9h reach port 3C8h, which the VGA answers");
    }
}

// Every port of the board table answers, as the device the row names;
// every other port is unanswered, reads 0xFF and is reported once.
TEST_F(TestPc, EveryListedPortAnswersAndNoOther) {
    std::vector<const char *> owner(sim::IoTable::ports, nullptr);
    for (const sim::BoardDevice &d : sim::board())
        for (const sim::PortRange &r : d.ports)
            for (uint32_t p = r.first; p <= r.last; p++) {
                EXPECT_EQ(owner[p], nullptr) << std::hex << p << " listed twice";
                owner[p] = d.name;
            }
    std::set<uint16_t> reported;
    bus().unanswered = [&](uint16_t port, bool, const void *) { reported.insert(port); };
    std::set<uint16_t> unlisted;
    for (uint16_t p = 0; p < sim::IoTable::ports; p++) {
        uint8_t v = inportb(p);
        if (!owner[p]) {
            unlisted.insert(p);
            EXPECT_EQ(v, 0xFF) << std::hex << p;
            EXPECT_FALSE(bus().io.answers(p)) << std::hex << p;
        } else {
            EXPECT_TRUE(bus().io.answers(p)) << std::hex << p;
            EXPECT_STREQ(bus().io.device(p), owner[p]) << std::hex << p;
        }
    }
    EXPECT_EQ(reported, unlisted);
    for (uint16_t p : {0x20, 0x21, 0x40, 0x41, 0x42, 0x43, 0x60, 0x61, 0x64, 0x3C0, 0x3C9, 0x3CF, 0x3D4, 0x3DA})
        EXPECT_TRUE(owner[p]) << std::hex << p;
}

// The rows' interrupt lines are the ones the devices raise: the timer's
// tick and a key each show in the controller's request register.
TEST_F(TestPc, DevicesRaiseTheirRowsLine) {
    int timer = -2, keyboard = -2;
    for (const sim::BoardDevice &d : sim::board()) {
        if (std::string(d.name) == "8254 timer")
            timer = d.irq;
        if (std::string(d.name) == "8042 keyboard controller")
            keyboard = d.irq;
    }
    ASSERT_EQ(timer, 0);
    ASSERT_EQ(keyboard, 1);
    outportb(PIC_DATA, 0xFF);  // every line masked: requests stay in IRR
    delay(60);
    sim::key_event(bus(), 0x1E, true);
    outportb(PIC_COMMAND, 0x0A);  // OCW3: read IRR
    EXPECT_EQ(inportb(PIC_COMMAND), 1 << timer | 1 << keyboard);
}

} // namespace
} // namespace test
