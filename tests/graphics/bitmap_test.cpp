// Planar bitmaps, copies through the latches and stored sprites: the
// pixels they put against a pixel-by-pixel reference, every alignment,
// clipping at every edge, overlapping copies, and their accesses.
#include "graphics/modexplus.h"
#include "bitmaps.h"
#include "tests/support/machine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test {
namespace {

class Bitmaps : public Planar {
  protected:
    void SetUp() override {
        Planar::SetUp();
        xsetclip(0, 0, 320, 240);
    }
    void TearDown() override { xsetclip(0, 0, 320, 240); }
};

// 9x7: not a multiple of four wide, colour 0 here and there.
TestBitmap sprite() {
    return TestBitmap(9, 7, [](int c, int r) { return static_cast<uint8_t>((c + r) % 5 == 0 ? 0 : 16 + c + 10 * r); });
}

// The page's pixels in and around the 80x60 area at (0, 0), as a picture.
std::vector<uint8_t> area() {
    std::vector<uint8_t> a;
    for (int16_t y = 0; y < 60; y++)
        for (int16_t x = 0; x < 80; x++)
            a.push_back(TestPc::pixel(x, y));
    return a;
}

constexpr Rect inner = {10, 20, 50, 45};

// xputbitmap and xputmasked at every position across each edge of the
// clipping rectangle, at every alignment: the bitmap's pixels (but colour 0
// for xputmasked) inside the rectangle, nothing else changed.
TEST_F(Bitmaps, PutClippedAtEveryEdge) {
    TestBitmap s = sprite();
    for (bool masked : {false, true})
        for (int16_t y = 10; y <= 48; y++)
            for (int16_t x = 0; x <= 53; x++) {
                scribble_planes();
                std::vector<uint8_t> want = area();
                for (int r = 0; r < 7; r++)
                    for (int c = 0; c < 9; c++) {
                        uint8_t v = s.at(c, r);
                        if (inner.has(x + c, y + r) && !(masked && v == 0))
                            want[static_cast<size_t>(y + r) * 80 + x + c] = v;
                    }
                std::vector<uint8_t> before = planes();
                xsetclip(inner.x1, inner.y1, inner.x2, inner.y2);
                if (masked)
                    xputmasked(x, y, &s.bm, 0);
                else
                    xputbitmap(x, y, &s.bm, 0);
                ASSERT_TRUE(changed_only_inside(before, inner)) << (masked ? "xputmasked" : "xputbitmap") << " at " << x
                                                                << ", " << y;
                ASSERT_TRUE(area() == want) << (masked ? "xputmasked" : "xputbitmap") << " at " << x << ", " << y;
            }
}

// Unclipped, on another page: Sequencer index once, one Map Mask a plane
// block, then its bytes row by row; xputmasked leaves out colour 0.
TEST_F(Bitmaps, PutAccessSequence) {
    TestBitmap s(6, 2, [](int c, int r) { return static_cast<uint8_t>(c == 1 ? 0 : 0x40 + 8 * r + c); });
    uint16_t page = 0x4B00;
    uint16_t o = pixoffset(5, 3, page);  // x & 3 = 1: block 0 in plane 1, block 3 in plane 0 one byte on
    std::vector<Expect> plain = {out8(0x3C4, 0x02),
                                 mapmask(0x02), mov8(o, 0x40), mov8(o + 1, 0x44), mov8(o + 80, 0x48), mov8(o + 81, 0x4C),
                                 mapmask(0x04), mov8(o, 0x00), mov8(o + 1, 0x45), mov8(o + 80, 0x00), mov8(o + 81, 0x4D),
                                 mapmask(0x08), mov8(o, 0x42), mov8(o + 80, 0x4A),
                                 mapmask(0x01), mov8(o + 1, 0x43), mov8(o + 81, 0x4B)};
    std::vector<uint8_t> before = planes();
    clear_trace();
    xputbitmap(5, 3, &s.bm, page);
    EXPECT_TRUE(accesses_are(events(), plain));
    EXPECT_TRUE(changed_only_inside(before, {0, 0, 320, 240}, page));
    std::vector<Expect> masked;
    for (const Expect &e : plain)
        if (!(e.op == sim::Op::Write8 && e.value == 0))
            masked.push_back(e);
    before = planes();
    clear_trace();
    xputmasked(5, 3, &s.bm, page);
    EXPECT_TRUE(accesses_are(events(), masked));
    EXPECT_TRUE(changed_only_inside(before, {0, 0, 320, 240}, page));
    // wholly clipped away: nothing
    clear_trace();
    xputbitmap(320, 3, &s.bm, 0);
    xputmasked(-6, 3, &s.bm, 0);
    xputbitmap(5, 240, &s.bm, 0);
    EXPECT_TRUE(events().empty());
}

// xgetbitmap reads back what xputbitmap put, at every alignment; one Read
// Map Select a plane block; padding left alone.
TEST_F(Bitmaps, GetReadsBackWhatPutWrote) {
    TestBitmap s = sprite();
    for (int16_t x = 100; x < 104; x++) {
        scribble_planes();
        std::vector<uint8_t> before = planes();
        xputbitmap(x, 50, &s.bm, 0x4B00);
        ASSERT_TRUE(changed_only_inside(before, {0, 0, 320, 240}, 0x4B00)) << "x " << x;
        TestBitmap back(9, 7, [](int, int) { return uint8_t(0); });
        clear_trace();
        xgetbitmap(x, 50, &back.bm, 0x4B00);
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 9; c++)
                ASSERT_EQ(back.at(c, r), s.at(c, r)) << "x " << x << " pixel " << c << ", " << r;
        // block 1 holds columns 1 and 5: its third byte of each row is padding
        for (int r = 0; r < 7; r++)
            EXPECT_EQ(back.store[1 * 3 * 7 + 3 * r + 2], 0xEE) << "padding of row " << r;
        int selects = 0, reads = 0;
        for (const sim::Access &a : events()) {
            selects += a.op == sim::Op::Out16 && a.addr == 0x3CE && (a.value & 0xFF) == 0x04;
            reads += a.op == sim::Op::Read8;
        }
        EXPECT_EQ(selects, 4);
        EXPECT_EQ(reads, 9 * 7);
        EXPECT_EQ(events().size(), 4u + 63u);
    }
}

// The pixels of a copy, computed pixel by pixel from a picture of the page
// taken before it: a copy through a buffer.
std::vector<uint8_t> copied(const std::vector<uint8_t> &before, int16_t sx, int16_t sy, uint16_t sp, int16_t w,
                            int16_t h, int16_t dx, int16_t dy, uint16_t dp) {
    auto at = [](int16_t x, int16_t y, uint16_t page) {
        return static_cast<size_t>(x & 3) * 65536 + pixoffset(x, y, page);
    };
    std::vector<uint8_t> after = before;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++)
            after[at(static_cast<int16_t>(dx + c), static_cast<int16_t>(dy + r), dp)] =
                before[at(static_cast<int16_t>(sx + c), static_cast<int16_t>(sy + r), sp)];
    return after;
}

// Every pair of alignments, widths from one pixel to a few byte columns,
// between pages: the rectangle's pixels and nothing else.
TEST_F(Bitmaps, CopyEveryAlignment) {
    for (int16_t sx = 20; sx < 24; sx++)
        for (int16_t dx = 40; dx < 44; dx++)
            for (int16_t w : {1, 2, 3, 4, 5, 7, 8, 9, 13, 70, 130})
                for (int16_t h : {1, 3}) {
                    scribble_planes();
                    std::vector<uint8_t> want = copied(planes(), sx, 5, 0, w, h, dx, 9, 0x4B00);
                    xcopyrect(sx, 5, 0, w, h, dx, 9, 0x4B00);
                    ASSERT_TRUE(planes() == want) << "sx " << sx << " dx " << dx << " " << w << "x" << h;
                }
}

// Source and destination overlapping in every direction by up to a byte
// column and two rows, aligned or not: as if copied through a buffer.
TEST_F(Bitmaps, CopyOverlapping) {
    for (int16_t ddy = -2; ddy <= 2; ddy++)
        for (int16_t ddx = -6; ddx <= 6; ddx++)
            for (int16_t sx : {40, 41, 43})
                for (int16_t w : {5, 17, 100}) {
                    scribble_planes();
                    int16_t dx = static_cast<int16_t>(sx + ddx), dy = static_cast<int16_t>(30 + ddy);
                    std::vector<uint8_t> want = copied(planes(), sx, 30, 0, w, 6, dx, dy, 0);
                    xcopyrect(sx, 30, 0, w, 6, dx, dy, 0);
                    ASSERT_TRUE(planes() == want) << "sx " << sx << " by " << ddx << ", " << ddy << " width " << w;
                }
    // a whole page one row down and one up, onto itself
    for (int16_t d : {1, -1}) {
        scribble_planes();
        std::vector<uint8_t> want = copied(planes(), 0, 0, 0x2000, 320, 240, 0, d, 0x2000);
        xcopyrect(0, 0, 0x2000, 320, 240, 0, d, 0x2000);
        ASSERT_TRUE(planes() == want) << "page by " << d;
    }
}

// Aligned: write mode 1, the Map Mask where it changes, a read and a write a
// byte column, forward when the destination lies before the source and
// backward when after; write mode 0 at the end.
TEST_F(Bitmaps, CopyAlignedAccessSequence) {
    std::vector<Expect> forward = {out16(0x3CE, 0x4105), out8(0x3C4, 0x02),
                                   mapmask(0x0E), rd8(0xA000, 100, 0), mov8(0, 0),  // (1..3, 0) <- (401.., 0)...
                                   mapmask(0x0F), rd8(0xA000, 101, 0), mov8(1, 0),
                                   mapmask(0x03), rd8(0xA000, 102, 0), mov8(2, 0),
                                   mapmask(0x0E), rd8(0xA000, 180, 0), mov8(80, 0),
                                   mapmask(0x0F), rd8(0xA000, 181, 0), mov8(81, 0),
                                   mapmask(0x03), rd8(0xA000, 182, 0), mov8(82, 0),
                                   out16(0x3CE, 0x4005)};
    for (Expect &e : forward)
        if (e.op == sim::Op::Read8)
            e.care = 0;  // whatever the byte holds
    clear_trace();
    xcopyrect(1, 1, 20, 9, 2, 1, 0, 0);  // source at offset 80 + 20 = 100
    EXPECT_TRUE(accesses_are(events(), forward));

    std::vector<Expect> backward = {out16(0x3CE, 0x4105), out8(0x3C4, 0x02),
                                    mapmask(0x0F), rd8(0xA000, 81, 0), mov8(82, 0),
                                    rd8(0xA000, 80, 0), mov8(81, 0),
                                    rd8(0xA000, 1, 0), mov8(2, 0),
                                    rd8(0xA000, 0, 0), mov8(1, 0),
                                    out16(0x3CE, 0x4005)};
    for (Expect &e : backward)
        if (e.op == sim::Op::Read8)
            e.care = 0;
    clear_trace();
    xcopyrect(0, 0, 0, 8, 2, 4, 0, 0);  // one byte column right, overlapping
    EXPECT_TRUE(accesses_are(events(), backward));

    clear_trace();
    xcopyrect(0, 0, 0, 0, 5, 4, 0, 0);
    xcopyrect(0, 0, 0, 5, -1, 4, 0, 0);
    EXPECT_TRUE(events().empty()) << "an empty rectangle copies nothing";
}

// A full page, aligned: 19,200 reads and 19,200 writes, one Map Mask write.
TEST_F(Bitmaps, CopyFullPageCounts) {
    xcopyrect(0, 0, 0, 320, 240, 0, 0, 0x4B00);
    EXPECT_EQ(bus().trace.count(sim::Op::Read8), 19200u);
    EXPECT_EQ(bus().trace.count(sim::Op::Write8), 19200u);
    EXPECT_EQ(bus().trace.count(sim::Op::Out8), 2u);   // Sequencer index, Map Mask
    EXPECT_EQ(bus().trace.count(sim::Op::Out16), 2u);  // write mode 1 and 0
}

// A sprite stored for each alignment and drawn at that alignment: the same
// pixels as xputmasked, a read and a write for every byte with a pixel,
// the Map Mask only where it changes.
TEST_F(Bitmaps, StoredSpriteEveryAlignment) {
    TestBitmap s = sprite();
    for (uint16_t align = 0; align < 4; align++) {
        scribble_planes();
        std::vector<uint8_t> masks(storedcols(9, align) * 7, 0xAA);
        StoredBitmap stored;
        xstoremasked(&s.bm, 0xF000, align, masks.data(), &stored);
        ASSERT_EQ(stored.cols, storedcols(9, align));
        ASSERT_EQ(stored.cols, 3);  // 9 + align pixels, at most 12: three byte columns
        std::vector<uint8_t> background = planes();
        int16_t x = static_cast<int16_t>(24 + align);
        xputmasked(x, 11, &s.bm, 0);
        ASSERT_TRUE(changed_only_inside(background, {0, 0, 320, 240})) << "alignment " << align;
        std::vector<uint8_t> want = planes();
        std::memcpy(&vga().planes[0][0], background.data(), background.size());
        clear_trace();
        xputstored(x, 11, &stored, 0);
        ASSERT_TRUE(planes() == want) << "alignment " << align;

        int bytes = 0, changes = 0, last = -1;
        for (uint8_t m : masks) {
            bytes += m != 0;
            if (m != 0 && m != last) {
                changes++;
                last = m;
            }
        }
        EXPECT_EQ(bus().trace.count(sim::Op::Read8), static_cast<uint64_t>(bytes));
        EXPECT_EQ(bus().trace.count(sim::Op::Write8), static_cast<uint64_t>(bytes));
        EXPECT_EQ(bus().trace.count(sim::Op::Out8), static_cast<uint64_t>(1 + changes));
        EXPECT_EQ(events().front().value, 0x4105);
        EXPECT_EQ(events().back().value, 0x4005);
        // the masks are the pixels that are not 0
        for (int r = 0; r < 7; r++)
            for (uint16_t k = 0; k < stored.cols; k++)
                for (int p = 0; p < 4; p++) {
                    int c = 4 * k + p - align;
                    bool lit = c >= 0 && c < 9 && s.at(c, r) != 0;
                    ASSERT_EQ((masks[r * stored.cols + k] >> p & 1) != 0, lit) << align << " " << r << " " << k;
                }
    }
}

} // namespace
} // namespace test

namespace test {
namespace {

// What the routines that write video memory leave in the adapter, as their
// comments say: Sequencer index and Map Mask, Graphics Controller index,
// write mode 0 (Graphics Mode 0x40) and Bit Mask 0xFF, Read Map Select.
TEST_F(Bitmaps, RoutinesLeaveRegisterState) {
    constexpr int seq_before = 0x01, mask_before = 0x05, gc_before = 0x07, readmap_before = 0x03, any = -1;
    static TestBitmap s = sprite();
    static uint8_t masks[3 * 7];
    static StoredBitmap stored;
    // colours 5, 6, 7, 0: block 3 has nothing to draw, but its Map Mask write
    static TestBitmap last_clear(4, 1, [](int c, int) { return static_cast<uint8_t>(c == 3 ? 0 : 5 + c); });
    constexpr Rect page = {0, 0, 320, 240};
    struct Case {
        const char *call;
        std::function<void()> run;
        int seq_index, map_mask, gc_index, read_map;
        std::optional<Rect> clip = std::nullopt;  // a clipped call: nothing outside changes
    } cases[] = {
        {"xclipbar inside", [] { xclipbar(3, 0, 5, 1, 0, 9); }, 0x02, 0x01, 0x08, readmap_before, page},
        {"xclipbar outside", [] { xclipbar(-9, 0, -5, 1, 0, 9); }, seq_before, mask_before, gc_before, readmap_before,
         page},
        {"xclippix outside", [] { xclippix(320, 0, 0, 9); }, seq_before, mask_before, gc_before, readmap_before, page},
        // the last plane block, 3, lies in plane (x + 3) & 3
        {"xputbitmap at 5", [] { xputbitmap(5, 3, &s.bm, 0); }, 0x02, 0x01, gc_before, readmap_before, page},
        {"xputmasked at 4", [] { xputmasked(4, 3, &s.bm, 0); }, 0x02, 0x08, gc_before, readmap_before, page},
        {"xputmasked, last block all 0", [] { xputmasked(0, 3, &last_clear.bm, 0); }, 0x02, 0x08, gc_before,
         readmap_before, page},
        // only block 3 inside, at column 0: its Map Mask, nothing drawn
        {"xputmasked from -3, last block all 0", [] { xputmasked(-3, 3, &last_clear.bm, 0); }, 0x02, 0x01, gc_before,
         readmap_before, page},
        {"xgetbitmap at 6", [] { xgetbitmap(6, 3, &s.bm, 0); }, seq_before, mask_before, 0x04, 0x01},
        // copied backward: the left column last
        {"xcopyrect aligned", [] { xcopyrect(1, 0, 0, 6, 2, 5, 9, 0); }, 0x02, 0x0E, 0x05, readmap_before},
        {"xcopyrect unaligned", [] { xcopyrect(1, 0, 0, 6, 2, 6, 9, 0); }, 0x02, any, 0x04, any},
        {"xstoremasked", [] { xstoremasked(&s.bm, 0xF000, 1, masks, &stored); }, 0x02, 0x08, gc_before,
         readmap_before},
        {"xputstored", [] { xputstored(9, 9, &stored, 0); }, 0x02, any, 0x05, readmap_before},
        {"xcliptext cut", [] { xsetclip(0, 0, 6, 240); xcliptext(0, 0, "\xDB", 1, 0, 9); xsetclip(0, 0, 320, 240); },
         0x02, 0x03, 0x08, readmap_before, Rect{0, 0, 6, 240}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        vga().seq_index = seq_before;
        vga().seq[0x02] = mask_before;
        vga().gc_index = gc_before;
        vga().gc[0x04] = readmap_before;
        std::vector<uint8_t> before = planes();
        c.run();
        if (c.clip) {
            EXPECT_TRUE(changed_only_inside(before, *c.clip));
        }
        auto check = [](const char *what, int want, int got) {
            if (want != any) {
                EXPECT_EQ(got, want) << what;
            }
        };
        check("Sequencer index", c.seq_index, vga().seq_index);
        check("Map Mask planes", c.map_mask, vga().seq[0x02] & 0x0F);
        check("Graphics Controller index", c.gc_index, vga().gc_index);
        check("Read Map Select", c.read_map, vga().gc[0x04]);
        EXPECT_EQ(vga().gc[0x05], 0x40) << "write mode 0, as mode 0x13 sets it";
        EXPECT_EQ(vga().gc[0x08], 0xFF) << "Bit Mask";
    }
}

} // namespace
} // namespace test

namespace test {
namespace {

// The exact accesses of the stored sprite's two routines, for a 5x2
// bitmap stored for alignment 1 (two bytes a row): xstoremasked's plane by
// plane with the padding written as 0, xputstored's latch copies of the
// bytes with pixels, each Map Mask only where it changes.
TEST_F(Bitmaps, StoredSpriteAccessSequences) {
    // row 0: 1 2 0 4 5, row 1: 0 0 0 0 9
    TestBitmap s(5, 2, [](int c, int r) { return static_cast<uint8_t>(r == 0 ? (c == 2 ? 0 : c + 1) : (c == 4 ? 9 : 0)); });
    uint8_t masks[4] = {};
    StoredBitmap stored;
    clear_trace();
    xstoremasked(&s.bm, 0x8000, 1, masks, &stored);
    // stored byte k of plane p holds column 4k + p - 1
    EXPECT_TRUE(accesses_are(events(), {out8(0x3C4, 0x02),
                                        mapmask(0x01), mov8(0x8000, 0), mov8(0x8001, 4), mov8(0x8002, 0), mov8(0x8003, 0),
                                        mapmask(0x02), mov8(0x8000, 1), mov8(0x8001, 5), mov8(0x8002, 0), mov8(0x8003, 9),
                                        mapmask(0x04), mov8(0x8000, 2), mov8(0x8001, 0), mov8(0x8002, 0), mov8(0x8003, 0),
                                        mapmask(0x08), mov8(0x8000, 0), mov8(0x8001, 0), mov8(0x8002, 0), mov8(0x8003, 0)}));
    EXPECT_EQ(stored.cols, 2);
    const uint8_t want_masks[4] = {0x06, 0x03, 0x00, 0x02};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(masks[i], want_masks[i]) << "mask " << i;

    clear_trace();
    xputstored(9, 3, &stored, 0x4B00);
    uint16_t d = pixoffset(9, 3, 0x4B00);
    Expect any0 = rd8(0xA000, 0x8000, 0), any1 = rd8(0xA000, 0x8001, 0), any3 = rd8(0xA000, 0x8003, 0);
    any0.care = any1.care = any3.care = 0;
    EXPECT_TRUE(accesses_are(events(), {out16(0x3CE, 0x4105), out8(0x3C4, 0x02),
                                        mapmask(0x06), any0, mov8(d, 0),
                                        mapmask(0x03), any1, mov8(static_cast<uint16_t>(d + 1), 0),
                                        mapmask(0x02), any3, mov8(static_cast<uint16_t>(d + 81), 0),
                                        out16(0x3CE, 0x4005)}));
}

// The copy between differently aligned columns: a run read plane by plane
// (Read Map Select, then its bytes), then written plane by plane (Map
// Mask, then its bytes).
TEST_F(Bitmaps, CopyUnalignedAccessSequence) {
    clear_trace();
    xcopyrect(1, 0, 0, 6, 1, 4, 2, 0);  // columns 1..6 to 4..9 of row 2
    auto rd = [](uint16_t off) {
        Expect e = rd8(0xA000, off, 0);
        e.care = 0;
        return e;
    };
    std::vector<Expect> want = {out8(0x3C4, 0x02),
                                // source columns 1, 5 | 2, 6 | 3 | 4 in planes 1, 2, 3, 0
                                out16(0x3CE, 0x0104), rd(0), rd(1), out16(0x3CE, 0x0204), rd(0), rd(1),
                                out16(0x3CE, 0x0304), rd(0), out16(0x3CE, 0x0004), rd(1),
                                // destination columns 4, 8 | 5, 9 | 6 | 7 in planes 0, 1, 2, 3
                                mapmask(0x01), mov8(161, 0), mov8(162, 0), mapmask(0x02), mov8(161, 0), mov8(162, 0),
                                mapmask(0x04), mov8(161, 0), mapmask(0x08), mov8(161, 0)};
    for (Expect &e : want)
        if (e.op == sim::Op::Write8)
            e.care = 0;
    EXPECT_TRUE(accesses_are(events(), want));
}

} // namespace
} // namespace test

namespace test {
namespace {

// xgetbitmap of bitmaps narrower than four and a little wider: one Read Map
// Select for each plane block the bitmap has (no more), then the block's
// bytes row by row, columns p, p + 4, ... of it, each read once.
TEST_F(Bitmaps, GetNarrowBitmapAccesses) {
    const uint16_t page = 0x4B00;
    scribble_planes();
    for (int16_t x : {int16_t(6), int16_t(1), int16_t(100)})
        for (int16_t w : {int16_t(1), int16_t(2), int16_t(3), int16_t(4), int16_t(5)}) {
            SCOPED_TRACE("width " + std::to_string(w) + " at " + std::to_string(x));
            const int16_t y = 7, h = 2;
            TestBitmap back(w, h, [](int, int) { return uint8_t(0); });
            std::vector<Expect> want;
            for (int p = 0; p < 4 && p < w; p++) {
                int plane_of_block = (x + p) & 3;
                want.push_back(out16(0x3CE, static_cast<uint16_t>(plane_of_block << 8 | 0x04)));
                for (int r = 0; r < h; r++)
                    for (int c = p; c < w; c += 4) {
                        uint16_t off = pixoffset(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r), page);
                        want.push_back(rd8(0xA000, off, plane(plane_of_block, off)));
                    }
            }
            clear_trace();
            xgetbitmap(x, y, &back.bm, page);
            EXPECT_TRUE(accesses_are(events(), want));
            for (int r = 0; r < h; r++)
                for (int c = 0; c < w; c++)
                    EXPECT_EQ(back.at(c, r), pixel(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r), page))
                        << "pixel " << c << ", " << r;
        }
}

// The copy between differently aligned columns moves each row in runs of
// 64 pixels (the last shorter), in the order of the copy's direction: a
// run is read plane by plane (Read Map Select, then its bytes) and then
// written plane by plane (Map Mask, then its bytes). Returns the runs'
// lengths, row after row, from the trace.
std::vector<int> copy_runs(const std::vector<sim::Access> &ev) {
    std::vector<int> runs;
    int reads = 0, writes = 0;
    bool writing = false;
    auto close = [&] {
        if (reads != writes)
            ADD_FAILURE() << "a run read " << reads << " pixels and wrote " << writes;
        runs.push_back(reads);
        reads = writes = 0;
    };
    for (size_t i = 1; i < ev.size(); i++) {  // after the Sequencer index
        const sim::Access &a = ev[i];
        if (a.op == sim::Op::Out16 && a.addr == 0x3CE && (a.value & 0xFF) == 0x04) {
            if (writing)
                close();
            writing = false;
        } else if (a.op == sim::Op::Out8 && a.addr == 0x3C5) {
            writing = true;
        } else if (a.op == sim::Op::Read8 && !writing) {
            reads++;
        } else if (a.op == sim::Op::Write8 && writing) {
            writes++;
        } else {
            ADD_FAILURE() << "access " << i << " out of a run's order: " << sim::format(a);
            return runs;
        }
    }
    if (writing)
        close();
    return runs;
}

TEST_F(Bitmaps, CopyUnalignedRunsOf64) {
    struct Case {
        int16_t sx, sy, w, h, dx, dy;
        std::vector<int> runs;
    } cases[] = {
        {1, 100, 130, 2, 4, 0, {64, 64, 2, 64, 64, 2}},  // to lower offsets: forward
        {1, 0, 130, 2, 4, 100, {2, 64, 64, 2, 64, 64}},  // to higher offsets: backward
        {3, 0, 64, 1, 6, 50, {64}},
        {0, 50, 65, 1, 3, 0, {64, 1}},
        {2, 0, 320, 1, 1, 60, {64, 64, 64, 64, 64}},
        {10, 5, 200, 1, 13, 5, {8, 64, 64, 64}},  // onto itself a little right: backward
        {13, 5, 200, 1, 10, 5, {64, 64, 64, 8}},  // a little left: forward
    };
    for (const Case &c : cases) {
        clear_trace();
        xcopyrect(c.sx, c.sy, 0, c.w, c.h, c.dx, c.dy, 0);
        EXPECT_EQ(copy_runs(events()), c.runs) << "width " << c.w << " from " << c.sx << " to " << c.dx;
    }
}

} // namespace
} // namespace test
