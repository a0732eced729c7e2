// xline: the pixels of a line in drawing order, read from the trace of its
// xputpix calls, for lines chosen for their directions and ties and for
// many random lines.
#include "tests/support/machine.h"

#include <cstdlib>
#include <random>

namespace test {
namespace {

std::vector<Pt> line_pixels(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    sim::pc().trace.clear();
    xline(x1, y1, x2, y2, 0, 4);
    return plotted_pixels(sim::pc().trace.events);
}

struct LineCase {
    int16_t x1, y1, x2, y2;
    std::vector<Pt> pixels;  // in drawing order
};

const LineCase edge_lines[] = {
    {5, 5, 5, 5, {{5, 5}}},
    {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
    {6, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
    {4, 1, 4, 5, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
    {4, 5, 4, 1, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {0, 3, 3, 0, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
    {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}},
    {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}},
    {0, 2, 4, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
    {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},
    {2, 0, 0, 4, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
    {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
    {0, 1, 2, 0, {{0, 1}, {1, 1}, {2, 0}}},
    {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
    {0, 1, 4, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
    {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
    {10, 10, 14, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 11}, {14, 12}}},
};

TEST_F(Planar, EdgeCaseLinesInDrawingOrder) {
    for (const LineCase &c : edge_lines)
        EXPECT_EQ(line_pixels(c.x1, c.y1, c.x2, c.y2), c.pixels)
            << "xline(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
}

TEST_F(Planar, DemoDiagonal) {
    std::vector<Pt> want;
    for (int k = 0; k <= 110; k++)
        want.push_back({40 + k, 40 + k});
    EXPECT_EQ(line_pixels(40, 40, 150, 150), want);
}

// page and color reach every xputpix unchanged; no other access is made.
TEST_F(Planar, PageAndColourPassThrough) {
    xline(0, 0, 4, 2, 0x0100, 0x3305);
    std::vector<Expect> want;
    for (Pt p : edge_lines[8].pixels)
        want.insert(want.end(), {out16(0x3C4, static_cast<uint16_t>((1 << (p.x & 3)) << 8 | 0x02)),
                                 mov8(static_cast<uint16_t>(0x0100 + p.y * 80 + p.x / 4), 0x05)});
    EXPECT_TRUE(accesses_are(events(), want));
}

// The working values after the two traced lines: the update after the last
// pixel has run too.
TEST_F(Planar, WorkingValuesAfterTheLine) {
    struct Case {
        int16_t x1, y1, x2, y2;
        int16_t deltax, revx, deltay, revy, samedir, majorpos, minorpos, majorend, errmag, errneg, errinc,
            errdec;
    } cases[] = {
        {0, 0, 4, 2, 4, 0, 2, 0, 1, 5, 3, 4, 4, 1, 4, 4},
        {0, 2, 4, 0, 4, 0, 2, 1, 0, 5, 0, 4, 4, 0, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "xline(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")");
        xline(c.x1, c.y1, c.x2, c.y2, 0, 4);
        EXPECT_EQ(deltax, c.deltax);
        EXPECT_EQ(revx, c.revx);
        EXPECT_EQ(deltay, c.deltay);
        EXPECT_EQ(revy, c.revy);
        EXPECT_EQ(samedir, c.samedir);
        EXPECT_EQ(majorpos, c.majorpos);
        EXPECT_EQ(minorpos, c.minorpos);
        EXPECT_EQ(majorend, c.majorend);
        EXPECT_EQ(errmag, c.errmag);
        EXPECT_EQ(errneg, c.errneg);
        EXPECT_EQ(errinc, c.errinc);
        EXPECT_EQ(errdec, c.errdec);
    }
}

// Random lines on the page: every pixel once, both ends included, one
// pixel per major coordinate in increasing order, minor steps of at most
// one, each pixel within half a pixel of the exact line, and the same
// pixels in the same order when drawn from the other end.
TEST_F(Planar, RandomLinesAreMidpointLines) {
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<int> px(0, 319), py(0, 239), small(0, 12);
    for (int n = 0; n < 2000; n++) {
        int x1, y1, x2, y2;
        if (n % 2) {  // short lines, where ties are common
            x1 = px(rng) % 300, y1 = py(rng) % 220;
            x2 = x1 + small(rng), y2 = y1 + small(rng);
            if (rng() & 1)
                std::swap(y1, y2);
        } else {
            x1 = px(rng), y1 = py(rng), x2 = px(rng), y2 = py(rng);
        }
        SCOPED_TRACE(testing::Message() << "xline(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")");
        std::vector<Pt> got = line_pixels(static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                                          static_cast<int16_t>(x2), static_cast<int16_t>(y2));
        std::vector<Pt> back = line_pixels(static_cast<int16_t>(x2), static_cast<int16_t>(y2),
                                           static_cast<int16_t>(x1), static_cast<int16_t>(y1));
        ASSERT_EQ(got, back) << "drawn from the other end";

        bool xmajor = std::abs(x2 - x1) > std::abs(y2 - y1);
        auto major = [&](Pt p) { return xmajor ? p.x : p.y; };
        auto minor = [&](Pt p) { return xmajor ? p.y : p.x; };
        Pt a{x1, y1}, b{x2, y2};
        if (major(b) < major(a))
            std::swap(a, b);
        int dmajor = major(b) - major(a), dminor = minor(b) - minor(a);
        ASSERT_EQ(got.size(), static_cast<size_t>(dmajor) + 1);
        ASSERT_EQ(got.front(), a);
        ASSERT_EQ(got.back(), b);
        for (size_t i = 0; i < got.size(); i++) {
            ASSERT_EQ(major(got[i]), major(a) + static_cast<int>(i));
            if (i > 0) {
                ASSERT_LE(std::abs(minor(got[i]) - minor(got[i - 1])), 1);
            }
            // |minor - exact| <= 1/2, in units of 1 / (2 * dmajor)
            if (dmajor > 0) {
                long off = 2L * (minor(got[i]) - minor(a)) * dmajor - 2L * static_cast<long>(i) * dminor;
                ASSERT_LE(std::labs(off), dmajor) << "pixel " << i;
            }
        }
    }
}

} // namespace
} // namespace test
