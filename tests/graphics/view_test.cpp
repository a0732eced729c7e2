// What the display shows of video memory: the start address, the pixel
// panning, the split screen at Line Compare with its overflow bits and the
// panning mode, against the register values; and the split screen's
// accesses.
#include "graphics/modexplus.h"
#include "tests/support/machine.h"

#include "platform/sim/scanout.h"

namespace test {
namespace {

class View : public Planar {
  protected:
    void SetUp() override {
        Planar::SetUp();
        scribble_planes();
    }
    static void start(uint16_t s) {
        vga().crtc[0x0C] = static_cast<uint8_t>(s >> 8);
        vga().crtc[0x0D] = static_cast<uint8_t>(s);
    }
    // Line Compare: bits 0-7 in 0x18, bit 8 in Overflow bit 4, bit 9 in
    // Maximum Scan Line bit 6.
    static void line_compare(uint16_t l) {
        vga().crtc[0x18] = static_cast<uint8_t>(l);
        vga().crtc[0x07] = static_cast<uint8_t>((vga().crtc[0x07] & ~0x10) | (l >> 4 & 0x10));
        vga().crtc[0x09] = static_cast<uint8_t>((vga().crtc[0x09] & ~0x40) | (l >> 3 & 0x40));
    }
    // Pixel x of the 80-byte row at offset row, pixels counted on into the
    // bytes after it.
    static uint8_t memory(uint16_t row, int x) {
        return plane(x & 3, static_cast<uint16_t>(row + x / 4));
    }
};

// Frame row y, pixel x, is memory pixel x + pan of the row at start + 80y.
TEST_F(View, StartAddressAndPan) {
    struct Case {
        uint16_t start;
        uint8_t ac13;
        int pan;  // pixels
    } cases[] = {
        {0x0000, 0, 0}, {0x0001, 0, 0}, {0x0050, 0, 0}, {0x4B00, 0, 0}, {0xFFF0, 0, 0},  // wraps at 65536
        {0x0000, 2, 1}, {0x0000, 4, 2}, {0x0000, 6, 3}, {0x1234, 6, 3},
        {0x0000, 1, 0}, {0x0000, 3, 1}, {0x0000, 7, 3},  // odd values: the half pixel dropped
        {0x0000, 8, 0},                                  // bits above the pan ignored
    };
    for (const Case &c : cases) {
        start(c.start);
        vga().ac[0x13] = c.ac13;
        sim::Frame f = sim::scanout(vga());
        ASSERT_EQ(f.height, 240);
        int wrong = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                wrong += f.at(x, y) != memory(static_cast<uint16_t>(c.start + 80 * y), x + c.pan);
        EXPECT_EQ(wrong, 0) << "start " << c.start << " AC 0x13 " << int(c.ac13);
    }
}

// Line Compare L counts scan lines (two a row): scan lines 0..L show the
// picture from the start address, the lines after it video memory from
// offset 0, starting a new row there.
TEST_F(View, SplitAtLineCompare) {
    struct Case {
        uint16_t lc;
        int first_split_row;  // the first frame row (scan line 2y) after L
    } cases[] = {
        {2 * 1 - 1, 1}, {2 * 100 - 1, 100}, {2 * 239 - 1, 239},
        {200, 101},   // even: the split row's first scan line is the row above's second
        {0x100 + 2 * 10 - 1, 138}, // bit 8
        {0x1DF, 240}, // 479: the last scan line, nothing after it
        {0x3FF, 240}, // as mode 0x13 sets it: no split
        {0x2FF, 240}, // bit 9 only: past the picture
        {0x200 + 2 * 10 - 1, 240}, // bit 9 without bit 8: past the picture, not at 275
    };
    start(0x4B00);
    for (const Case &c : cases) {
        line_compare(c.lc);
        sim::Frame f = sim::scanout(vga());
        int wrong = 0;
        for (int y = 0; y < 240; y++) {
            int s = 2 * y;
            uint16_t row = s <= c.lc ? static_cast<uint16_t>(0x4B00 + 80 * y)
                                     : static_cast<uint16_t>(80 * ((s - (c.lc + 1)) / 2));
            for (int x = 0; x < 320; x++)
                wrong += f.at(x, y) != memory(row, x);
            if (y == c.first_split_row) {
                EXPECT_EQ(row, 0) << "line compare " << c.lc;
            }
        }
        EXPECT_EQ(wrong, 0) << "line compare " << c.lc;
    }
}

// In a frame of 560 scan lines (52 Hz, which the monitor takes), a Line
// Compare with bit 9 set splits within the picture: 531 after row 265,
// neither at 275 (bit 9 read as bit 8) nor never (read as bit 10).
TEST_F(View, SplitBelowScanLine511) {
    uint8_t *c = vga().crtc;
    c[0x12] = 0x2F;  // display end 559: bit 9 in Overflow bit 6
    c[0x06] = 0x56;  // total 598 + 2: bit 9 in Overflow bit 5
    c[0x15] = 0x3A;  // blank start 570: bit 9 in Maximum Scan Line bit 5
    c[0x10] = 0x44;  // retrace start 580: bit 9 in Overflow bit 7
    c[0x07] = 0xE0;
    c[0x09] = 0x21;  // two scan lines a row
    start(0x4B00);
    const uint16_t lc = 0x200 + 2 * 10 - 1;
    line_compare(lc);
    sim::Frame f = sim::scanout(vga());
    ASSERT_TRUE(f.in_sync);
    ASSERT_EQ(f.height, 280);
    int wrong = 0, first_split_row = -1;
    for (int y = 0; y < 280; y++) {
        int s = 2 * y;
        uint16_t row = s <= lc ? static_cast<uint16_t>(0x4B00 + 80 * y) : static_cast<uint16_t>(80 * ((s - (lc + 1)) / 2));
        if (s > lc && first_split_row < 0)
            first_split_row = y;
        for (int x = 0; x < 320; x++)
            wrong += f.at(x, y) != memory(row, x);
    }
    EXPECT_EQ(first_split_row, 266);
    EXPECT_EQ(wrong, 0);
}

// The last pixels of a panned row come from the byte after the row's 80th,
// in all four planes, at every pan and where the row ends at offset 65535.
TEST_F(View, PannedRowsEndInTheNextByte) {
    for (uint16_t s0 : {uint16_t(0x0000), uint16_t(0x4B03), uint16_t(0xFFB0 - 80 * 7)})
        for (int pan : {1, 2, 3}) {
            start(s0);
            vga().ac[0x13] = static_cast<uint8_t>(2 * pan);
            sim::Frame f = sim::scanout(vga());
            for (int y : {0, 1, 7, 8, 239})
                for (int x = 316; x < 320; x++) {
                    uint16_t row = static_cast<uint16_t>(s0 + 80 * y);
                    ASSERT_EQ(f.at(x, y), memory(row, x + pan))
                        << "start " << s0 << " pan " << pan << " row " << y << " pixel " << x;
                }
        }
}

// Above the split the pan applies; below it too, unless the Attribute Mode
// Control's pixel panning mode (bit 5) resets it there.
TEST_F(View, PanBelowTheSplit) {
    start(0x4B00);
    line_compare(2 * 200 - 1);
    vga().ac[0x13] = 4;  // two pixels
    for (bool reset : {false, true}) {
        vga().ac[0x10] = static_cast<uint8_t>(reset ? 0x61 : 0x41);
        sim::Frame f = sim::scanout(vga());
        int wrong = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                uint16_t row = y < 200 ? static_cast<uint16_t>(0x4B00 + 80 * y) : static_cast<uint16_t>(80 * (y - 200));
                int pan = y < 200 || !reset ? 2 : 0;
                wrong += f.at(x, y) != memory(row, x + pan);
            }
        EXPECT_EQ(wrong, 0) << (reset ? "panning mode set" : "panning mode clear");
    }
}

// xsplitscreen: Line Compare 2 x row - 1 in its three places, each of the
// other registers read and written back with only its bit changed, then
// the panning mode; 240 or more: no split (0x3FF).
TEST_F(View, XsplitscreenAccesses) {
    struct Case {
        int16_t row;
        uint16_t lc;
    } cases[] = {{1, 1}, {100, 199}, {128, 255}, {129, 257}, {239, 477}, {240, 0x3FF}, {1000, 0x3FF}, {0, 0}, {-5, 0}};
    for (const Case &c : cases) {
        setmodex();
        uint8_t ov = vga().crtc[0x07], msl = vga().crtc[0x09], acmode = vga().ac[0x10];
        clear_trace();
        xsplitscreen(c.row);
        uint8_t ov2 = static_cast<uint8_t>((ov & ~0x10) | (c.lc >> 4 & 0x10));
        uint8_t msl2 = static_cast<uint8_t>((msl & ~0x40) | (c.lc >> 3 & 0x40));
        EXPECT_TRUE(accesses_are(events(), {out16(0x3D4, static_cast<uint16_t>((c.lc & 0xFF) << 8 | 0x18)),
                                            out8(0x3D4, 0x07), in8(0x3D5, ov), out8(0x3D5, ov2),
                                            out8(0x3D4, 0x09), in8(0x3D5, msl), out8(0x3D5, msl2),
                                            {sim::Op::In8, 0, 0x3DA, 0, 0}, out8(0x3C0, 0x30), in8(0x3C1, acmode),
                                            out8(0x3C0, static_cast<uint8_t>(acmode | 0x20))}))
            << "row " << c.row;
        EXPECT_EQ(vga().crtc[0x18], c.lc & 0xFF);
        EXPECT_EQ(vga().ac[0x10], acmode | 0x20);
        EXPECT_TRUE(vga().ac_index & 0x20) << "display left on";
        EXPECT_FALSE(vga().ac_data_phase) << "flip-flop at the index";
    }
}

// xsplitscreen's picture: the rows from row on are page 0 from its top,
// unpanned; the rows above, the page shown.
TEST_F(View, XsplitscreenShows) {
    for (int16_t row : {1, 16, 120, 224, 239, 240}) {
        start(0x4B00);
        vga().ac[0x13] = 6;
        xsplitscreen(row);
        sim::Frame f = sim::scanout(vga());
        int wrong = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                wrong += f.at(x, y) != (y < row ? memory(static_cast<uint16_t>(0x4B00 + 80 * y), x + 3)
                                                : memory(static_cast<uint16_t>(80 * (y - row)), x));
        EXPECT_EQ(wrong, 0) << "row " << row;
    }
}

} // namespace
} // namespace test
