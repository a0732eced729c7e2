// xline's walk against the midpoint walk made pixel by pixel, each pixel
// xputpix's Map Mask word and byte write at pixoffset: the same accesses
// and working values, also where a line crosses from column -1 to 0 (the
// byte column wraps there) and on any page.
#include "tests/support/machine.h"

#include <random>

namespace test {
namespace {

struct Walked {
    std::vector<Expect> accesses;
    int16_t majorpos, minorpos, errmag, errneg;
};

// The walk as the set-up's working values describe it, one pixel at a time.
Walked midpoint(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint8_t c) {
    int16_t dx = static_cast<int16_t>(x1 > x2 ? x1 - x2 : x2 - x1), dy = static_cast<int16_t>(y1 > y2 ? y1 - y2 : y2 - y1);
    int16_t rx = x1 > x2, ry = y1 > y2;
    int16_t same = rx == 0 && dx != 0 ? 1 : 0;
    if (ry == 1)
        same ^= 1;
    bool xmajor = dx > dy;
    int16_t major = xmajor ? dx : dy, minor = xmajor ? dy : dx, reversed = xmajor ? rx : ry;
    int16_t pos, mpos, end;
    if (major != 0 && reversed == 0) {
        pos = xmajor ? x1 : y1, mpos = xmajor ? y1 : x1, end = xmajor ? x2 : y2;
    } else {
        pos = xmajor ? x2 : y2, mpos = xmajor ? y2 : x2, end = xmajor ? x1 : y1;
    }
    int16_t inc = static_cast<int16_t>(2 * minor), mag, neg;
    if (inc < major)
        mag = static_cast<int16_t>(major - inc), neg = 1;
    else
        mag = static_cast<int16_t>(inc - major), neg = 0;
    int16_t dec = static_cast<int16_t>(2 * (major - minor));
    Walked w{{}, pos, mpos, mag, neg};
    if (end == INT16_MAX)
        return w;
    while (pos <= end) {
        int16_t x = xmajor ? pos : mpos, y = xmajor ? mpos : pos;
        w.accesses.push_back(out16(SEQ_INDEX, static_cast<uint16_t>((1u << (x & 3)) << 8 | SEQ_MAP_MASK)));
        w.accesses.push_back(mov8(pixoffset(x, y, page), c));
        pos++;
        if (neg == 0 && (same || mag != 0)) {
            mpos = static_cast<int16_t>(mpos + (same ? 1 : -1));
            if (mag < dec)
                mag = static_cast<int16_t>(dec - mag), neg = 1;
            else
                mag = static_cast<int16_t>(mag - dec);
        } else if (mag < inc) {
            mag = static_cast<int16_t>(inc - mag), neg = 0;
        } else {
            mag = static_cast<int16_t>(mag - inc);
        }
    }
    w.majorpos = pos, w.minorpos = mpos, w.errmag = mag, w.errneg = neg;
    return w;
}

void expect_walk(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page) {
    SCOPED_TRACE(testing::Message() << "xline(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ", " << page << ")");
    Walked want = midpoint(x1, y1, x2, y2, page, 0x5A);
    sim::pc().trace.clear();
    xline(x1, y1, x2, y2, page, 0x5A);
    ASSERT_TRUE(accesses_are(sim::pc().trace.events, want.accesses));
    EXPECT_EQ(majorpos, want.majorpos);
    EXPECT_EQ(minorpos, want.minorpos);
    EXPECT_EQ(errmag, want.errmag);
    EXPECT_EQ(errneg, want.errneg);
}

TEST_F(Planar, LineWalkIsThePixelByPixelWalk) {
    struct Case {
        int16_t x1, y1, x2, y2;
    } cases[] = {
        {-9, 4, 9, 7},  {9, 7, -9, 4},  {-9, 7, 9, 4},    // x major across column 0, down and up
        {-3, 0, 2, 30}, {2, 0, -3, 30}, {-1, 5, 0, 40},   // y major, x stepping right and left across it
        {-6, 2, -1, 2}, {0, 3, 5, 3},                      // up to column -1, from column 0
        {10, -5, 14, 5}, {3, 32760, 9, 32766},             // rows through 0, near the largest row
        {-32768, 1, -32760, 3}, {32760, 0, 32766, 4},       // the far columns
    };
    for (uint16_t page : {uint16_t{0}, uint16_t{0x4B00}, uint16_t{0xFFF0}})
        for (const Case &c : cases)
            expect_walk(c.x1, c.y1, c.x2, c.y2, page);
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> near(-40, 40), any(-32768, 32767), small(-20, 20);
    for (int n = 0; n < 600; n++) {
        int16_t x1, y1;
        if (n % 2) {
            x1 = static_cast<int16_t>(near(rng)), y1 = static_cast<int16_t>(near(rng));
        } else {
            x1 = static_cast<int16_t>(any(rng)), y1 = static_cast<int16_t>(any(rng));
        }
        int16_t x2 = static_cast<int16_t>(x1 + small(rng)), y2 = static_cast<int16_t>(y1 + small(rng));
        expect_walk(x1, y1, x2, y2, static_cast<uint16_t>(rng()));
    }
}

} // namespace
} // namespace test
