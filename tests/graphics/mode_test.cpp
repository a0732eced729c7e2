// setmodex, settext and chgcolor: their accesses, the adapter they leave,
// the cleared video memory and the palette.
#include "tests/support/machine.h"

#include "platform/sim/scanout.h"

#include <cstring>

namespace test {
namespace {

// The mode's CRT Controller settings, (index, value), in the order they go out.
constexpr uint8_t crtc_settings[10][2] = {
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC},
    {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3},
};

TEST_F(TestPc, SetmodexAccessSequence) {
    clear_trace();
    setmodex();
    std::vector<Expect> want = {
        intr(0x10, 0x0013),
        out16(0x3C4, 0x0604),  // chain-4 off
        out16(0x3C4, 0x0100),  // sequencer in reset
        out8(0x3C2, 0xE3),
        out16(0x3C4, 0x0300),  // sequencer running
        out8(0x3D4, 0x11),
        in8(0x3D5, 0x8E),      // mode 0x13's Vertical Retrace End
        out8(0x3D5, 0x0E),     // protection off
    };
    for (auto &s : crtc_settings)
        want.push_back(out16(0x3D4, static_cast<uint16_t>(s[1] << 8 | s[0])));
    want.push_back(out16(0x3C4, 0x0F02));
    for (uint32_t off = 0; off < 0x10000; off += 2)
        want.push_back(fill16(static_cast<uint16_t>(off), 0x0000));
    EXPECT_TRUE(accesses_are(events(), want));
}

// The registers setmodex writes hold their values afterwards: 0x06 and 0x07
// too, though protection is back on.
TEST_F(Planar, SetmodexLeavesModeRegisters) {
    for (auto &s : crtc_settings)
        EXPECT_EQ(vga().crtc[s[0]], s[1]) << "CRTC " << std::hex << int(s[0]);
    EXPECT_EQ(vga().crtc[0x11] & 0x80, 0x80) << "registers 0..7 protected again";
    EXPECT_EQ(vga().crtc[0x13], 0x28) << "Offset as mode 0x13 left it: 80 bytes a row";
    EXPECT_EQ(vga().misc, 0xE3);
    EXPECT_EQ(vga().seq[0x00], 0x03);
    EXPECT_EQ(vga().seq[0x04], 0x06);
    EXPECT_EQ(vga().seq_index, 0x02);
    EXPECT_EQ(vga().seq[0x02] & 0x0F, 0x0F);
    EXPECT_EQ(vga().gc[0x08], 0xFF);
    EXPECT_EQ(vga().gc[0x04], 0x00);
    EXPECT_EQ(vga().gc[0x05], 0x40) << "write mode 0, read mode 0";
    EXPECT_EQ(vga().gc[0x03], 0x00) << "no rotation, no logical operation";
    EXPECT_EQ(vga().gc[0x01], 0x00) << "set/reset disabled";
}

// setmodex itself clears every offset of all four planes, whatever was
// there: before the call, and also written between the BIOS mode set and
// the clear (delivered as an interrupt right after INT 0x10 returns).
TEST_F(TestPc, SetmodexClearsAllFourPlanesAtEveryOffset) {
    for (bool after_bios : {false, true}) {
        SCOPED_TRACE(after_bios ? "scribbled after the mode set" : "scribbled before");
        scribble_planes();
        if (after_bios)
            bus().interrupt_after(2, [] { scribble_planes(); });
        setmodex();
        EXPECT_EQ(bus().scheduler.interrupts(), 0u);
        int nonzero = 0;
        for (uint8_t b : planes())
            nonzero += b != 0;
        EXPECT_EQ(nonzero, 0);
    }
}

TEST_F(Planar, SettextIsOneModeSet) {
    settext();
    EXPECT_TRUE(accesses_are(events(), {intr(0x10, 0x0003)}));
    EXPECT_EQ(vga().ac[0x10] & 0x01, 0) << "text mode";
    EXPECT_EQ(sim::scanout(vga()).width, 0);
}

// chgcolor sends the low bytes of its four arguments.
TEST_F(Planar, ChgcolorSetsOneEntry) {
    struct Case {
        uint16_t index, red, green, blue;
        uint8_t entry, r, g, b;
    } cases[] = {
        {145, 63, 63, 63, 145, 63, 63, 63},
        {0x0191, 0x013F, 0xFF3F, 0x203F, 145, 63, 63, 63},
        {0, 1, 2, 3, 0, 1, 2, 3},
        {255, 0x30, 0x00, 0x15, 255, 0x30, 0x00, 0x15},
    };
    uint8_t neighbour[3] = {vga().dac[146][0], vga().dac[146][1], vga().dac[146][2]};
    for (const Case &c : cases) {
        clear_trace();
        chgcolor(c.index, c.red, c.green, c.blue);
        EXPECT_TRUE(accesses_are(events(), {out8(0x3C8, c.entry), out8(0x3C9, c.r), out8(0x3C9, c.g),
                                            out8(0x3C9, c.b)}));
        EXPECT_EQ(vga().dac[c.entry][0], c.r);
        EXPECT_EQ(vga().dac[c.entry][1], c.g);
        EXPECT_EQ(vga().dac[c.entry][2], c.b);
    }
    EXPECT_EQ(0, std::memcmp(vga().dac[146], neighbour, 3)) << "the next entry keeps its colour";
}

} // namespace
} // namespace test
