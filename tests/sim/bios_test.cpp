// The video BIOS of the virtual PC (INT 0x10 set mode, the default
// palette, vector 0x43) and the BIOS tick count.
#include "tests/support/machine.h"

#include "platform/sim/font.h"

#include <cstring>

namespace test {
namespace {

// Every register of the adapter set to something no mode uses, the
// palette and all four planes scribbled over.
void disturb_adapter() {
    sim::Vga &v = sim::pc().vga;
    v.misc = 0x01;
    std::memset(v.seq, 0x5A, sizeof v.seq);
    std::memset(v.gc, 0x5A, sizeof v.gc);
    std::memset(v.crtc, 0x5A, sizeof v.crtc);
    std::memset(v.ac, 0x5A, sizeof v.ac);
    std::memset(v.dac, 0x2B, sizeof v.dac);
    TestPc::scribble_planes();
}

struct ModeRegisters {
    uint8_t al;
    uint8_t misc;
    uint8_t seq[5];
    uint8_t gc[9];
    uint8_t crtc[25];
    uint8_t ac_mode;  // Attribute Mode Control
};

// The standard IBM register sets of the two modes.
constexpr ModeRegisters standard_modes[] = {
    {0x13,
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     0x41},
    {0x03,
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     0x0C},
};

TEST_F(TestPc, SetModeLoadsStandardRegisters) {
    for (const ModeRegisters &m : standard_modes) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(m.al));
        disturb_adapter();
        bios_mode(m.al);
        EXPECT_EQ(vga().misc, m.misc);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(vga().seq[i], m.seq[i]) << "SEQ " << i;
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(vga().gc[i], m.gc[i]) << "GC " << i;
        for (int i = 0; i < 25; i++)
            EXPECT_EQ(vga().crtc[i], m.crtc[i]) << "CRTC " << i;
        EXPECT_EQ(vga().ac[0x10], m.ac_mode);
        EXPECT_EQ(peekb(0x0040, 0x0049), m.al) << "BIOS data area: current mode";
    }
}

// Entries of the default palette that are facts of every VGA: the sixteen
// EGA colours, the grey ramp, the start of the colour wheel, the black tail.
TEST_F(TestPc, SetModeLoadsDefaultPalette) {
    struct Entry {
        int index;
        uint8_t r, g, b;
    } entries[] = {
        {0, 0x00, 0x00, 0x00},   {1, 0x00, 0x00, 0x2A},   {4, 0x2A, 0x00, 0x00},   {6, 0x2A, 0x15, 0x00},
        {7, 0x2A, 0x2A, 0x2A},   {8, 0x15, 0x15, 0x15},   {10, 0x15, 0x3F, 0x15},  {15, 0x3F, 0x3F, 0x3F},
        {16, 0x00, 0x00, 0x00},  {17, 0x05, 0x05, 0x05},  {23, 0x18, 0x18, 0x18},  {31, 0x3F, 0x3F, 0x3F},
        {32, 0x00, 0x00, 0x3F},  {40, 0x3F, 0x00, 0x00},  {248, 0x00, 0x00, 0x00}, {255, 0x00, 0x00, 0x00},
    };
    disturb_adapter();
    bios_mode(0x13);
    for (const Entry &e : entries) {
        const uint8_t *got = vga().dac[e.index];
        EXPECT_TRUE(got[0] == e.r && got[1] == e.g && got[2] == e.b)
            << "entry " << e.index << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
    }
}

// The text mode's palette, at power-on and after mode 0x03 (also after
// mode 0x13): the EGA's 64 colours, with brown at 14h and the bright
// colours at 38h-3Fh where the attribute registers point, and zeros in
// 40h-FFh, as DOSBox, SeaVGABIOS and the LGPL VGA BIOS load them.
TEST_F(TestPc, TextModeLoadsTheEgaPalette) {
    struct Entry {
        int index;
        uint8_t r, g, b;
    } entries[] = {
        {0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x2A}, {0x02, 0x00, 0x2A, 0x00}, {0x04, 0x2A, 0x00, 0x00},
        {0x06, 0x2A, 0x2A, 0x00}, {0x07, 0x2A, 0x2A, 0x2A}, {0x08, 0x00, 0x00, 0x15}, {0x14, 0x2A, 0x15, 0x00},
        {0x38, 0x15, 0x15, 0x15}, {0x39, 0x15, 0x15, 0x3F}, {0x3A, 0x15, 0x3F, 0x15}, {0x3C, 0x3F, 0x15, 0x15},
        {0x3E, 0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F, 0x3F},
    };
    auto check = [&](const char *when) {
        for (const Entry &e : entries) {
            const uint8_t *got = vga().dac[e.index];
            EXPECT_TRUE(got[0] == e.r && got[1] == e.g && got[2] == e.b)
                << when << ": entry " << e.index << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
        }
        for (int i = 0x40; i < 0x100; i++)
            EXPECT_TRUE(vga().dac[i][0] == 0 && vga().dac[i][1] == 0 && vga().dac[i][2] == 0)
                << when << ": entry " << i << " is not black";
    };
    check("at power-on");
    disturb_adapter();
    bios_mode(0x03);
    check("after mode 0x03");
    bios_mode(0x13);
    bios_mode(0x03);
    check("after mode 0x13 and 0x03");
}

// Mode 0x13 clears all four planes; mode 0x03 fills the text buffer with
// blanks (character 0x20, attribute 0x07); bit 7 of AL keeps memory.
TEST_F(TestPc, SetModeClearsVideoMemory) {
    struct Case {
        uint8_t al;
        uint32_t plane_size;      // bytes of each plane that are cleared
        uint8_t cleared[4];       // what each plane holds after it
    } cases[] = {
        {0x13, 0x10000, {0x00, 0x00, 0x00, 0x00}},
        {0x03, 0x8000, {0x20, 0x07, 0, 0}},
    };
    for (const Case &c : cases) {
        disturb_adapter();
        bios_mode(c.al);
        int wrong = 0;
        for (int p = 0; p < (c.al == 0x03 ? 2 : 4); p++)
            for (uint32_t o = 0; o < c.plane_size; o++)
                wrong += plane(p, static_cast<uint16_t>(o)) != c.cleared[p];
        EXPECT_EQ(wrong, 0) << "mode " << int(c.al);

        disturb_adapter();
        std::vector<uint8_t> before = planes();
        bios_mode(static_cast<uint8_t>(c.al | 0x80));
        EXPECT_TRUE(planes() == before) << "mode " << int(c.al) << " with bit 7: memory kept";
    }
}

// Vector 0x43 holds the far address of the 8x8 table, 8 bytes a character;
// a mode set puts it back.
TEST_F(TestPc, Vector43PointsAtTheFontTable) {
    sim::Font font = sim::load_font(sim::configured_font_path());
    for (uint8_t al : {0x03, 0x13}) {
        poke(0x0000, 0x010C, 0x1234);
        poke(0x0000, 0x010E, 0x5678);
        bios_mode(al);
        uint16_t off = peek(0x0000, 0x010C), seg = peek(0x0000, 0x010E);
        int differ = 0;
        for (int c = 0; c < 256; c++)
            for (int r = 0; r < 8; r++)
                differ += peekb(seg, static_cast<uint16_t>(off + 8 * c + r)) != font.glyphs[c][r];
        EXPECT_EQ(differ, 0) << "mode " << int(al) << ", table at " << std::hex << seg << ":" << off;
    }
}

// The tick word at 0040:006C counts at 1193182 / 65536 Hz (about 18.2 Hz, a
// tick every 54.925 ms) of virtual time; a delay jumps ahead without making
// accesses.
TEST_F(TestPc, TickWordCountsVirtualTime) {
    struct Case {
        uint16_t delay_ms;
        uint16_t ticks;  // since power-on
    } cases[] = {
        {0, 0}, {54, 0}, {55, 1}, {109, 1}, {110, 2}, {1000, 18}, {10000, 182}, {65535, 1193},
    };
    for (const Case &c : cases) {
        sim::power_on();
        uint64_t accesses = bus().accesses;
        delay(c.delay_ms);
        EXPECT_EQ(bus().accesses, accesses) << "delay makes no access";
        EXPECT_EQ(peek(0x0040, 0x006C), c.ticks) << "after " << c.delay_ms << " ms";
        EXPECT_EQ(peek(0x0040, 0x006E), 0);
    }
}

TEST_F(TestPc, DelaysAddUpAndAccessesCostTime) {
    for (int k = 0; k < 64; k++)  // the demo's fade: 64 waits of 60 ms, 3.84 s
        delay(60);
    EXPECT_EQ(peekb(0x0040, 0x006C), 69);

    sim::power_on();
    bus().wait(3600ull * 1000000000);  // an hour: 65543.4 ticks
    EXPECT_EQ(peek(0x0040, 0x006C), 65543 & 0xFFFF);
    EXPECT_EQ(peek(0x0040, 0x006E), 1);

    // read by read, and with the loop's reads made at once
    uint64_t ns[2], made[2];
    for (bool skip : {false, true}) {
        sim::power_on();
        bus().skip_polling = skip;
        uint16_t first = peek(0x0040, 0x006C);
        int reads = 0;
        while (peek(0x0040, 0x006C) == first && reads < 1000000)
            reads++;
        EXPECT_EQ(peek(0x0040, 0x006C), first + 1) << "polling alone lets time run";
        if (!skip) {
            EXPECT_GT(reads, 1000);
        } else {
            EXPECT_LT(reads, 5);
        }
        ns[skip] = bus().clock.ns;
        made[skip] = bus().trace.count(sim::Op::Read16);
    }
    EXPECT_EQ(ns[1], ns[0]);
    EXPECT_EQ(made[1], made[0]);
}

} // namespace
} // namespace test
