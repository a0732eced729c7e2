// The access trace: what is recorded for each access, how it prints, and
// the counts that go on when recording is off.
#include "tests/support/machine.h"

#include <functional>

namespace test {
namespace {

// Each access as the trace prints it, register names from the index the
// adapter had selected at the time.
TEST_F(TestPc, AccessesPrintWithTheRegisterTheyReach) {
    bios_mode(0x13);
    struct Case {
        std::function<void()> access;
        const char *printed;  // the last access
    } cases[] = {
        {[] { outport(0x3C4, 0x0F02); }, "out16 3C4 <- 0F02  SEQ 02 Map Mask <- 0F"},
        {[] { outport(0x3CE, 0xFF08); }, "out16 3CE <- FF08  GC 08 Bit Mask <- FF"},
        {[] { outportb(0x3C4, 0x02); outportb(0x3C5, 0x0E); }, "out8 3C5 <- 0E  SEQ 02 Map Mask <- 0E"},
        {[] { outportb(0x3D4, 0x11); inportb(0x3D5); }, "in8 3D5 -> 8E  CRTC 11 Vertical Retrace End -> 8E"},
        {[] { outportb(0x3C2, 0xE3); }, "out8 3C2 <- E3  Misc Output"},
        {[] { outportb(0x3C9, 0x3F); }, "out8 3C9 <- 3F  DAC data"},
        {[] { pokeb(0xA000, 0x0051, 0x07); }, "write8 A000:0051 <- 07"},
        {[] { fillb(0xA000, 0x0001, 0x05, 1); }, "write8 A000:0001 <- 05  (block)"},
        {[] { fillw(0xA000, 0xFFFE, 0x0000, 1); }, "write16 A000:FFFE <- 0000  (block)"},
        {[] { peek(0x0000, 0x010C); }, "read16 0000:010C -> 3000"},
        {[] { REGS r = {}; r.ax = 0x0013; int86(0x10, &r); }, "int 10 AX=0013"},
        {[] { disable(); }, "cli"},
        {[] { delay(60); }, "wait 60 ms"},
    };
    for (const Case &c : cases) {
        clear_trace();
        c.access();
        ASSERT_FALSE(events().empty());
        EXPECT_EQ(sim::format(events().back()), c.printed);
    }
}

// Counts go on with recording off; clear() empties both.
TEST_F(TestPc, CountsDoNotNeedRecording) {
    bus().trace.recording = false;
    for (int k = 0; k < 5; k++)
        outportb(0x3C4, 0x02);
    fillw(0xA000, 0, 0, 100);
    peekb(0xA000, 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(bus().trace.count(sim::Op::Out8), 5u);
    EXPECT_EQ(bus().trace.count(sim::Op::Write16), 100u);
    EXPECT_EQ(bus().trace.count(sim::Op::Read8), 1u);
    EXPECT_EQ(bus().trace.total(), 106u);
    bus().trace.clear();
    EXPECT_EQ(bus().trace.total(), 0u);
}

} // namespace
} // namespace test
