// The clipped drawing routines against their unclipped originals: the same
// pixels where the clipping rectangle lets them through, in the same
// order and with the same accesses, and nothing outside it.
#include "graphics/modexplus.h"
#include "tests/support/machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace test {
namespace {

// The planar mode, the clipping rectangle at its default.
class Clipped : public Planar {
  protected:
    void SetUp() override {
        Planar::SetUp();
        xsetclip(0, 0, 320, 240);
    }
    void TearDown() override { xsetclip(0, 0, 320, 240); }
};


// A clipping rectangle inside the page, and coordinates on, next to and
// across each of its edges.
constexpr Rect inner = {10, 20, 50, 45};
constexpr int16_t edge_xs[] = {-30, 0, 8, 9, 10, 11, 12, 30, 47, 48, 49, 50, 51, 80, 319};
constexpr int16_t edge_ys[] = {-20, 0, 18, 19, 20, 21, 33, 43, 44, 45, 46, 70, 239};

// One pixel of xline: its coordinates and the two accesses that plot it.
struct Plot {
    Pt at;
    sim::Access mask, store;
};

// The pixels xline(x1, y1, x2, y2) plots on the page at page, with their
// coordinates followed from the walk's first pixel: each next one is one
// on along the major axis and at most one across, told apart by the plane
// written and the offset that xputpix computes.
std::vector<Plot> xline_plots(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page) {
    TestPc::clear_trace();
    xline(x1, y1, x2, y2, page, 7);
    const auto &ev = TestPc::events();
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    bool xmajor = dx > dy;
    bool fromfirst = (xmajor ? dx : dy) != 0 && !(xmajor ? x1 > x2 : y1 > y2);
    Pt p = fromfirst ? Pt{x1, y1} : Pt{x2, y2};
    std::vector<Plot> plots;
    for (size_t i = 0; i + 1 < ev.size(); i += 2) {
        const sim::Access &mask = ev[i], &store = ev[i + 1];
        int plane = __builtin_ctz(mask.value >> 8 | 0x100);
        if (!plots.empty()) {
            bool found = false;
            for (int d : {0, 1, -1}) {
                Pt q = xmajor ? Pt{p.x + 1, p.y + d} : Pt{p.x + d, p.y + 1};
                if ((q.x & 3) == plane && pixoffset(static_cast<int16_t>(q.x), static_cast<int16_t>(q.y), page) ==
                                              store.addr) {
                    p = q;
                    found = true;
                    break;
                }
            }
            if (!found) {
                ADD_FAILURE() << "xline's pixel " << plots.size() << " does not follow the one before";
                break;
            }
        }
        plots.push_back({p, mask, store});
    }
    return plots;
}

// xclipline's accesses are xline's for the pixels inside r, one for one.
::testing::AssertionResult clips_like_xline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Rect &r,
                                            uint16_t page = 0) {
    std::vector<Plot> plots = xline_plots(x1, y1, x2, y2, page);
    std::vector<Expect> want;
    for (const Plot &p : plots)
        if (r.has(p.at.x, p.at.y)) {
            want.push_back({p.mask.op, 0, p.mask.addr, p.mask.value});
            want.push_back({p.store.op, p.store.seg, p.store.addr, p.store.value});
        }
    std::vector<uint8_t> before = TestPc::planes();
    xsetclip(r.x1, r.y1, r.x2, r.y2);
    TestPc::clear_trace();
    xclipline(x1, y1, x2, y2, page, 7);
    xsetclip(0, 0, 320, 240);
    auto result = accesses_are(TestPc::events(), want);
    if (result)
        result = changed_only_inside(before, r, page);
    if (!result)
        result << "\n  xclipline(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ") in (" << r.x1 << ", "
               << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
    return result;
}

TEST_F(Clipped, XclippixInsideOnly) {
    for (int16_t y : edge_ys)
        for (int16_t x : edge_xs) {
            std::vector<uint8_t> before = planes();
            xsetclip(inner.x1, inner.y1, inner.x2, inner.y2);
            clear_trace();
            xclippix(x, y, 0, 0x0155);
            EXPECT_TRUE(changed_only_inside(before, inner)) << x << ", " << y;
            if (inner.has(x, y))
                EXPECT_TRUE(accesses_are(events(), {out16(0x3C4, static_cast<uint16_t>((1 << (x & 3)) << 8 | 2)),
                                                    mov8(pixoffset(x, y, 0), 0x55)}))
                    << x << ", " << y;
            else
                EXPECT_TRUE(events().empty()) << x << ", " << y;
        }
}

// Every line between two of the edge coordinates, clipped to the inner
// rectangle: ends inside, outside, on each edge and one off it, in every
// direction, ties included.
TEST_F(Clipped, XcliplineEveryEdge) {
    int lines = 0;
    for (int16_t y1 : edge_ys)
        for (int16_t x1 : edge_xs)
            for (int16_t y2 : edge_ys)
                for (int16_t x2 : edge_xs) {
                    if (std::abs(x2 - x1) > 120 || std::abs(y2 - y1) > 120)
                        continue;  // far ends: below
                    ASSERT_TRUE(clips_like_xline(x1, y1, x2, y2, inner));
                    lines++;
                }
    EXPECT_GT(lines, 10000);
}

// Every line within a 9x9 box around a corner of the rectangle: all small
// slopes, ties and single points, against each corner.
TEST_F(Clipped, XcliplineShortLinesAtTheCorners) {
    for (auto [cx, cy] : {std::pair{10, 20}, {49, 20}, {10, 44}, {49, 44}})
        for (int y1 = cy - 4; y1 <= cy + 4; y1++)
            for (int x1 = cx - 4; x1 <= cx + 4; x1++)
                for (int y2 = cy - 4; y2 <= cy + 4; y2++)
                    for (int x2 = cx - 4; x2 <= cx + 4; x2++)
                        ASSERT_TRUE(clips_like_xline(static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                                                     static_cast<int16_t>(x2), static_cast<int16_t>(y2), inner));
}

// Long lines with far ends, inside xline's range (deltas up to 16383), in
// the whole page and in a small rectangle, and on another page.
TEST_F(Clipped, XcliplineFarEnds) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> far(-8000, 8000), near(-40, 360);
    const Rect rects[] = {{0, 0, 320, 240}, {100, 100, 103, 180}, {-5, -5, 5, 5}};
    for (int i = 0; i < 300; i++) {
        bool short_way = i % 3 == 0;
        int16_t x1 = static_cast<int16_t>(far(rng)), y1 = static_cast<int16_t>(far(rng));
        // one end near the page, so that the line crosses it now and then
        int16_t x2 = static_cast<int16_t>(short_way ? near(rng) : far(rng));
        int16_t y2 = static_cast<int16_t>(short_way ? near(rng) : far(rng));
        for (const Rect &r : rects)
            ASSERT_TRUE(clips_like_xline(x1, y1, x2, y2, r, i % 2 ? 0 : 0x4B00));
    }
    // lines through the page from far away, both ways round
    const int16_t through[][4] = {{-8000, -6000, 8000, 6000}, {-8000, 6240, 8000, -6000}, {160, -8000, 161, 8000},
                                  {-8000, 120, 8000, 121},   {-7000, -3500, 7000, 3500}, {-300, 0, 700, 500}};
    for (auto &l : through)
        for (const Rect &r : rects) {
            ASSERT_TRUE(clips_like_xline(l[0], l[1], l[2], l[3], r));
            ASSERT_TRUE(clips_like_xline(l[2], l[3], l[0], l[1], r));
        }
}

// The line xline does not draw, an empty rectangle, a rectangle the line
// misses: nothing at all.
TEST_F(Clipped, XcliplineDrawsNothing) {
    struct Case {
        int16_t x1, y1, x2, y2;
        Rect r;
    } cases[] = {
        {0, 0, 32767, 5, {0, 0, 320, 240}},       // larger major coordinate 32767
        {10, 10, 20, 20, {15, 15, 15, 30}},       // empty
        {10, 10, 20, 20, {15, 30, 5, 40}},        // reversed
        {0, 0, 100, 10, {0, 20, 320, 240}},       // above the rectangle
        {0, 0, 100, 100, {60, 0, 100, 40}},       // passes beside it
        {-100, -100, -1, -1, {0, 0, 320, 240}},   // before the page
    };
    for (const Case &c : cases) {
        xsetclip(c.r.x1, c.r.y1, c.r.x2, c.r.y2);
        clear_trace();
        xclipline(c.x1, c.y1, c.x2, c.y2, 0, 9);
        EXPECT_TRUE(events().empty()) << c.x1 << ", " << c.y1 << " - " << c.x2 << ", " << c.y2;
    }
}

// xclipbar: the pixels of xbar in the clipping rectangle and nothing else;
// its accesses are xbar's for the part inside; nothing at all when no part
// is inside.
TEST_F(Clipped, XclipbarEveryEdge) {
    scribble_planes();
    std::vector<uint8_t> before = planes();
    for (int16_t y1 : edge_ys)
        for (int16_t x1 : edge_xs)
            for (int16_t y2 : edge_ys)
                for (int16_t x2 : edge_xs) {
                    Rect b = {x1, y1, x2, y2};
                    int16_t l = std::max(x1, inner.x1), t = std::max(y1, inner.y1);
                    int16_t r = std::min(x2, inner.x2), bo = std::min(y2, inner.y2);
                    xsetclip(inner.x1, inner.y1, inner.x2, inner.y2);
                    clear_trace();
                    xclipbar(x1, y1, x2, y2, 0, 0x66);
                    std::vector<sim::Access> got = events();
                    ASSERT_TRUE(changed_only_inside(before, inner)) << x1 << ", " << y1 << ", " << x2 << ", " << y2;
                    if (r <= l || bo <= t) {
                        ASSERT_TRUE(got.empty()) << x1 << ", " << y1 << ", " << x2 << ", " << y2;
                        continue;
                    }
                    clear_trace();
                    xbar(l, t, r, bo, 0, 0x66);
                    std::vector<Expect> want;
                    for (const sim::Access &a : events())
                        want.push_back({a.op, a.seg, a.addr, a.value, 0xFFFF, a.block});
                    ASSERT_TRUE(accesses_are(got, want));
                    for (int y = inner.y1 - 1; y <= inner.y2; y++)
                        for (int x = inner.x1 - 1; x <= inner.x2; x++) {
                            uint8_t expected = b.has(x, y) && inner.has(x, y)
                                                   ? 0x66
                                                   : before[static_cast<size_t>(x & 3) * 65536 +
                                                            pixoffset(static_cast<int16_t>(x), static_cast<int16_t>(y), 0)];
                            ASSERT_EQ(pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), expected)
                                << "bar " << x1 << ", " << y1 << ", " << x2 << ", " << y2 << " at " << x << ", " << y;
                        }
                    xsetclip(0, 0, 320, 240);
                    std::memcpy(&vga().planes[0][0], before.data(), before.size());
                }
}

// xcliptext against textxy: the glyph pixels inside the rectangle, nothing
// outside; a text wholly inside makes textxy's accesses.
TEST_F(Clipped, XcliptextEveryEdge) {
    const char *text = "\xDB" "A\xDBg";  // a full block, letters with gaps
    for (int16_t y : {int16_t(10), int16_t(13), int16_t(14), int16_t(20), int16_t(30), int16_t(40),
                      int16_t(44), int16_t(45), int16_t(-4)})
        for (int16_t x = -36; x <= 56; x += 3) {
            scribble_planes();
            textxy(x, y, text, 4, 0, 0x77);
            std::vector<uint8_t> drawn = planes();
            scribble_planes();
            std::vector<uint8_t> before = planes();
            xsetclip(inner.x1, inner.y1, inner.x2, inner.y2);
            clear_trace();
            xcliptext(x, y, text, 4, 0, 0x77);
            xsetclip(0, 0, 320, 240);
            ASSERT_TRUE(changed_only_inside(before, inner)) << "text at " << x << ", " << y;
            for (int py = y - 1; py < y + 9; py++)
                for (int px = (x & ~3) - 4; px < (x & ~3) + 36; px++) {
                    size_t at = static_cast<size_t>(px & 3) * 65536 +
                                pixoffset(static_cast<int16_t>(px), static_cast<int16_t>(py), 0);
                    uint8_t want = inner.has(px, py) ? drawn[at] : before[at];
                    ASSERT_EQ(vga().planes[px & 3][at % 65536], want) << "text at " << x << ", " << y << ": pixel "
                                                                       << px << ", " << py;
                }
        }
    // wholly inside: textxy's accesses
    xsetclip(0, 0, 320, 240);
    clear_trace();
    textxy(100, 100, text, 4, 0, 0x77);
    std::vector<Expect> want;
    for (const sim::Access &a : events())
        want.push_back({a.op, a.seg, a.addr, a.value, 0xFFFF, a.block});
    std::vector<uint8_t> before = planes();
    clear_trace();
    xcliptext(100, 100, text, 4, 0, 0x77);
    EXPECT_TRUE(accesses_are(events(), want));
    EXPECT_TRUE(changed_only_inside(before, {0, 0, 320, 240}));
    // wholly outside: nothing
    clear_trace();
    xcliptext(100, 240, text, 4, 0, 0x77);
    xcliptext(-40, 100, text, 4, 0, 0x77);
    EXPECT_TRUE(events().empty());
}

// A glyph cut by the rectangle: its rows inside, each byte once with the
// font mask limited to the planes inside, bytes without a plane inside
// left out.
TEST_F(Clipped, XcliptextPartialGlyphAccesses) {
    uint16_t fontoff = peek(0, 0x10C), fontseg = peek(0, 0x10E);
    xsetclip(0, 0, 6, 2);  // columns 0..5 (left byte whole, right byte planes 0 and 1), rows 0 and 1
    clear_trace();
    xcliptext(0, -1, "\xDB", 1, 0, 0x21);  // glyph rows -1..6: rows 1 and 2 of the glyph inside
    std::vector<Expect> want = {rd16(0, 0x10C, fontoff), rd16(0, 0x10E, fontseg), out8(0x3C4, 0x02)};
    for (uint16_t r : {1, 2}) {
        uint8_t b = peekb(fontseg, static_cast<uint16_t>(fontoff + 8 * 0xDB + r));
        uint16_t off = static_cast<uint16_t>(pixoffset(0, -1, 0) + 80 * r);
        want.push_back(rd8(fontseg, static_cast<uint16_t>(fontoff + 8 * 0xDB + r), b));
        want.push_back(mapmask(0x0F));
        want.push_back(mov8(off, 0x21));
        want.push_back(mapmask(0x03));
        want.push_back(mov8(static_cast<uint16_t>(off + 1), 0x21));
    }
    want.push_back(out16(0x3CE, 0xFF08));
    // the full block's rows are all set, so the masks are the planes inside
    scribble_planes();
    std::vector<uint8_t> before = planes();
    clear_trace();
    xcliptext(0, -1, "\xDB", 1, 0, 0x21);
    EXPECT_TRUE(accesses_are(events(), want));
    EXPECT_TRUE(changed_only_inside(before, {0, 0, 6, 2}));
}

} // namespace
} // namespace test
