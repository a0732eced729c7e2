// Glyphs and bitmaps that begin left of the clipping rectangle, against
// the unclipped routine drawn further right and cut to the rectangle, with
// every byte of the 256 KB compared; the exact accesses of glyphs cut in a
// half-row byte; bitmaps at the ends of the 16-bit coordinate range.
#include "graphics/modexplus.h"
#include "bitmaps.h"
#include "tests/support/machine.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

class LeftEdge : public Planar {
  protected:
    void SetUp() override {
        Planar::SetUp();
        xsetclip(0, 0, 320, 240);
    }
    void TearDown() override { xsetclip(0, 0, 320, 240); }
    static void fill(uint8_t v) { std::memset(&vga().planes[0][0], v, sizeof vga().planes); }
    static void restore(const std::vector<uint8_t> &picture) {
        std::memcpy(&vga().planes[0][0], picture.data(), picture.size());
    }
    static size_t at(int x, int y, uint16_t page = 0) {
        return static_cast<size_t>(x & 3) * 65536 + pixoffset(static_cast<int16_t>(x), static_cast<int16_t>(y), page);
    }
};

// The planes after the call, where they differ from want: the first few
// pixels of the rows and columns looked at, by coordinates.
::testing::AssertionResult planes_are(const std::vector<uint8_t> &want, int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> got = TestPc::planes();
    if (got == want)
        return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    int shown = 0, bytes = 0;
    for (size_t i = 0; i < got.size(); i++)
        bytes += got[i] != want[i];
    r << bytes << " bytes differ";
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
            size_t i = static_cast<size_t>(x & 3) * 65536 + pixoffset(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
            if (got[i] != want[i] && shown++ < 6)
                r << "\n  pixel (" << x << ", " << y << "): " << int(got[i]) << ", expected " << int(want[i]);
        }
    if (shown == 0)
        r << ", none of them a pixel looked at";
    return r;
}

// One routine that clips, the unclipped way of drawing the same (the whole
// drawing inside a clipping rectangle of the whole page), the widest it
// draws.
struct Routine {
    std::string name;
    std::function<void(int16_t x, int16_t y)> clipped, unclipped;
    int width;
};

std::vector<Routine> routines() {
    static const char *glyph = "\xDB";
    static const char *text = "\xDB" "A\xDBg";  // a full block and glyphs with gaps
    std::vector<Routine> rs = {
        {"xcliptext of a block", [](int16_t x, int16_t y) { xcliptext(x, y, glyph, 1, 0, 15); },
         [](int16_t x, int16_t y) { textxy(x, y, glyph, 1, 0, 15); }, 8},
        {"xcliptext of four glyphs", [](int16_t x, int16_t y) { xcliptext(x, y, text, 4, 0, 0x77); },
         [](int16_t x, int16_t y) { textxy(x, y, text, 4, 0, 0x77); }, 32},
    };
    for (int16_t w : {1, 2, 3, 4, 5, 8, 9, 13}) {
        auto bm = std::make_shared<TestBitmap>(
            w, int16_t(3), [](int c, int r) { return static_cast<uint8_t>((c + r) % 5 == 2 ? 0 : 0x20 + c + 16 * r); });
        for (bool masked : {false, true}) {
            auto put = masked ? xputmasked : xputbitmap;
            rs.push_back({std::string(masked ? "xputmasked" : "xputbitmap") + " width " + std::to_string(w),
                          [bm, put](int16_t x, int16_t y) { put(x, y, &bm->bm, 0); },
                          [bm, put](int16_t x, int16_t y) {
                              xsetclip(0, 0, 320, 240);
                              put(x, y, &bm->bm, 0);
                          },
                          w});
        }
    }
    return rs;
}

// Every start from 8 pixels left of the page to 3 right of its edge, every
// alignment, against clipping rectangles whose left edge lies at 0, 1, 2,
// 3 and 5 (and, for the bytes left of column 0, at -3 and -1), top edge
// through the drawing or above it: the pixels the unclipped routine draws
// 16 pixels further right, moved back and cut to the rectangle, and not a
// byte else of the four planes changed.
TEST_F(LeftEdge, EveryStartAgainstEveryLeftEdge) {
    constexpr int shift = 16;  // whole byte columns: glyphs and planes as they were
    constexpr int16_t top = 1, right = 44, bottom = 11;
    scribble_planes();
    const std::vector<uint8_t> background = planes();
    int cases = 0;
    for (const Routine &rt : routines())
        for (int16_t y : {int16_t(2), int16_t(0)})
            for (int16_t x = -8; x <= 3; x++) {
                // the unclipped drawing on two backgrounds: a pixel drawn is the
                // same on both
                fill(0x00);
                rt.unclipped(static_cast<int16_t>(x + shift), y);
                std::vector<uint8_t> on0 = planes();
                fill(0xFF);
                rt.unclipped(static_cast<int16_t>(x + shift), y);
                std::vector<uint8_t> on255 = planes();
                for (int16_t edge : {int16_t(0), int16_t(1), int16_t(2), int16_t(3), int16_t(5), int16_t(-3),
                                     int16_t(-1)}) {
                    SCOPED_TRACE(rt.name + " at " + std::to_string(x) + ", " + std::to_string(y) + ", left edge " +
                                 std::to_string(edge));
                    Rect clip = {edge, top, right, bottom};
                    std::vector<uint8_t> want = background;
                    for (int py = y; py < y + 8; py++)
                        for (int px = x - 4; px < x + rt.width + 4; px++) {
                            size_t from = at(px + shift, py);
                            if (clip.has(px, py) && on0[from] == on255[from])
                                want[at(px, py)] = on0[from];
                        }
                    restore(background);
                    xsetclip(clip.x1, clip.y1, clip.x2, clip.y2);
                    rt.clipped(x, y);
                    xsetclip(0, 0, 320, 240);
                    ASSERT_TRUE(changed_only_inside(background, clip));
                    ASSERT_TRUE(planes_are(want, edge, top, right, bottom));
                    cases++;
                }
            }
    EXPECT_EQ(cases, 18 * 2 * 12 * 7);
}

// The calls that drew 16 KB on, in the whole page after setmodex and over a
// picture in every byte: exactly their pixels change, nothing else of the
// 256 KB.
TEST_F(LeftEdge, StartsLeftOfThePageDrawOnlyTheirPixels) {
    static TestBitmap row(8, 1, [](int, int) { return uint8_t(0x11); });
    struct Case {
        const char *call;
        std::function<void()> run;
        Rect pixels;  // the pixels that change
        uint8_t colour;
    } cases[] = {
        {"xcliptext(-1, 2, \"\\xDB\", 8, 0, 15)", [] { xcliptext(-1, 2, "\xDB", 8, 0, 15); }, {0, 2, 4, 10}, 15},
        {"xputbitmap(-2, 2, 8x1 of 0x11)", [] { xputbitmap(-2, 2, &row.bm, 0); }, {0, 2, 6, 3}, 0x11},
        {"xputmasked(-4, 0, 8x1 of 0x11)", [] { xputmasked(-4, 0, &row.bm, 0); }, {0, 0, 4, 1}, 0x11},
    };
    for (bool scribbled : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.call) + (scribbled ? " over a picture" : " after setmodex"));
            setmodex();
            if (scribbled)
                scribble_planes();
            std::vector<uint8_t> before = planes(), want = before;
            for (int y = c.pixels.y1; y < c.pixels.y2; y++)
                for (int x = c.pixels.x1; x < c.pixels.x2; x++)
                    want[at(x, y)] = c.colour;
            c.run();
            EXPECT_TRUE(changed_only_inside(before, c.pixels));
            EXPECT_TRUE(planes_are(want, 0, 0, 320, 240));
        }
}

// A glyph cut by the rectangle: the rows inside, each half-row byte once at
// the offset of its own columns, with the font's mask limited to the
// planes inside, and a byte with no plane inside not written at all.
TEST_F(LeftEdge, CutGlyphAccesses) {
    uint16_t fontoff = peek(0, 0x10C), fontseg = peek(0, 0x10E);
    struct Case {
        const char *what;
        Rect clip;
        int16_t x, y;
        uint8_t ch;
        int first_row, rows;        // glyph rows written
        uint8_t left, right;        // planes of each half inside (0: not written)
        uint16_t left_at, right_at; // offsets of their first row
    } cases[] = {
        {"right half outside", {0, 0, 4, 2}, 0, -1, 0xDB, 1, 2, 0x0F, 0x00, 0, 0},
        {"right half outside, font gaps", {0, 0, 4, 240}, 1, 0, 'A', 0, 8, 0x0F, 0x00, 0, 0},
        {"left half outside", {4, 0, 8, 240}, 2, 3, 'A', 0, 8, 0x00, 0x0F, 0, 241},
        {"both halves cut", {1, 0, 7, 240}, 0, 0, 'g', 0, 8, 0x0E, 0x07, 0, 1},
        {"right half at the left edge", {0, 0, 320, 240}, -1, 2, 0xDB, 0, 8, 0x00, 0x0F, 0, 160},
        {"right half at an edge of 1", {1, 0, 320, 240}, -4, 2, 'A', 0, 8, 0x00, 0x0E, 0, 160},
        {"cut on column 3", {3, 5, 320, 240}, -2, 2, 0xDB, 3, 5, 0x00, 0x08, 0, 400},
        {"both halves, left of column 0", {-2, 0, 320, 240}, -4, 2, 0xDB, 0, 8, 0x0C, 0x0F, 0x3FFF + 160, 160},
        {"right end of the page", {0, 0, 320, 240}, 316, 2, 0xDB, 0, 8, 0x0F, 0x00, 160 + 79, 0},
        {"past 32767", {32760, 0, 32767, 240}, 32764, 0, 0xDB, 0, 8, 0x07, 0x00, 0x1FFF, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Expect> want = {rd16(0, 0x10C, fontoff), rd16(0, 0x10E, fontseg), out8(0x3C4, 0x02)};
        for (int r = c.first_row; r < c.first_row + c.rows; r++) {
            uint16_t font = static_cast<uint16_t>(fontoff + 8 * c.ch + r);
            uint8_t b = peekb(fontseg, font);
            uint8_t lm = 0, rm = 0;  // font bit 7 - k is column k, in plane k & 3
            for (int k = 0; k < 4; k++) {
                lm = static_cast<uint8_t>(lm | (b >> (7 - k) & 1) << k);
                rm = static_cast<uint8_t>(rm | (b >> (3 - k) & 1) << k);
            }
            want.push_back(rd8(fontseg, font, b));
            uint16_t down = static_cast<uint16_t>(80 * (r - c.first_row));
            if (c.left) {
                want.push_back(mapmask(lm & c.left));
                want.push_back(mov8(static_cast<uint16_t>(c.left_at + down), 0x21));
            }
            if (c.right) {
                want.push_back(mapmask(rm & c.right));
                want.push_back(mov8(static_cast<uint16_t>(c.right_at + down), 0x21));
            }
        }
        want.push_back(out16(0x3CE, 0xFF08));
        scribble_planes();
        std::vector<uint8_t> before = planes();
        xsetclip(c.clip.x1, c.clip.y1, c.clip.x2, c.clip.y2);
        clear_trace();
        xcliptext(c.x, c.y, reinterpret_cast<const char *>(&c.ch), 1, 0, 0x21);
        xsetclip(0, 0, 320, 240);
        EXPECT_TRUE(accesses_are(events(), want));
        EXPECT_TRUE(changed_only_inside(before, c.clip));
    }
}

// Bitmaps at the ends of the coordinate range, in clipping rectangles that
// reach them: the pixels inside drawn where the layout puts them, none
// past 32767 wrapped round to -32768, nothing else changed.
TEST_F(LeftEdge, BitmapsAtTheEndsOfTheRange) {
    static TestBitmap s(9, 3, [](int c, int r) { return static_cast<uint8_t>((c + r) % 4 == 1 ? 0 : 0x40 + c + 16 * r); });
    struct Case {
        int16_t x, y;
        Rect clip;
        int c0, c1, r0, r1;  // the bitmap's columns and rows inside
    } cases[] = {
        {32765, 2, {32760, 0, 32767, 240}, 0, 2, 0, 3},       // right end: two columns before 32767
        {32760, 2, {-32768, 0, 32767, 240}, 0, 7, 0, 3},      // the rest past 32767, not at -32768
        {2, 32765, {0, 32760, 320, 32767}, 0, 9, 0, 2},       // bottom end
        {2, 32766, {0, -32768, 320, 32767}, 0, 9, 0, 1},      // the rest past 32767, not at -32768
        {-32768, 2, {-32768, 0, -32762, 240}, 0, 6, 0, 3},    // left end
        {-32766, 5, {-32768, 0, 320, 240}, 0, 9, 0, 3},       // wholly inside, left end
        {5, -32768, {0, -32768, 320, -32767}, 0, 9, 0, 1},    // top end
        {-32767, 2, {-32768, 0, -32765, 240}, 0, 2, 0, 3},    // left end, plane 1 first
    };
    for (bool masked : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(masked ? "xputmasked" : "xputbitmap") + " at " + std::to_string(c.x) + ", " +
                         std::to_string(c.y));
            scribble_planes();
            std::vector<uint8_t> before = planes(), want = before;
            for (int r = c.r0; r < c.r1; r++)
                for (int k = c.c0; k < c.c1; k++)
                    if (!masked || s.at(k, r) != 0)
                        want[at(c.x + k, c.y + r)] = s.at(k, r);
            xsetclip(c.clip.x1, c.clip.y1, c.clip.x2, c.clip.y2);
            if (masked)
                xputmasked(c.x, c.y, &s.bm, 0);
            else
                xputbitmap(c.x, c.y, &s.bm, 0);
            xsetclip(0, 0, 320, 240);
            EXPECT_TRUE(changed_only_inside(before, c.clip));
            EXPECT_TRUE(planes() == want) << "the bitmap's pixels inside";
        }
}

} // namespace
} // namespace test
