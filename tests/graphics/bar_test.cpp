// xputpix, xgetpix and xbar: the screen layout, their accesses and the
// pixels they fill.
#include "tests/support/machine.h"

#include <array>

namespace test {
namespace {

// Pixel (x, y) of the page at page: plane x & 3, offset y * 80 + x / 4 + page,
// modulo 65536, off the page and for negative coordinates too.
struct Place {
    int16_t x, y;
    uint16_t page;
    int plane;
    uint16_t offset;
} const places[] = {
    {0, 0, 0, 0, 0x0000},        {4, 0, 0, 0, 0x0001},         {5, 1, 0, 1, 81},
    {319, 239, 0, 3, 0x4AFF},    {4, 0, 0xFFFF, 0, 0x0000},    {3, 0, 0xFFFF, 3, 0xFFFF},
    {0, 240, 0, 0, 0x4B00},      {6, 10, 0x4B00, 2, 0x4B00 + 801},
    {-1, 0, 0, 3, 0x3FFF},       {0, -1, 0, 0, 0xFFB0},        {100, 819, 0, 0, 9},
    {32767, 0, 0, 3, 0x1FFF},    {-32768, 0, 0, 0, 0x2000},
};

TEST_F(Planar, XputpixWritesOnePlaneByteAtItsPlace) {
    for (const Place &c : places) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") page " << c.page);
        std::vector<uint8_t> before = planes();
        clear_trace();
        xputpix(c.x, c.y, c.page, 0x1297);
        EXPECT_TRUE(accesses_are(events(), {out16(0x3C4, static_cast<uint16_t>((1 << c.plane) << 8 | 0x02)),
                                            mov8(c.offset, 0x97)}));
        std::vector<uint8_t> after = planes();
        size_t at = static_cast<size_t>(c.plane) * 65536 + c.offset;
        EXPECT_EQ(after[at], 0x97);
        after[at] = before[at];
        EXPECT_TRUE(after == before) << "some other byte changed";
        vga().planes[c.plane][c.offset] = 0;
    }
}

TEST_F(Planar, XgetpixReadsBackWhatXputpixWrote) {
    for (const Place &c : places) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") page " << c.page);
        for (int p = 0; p < 4; p++)  // the neighbours in the other planes differ
            vga().planes[p][c.offset] = static_cast<uint8_t>(0xA0 + p);
        xputpix(c.x, c.y, c.page, 0xFF3C);
        clear_trace();
        EXPECT_EQ(xgetpix(c.x, c.y, c.page), 0x003C);
        EXPECT_TRUE(accesses_are(events(), {out16(0x3CE, static_cast<uint16_t>(c.plane << 8 | 0x04)),
                                            rd8(0xA000, c.offset, 0x3C)}));
    }
}

// xbar's accesses: Sequencer index once, then per row the left byte, the
// middle run as one block store under all planes, the right byte; Bit Mask
// 0xFF at the end on every path.
TEST_F(Planar, XbarAccessSequences) {
    const std::vector<Expect> prologue = {out8(0x3C4, 0x02)};
    const Expect epilogue = out16(0x3CE, 0xFF08);
    struct Case {
        int16_t x1, y1, x2, y2;
        uint16_t page;
        std::vector<Expect> body;
    } cases[] = {
        // a single pixel: plane 2 only (0x0C AND 0x07)
        {2, 0, 3, 1, 0, {out8(0x3C5, 0x04), mov8(0, 0x34)}},
        // one byte column, n = 0
        {0, 0, 4, 1, 0, {out8(0x3C5, 0x0F), mov8(0, 0x34)}},
        // two bytes: plane 3 of column 0, plane 0 of column 1
        {3, 0, 5, 1, 0, {out8(0x3C5, 0x08), mov8(0, 0x34), out8(0x3C5, 0x01), mov8(1, 0x34)}},
        // n = 1: columns 1 and 2 with all planes, no middle run
        {4, 0, 12, 1, 0, {out8(0x3C5, 0x0F), mov8(1, 0x34), out8(0x3C5, 0x0F), mov8(2, 0x34)}},
        // one column, two rows: 0x0E AND 0x03
        {5, 0, 6, 2, 0, {out8(0x3C5, 0x02), mov8(1, 0x34), out8(0x3C5, 0x02), mov8(81, 0x34)}},
        // n = 3: a middle run of two bytes on each of two rows
        {1, 2, 14, 4, 0,
         {out8(0x3C5, 0x0E), mov8(160, 0x34), out8(0x3C5, 0x0F), fill8(161, 0x34), fill8(162, 0x34),
          out8(0x3C5, 0x03), mov8(163, 0x34), out8(0x3C5, 0x0E), mov8(240, 0x34), out8(0x3C5, 0x0F),
          fill8(241, 0x34), fill8(242, 0x34), out8(0x3C5, 0x03), mov8(243, 0x34)}},
        // the start wraps modulo 65536
        {4, 0, 8, 1, 0xFFFF, {out8(0x3C5, 0x0F), mov8(0, 0x34)}},
        // a negative x1 is left of x2 (signed comparison)
        {-4, 0, 4, 1, 0, {out8(0x3C5, 0x0F), mov8(0x3FFF, 0x34), out8(0x3C5, 0x0F), mov8(0x4000, 0x34)}},
        // empty and reversed rectangles draw nothing
        {5, 5, 5, 9, 0, {}},
        {5, 5, 9, 5, 0, {}},
        {9, 5, 5, 9, 0, {}},
        {5, 9, 9, 5, 0, {}},
        {0, 0, 0, 0, 0, {}},
        {4, 0, -4, 1, 0, {}},
        {0, 10, 320, -10, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "xbar(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2
                                        << ") page " << c.page);
        clear_trace();
        xbar(c.x1, c.y1, c.x2, c.y2, c.page, 0x1234);
        std::vector<Expect> want = prologue;
        want.insert(want.end(), c.body.begin(), c.body.end());
        want.push_back(epilogue);
        EXPECT_TRUE(accesses_are(events(), want));
    }
}

// The whole page: 240 rows of 80 bytes, every mask all four planes.
TEST_F(Planar, XbarWholePage) {
    xbar(0, 0, 320, 240, 0, 130);
    int writes = 0, masks = 0, wrong_masks = 0;
    for (const sim::Access &a : events()) {
        writes += a.op == sim::Op::Write8;
        if (a.op == sim::Op::Out8 && a.addr == 0x3C5) {
            masks++;
            wrong_masks += a.value != 0x0F;
        }
    }
    EXPECT_EQ(writes, 240 * 80);
    EXPECT_EQ(masks, 240 * 3);
    EXPECT_EQ(wrong_masks, 0);
    int wrong = 0;
    for (int p = 0; p < 4; p++)
        for (uint32_t o = 0; o < 0x10000; o++)
            wrong += plane(p, static_cast<uint16_t>(o)) != (o < 19200 ? 130 : 0);
    EXPECT_EQ(wrong, 0);
}

// Filled pixels: x1 <= x < x2, y1 <= y < y2, nothing else, whatever the
// alignment of the edges.
TEST_F(Planar, XbarFillsExactlyItsPixels) {
    struct Rect {
        int16_t x1, y1, x2, y2;
    } rects[] = {
        {100, 100, 200, 200}, {0, 0, 320, 240}, {3, 7, 10, 9}, {1, 0, 2, 240},  {316, 238, 320, 240},
        {2, 5, 3, 6},         {5, 5, 8, 6},     {6, 1, 17, 3}, {7, 2, 309, 4}, {0, 0, 1, 1},
    };
    for (const Rect &r : rects) {
        SCOPED_TRACE(testing::Message() << "xbar(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")");
        for (int p = 0; p < 4; p++)
            std::fill_n(vga().planes[p], 65536, 0x55);
        xbar(r.x1, r.y1, r.x2, r.y2, 0, 0x0A);
        int wrong = 0;
        for (int16_t y = 0; y < 240; y++)
            for (int16_t x = 0; x < 320; x++) {
                bool inside = x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
                wrong += pixel(x, y) != (inside ? 0x0A : 0x55);
            }
        EXPECT_EQ(wrong, 0);
        for (int p = 0; p < 4; p++)
            for (uint32_t o = 19200; o < 0x10000; o++)
                wrong += plane(p, static_cast<uint16_t>(o)) != 0x55;
        EXPECT_EQ(wrong, 0) << "memory after the page";
    }
}

// No clipping: a rectangle past the right edge goes on in the next row.
TEST_F(Planar, XbarPastTheRightEdgeContinuesInTheNextRow) {
    xbar(316, 0, 324, 1, 0, 9);
    for (int16_t x = 316; x < 320; x++)
        EXPECT_EQ(pixel(x, 0), 9) << x;
    for (int16_t x = 0; x < 4; x++)
        EXPECT_EQ(pixel(x, 1), 9) << x;
    EXPECT_EQ(pixel(4, 1), 0);
}

// An empty rectangle changes no video byte and still leaves Bit Mask 0xFF;
// the Map Mask keeps what it had.
TEST_F(Planar, XbarEmptyChangesNothingButBitMask) {
    scribble_planes();
    std::vector<uint8_t> before = planes();
    for (auto r : {std::array<int16_t, 4>{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 5, 5, 9}, {5, 9, 9, 5}}) {
        vga().gc[0x08] = 0x00;
        vga().gc_index = 0x05;
        outport(0x3C4, 0x0502);
        xbar(r[0], r[1], r[2], r[3], 0, 7);
        EXPECT_TRUE(planes() == before);
        EXPECT_EQ(vga().gc_index, 0x08);
        EXPECT_EQ(vga().gc[0x08], 0xFF);
        EXPECT_EQ(vga().seq[0x02], 0x05);
    }
}

} // namespace
} // namespace test
