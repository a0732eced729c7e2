/*
 * Computes the screen a cursor should leave and compares video memory with it, byte by byte. The
 * expected image starts from the picture MouseScreen::SetUp captures, so that capture must come
 * before any cursor is drawn. DriverCalls separately wraps the INT 0x33 service for as long as it
 * lives.
 */
#include "cursor_screen.h"

#include <cstdio>
#include <utility>

namespace test {

Planes with_cursor(const Planes &picture, const CursShape &shape, int hotx, int hoty, int x, int y,
                   uint8_t color) {
    Planes want = picture;
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
            int px = x - hotx + c, py = y - hoty + r;
            // Bit 0 of a row is the cell's leftmost column. Pixel (53, 151) lands in plane 1 at
            // offset 151 * 80 + 13 = 12093.
            if ((shape.rows[r] >> c & 1) && px >= 0 && px < 320 && py >= 0 && py < 240)
                want[static_cast<size_t>(px & 3) * 65536 + static_cast<size_t>(py * 80 + px / 4)] = color;
        }
    return want;
}

::testing::AssertionResult screen_is(const Planes &want) {
    const sim::Vga &v = sim::pc().vga;
    int wrong = 0;
    auto r = ::testing::AssertionFailure();
    for (int p = 0; p < 4; p++)
        for (uint32_t o = 0; o < CURSCOLOR; o++) {
            uint8_t got = v.planes[p][o], expected = want[static_cast<size_t>(p) * 65536 + o];
            // Every mismatch is counted, but only the first six are printed.
            if (got != expected && wrong++ < 6) {
                char line[96];
                std::snprintf(line, sizeof line, "\n  plane %d offset %u (pixel %u, %u): %02X, expected %02X", p, o,
                              o % 80 * 4 + static_cast<unsigned>(p), o / 80, got, expected);
                r << line;
            }
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return r << "\n  " << wrong << " bytes differ";
}

DriverCalls::DriverCalls() : driver(std::move(sim::pc().services[0x33])) {
    sim::pc().services[0x33] = [this](REGS &regs) {
        // Recorded before the driver runs, since it gets regs by reference and can overwrite them.
        calls.push_back(regs);
        if (driver)
            driver(regs);
    };
}

DriverCalls::~DriverCalls() { sim::pc().services[0x33] = std::move(driver); }

void MouseScreen::SetUp() {
    Planar::SetUp();
    scribble_planes();
    ASSERT_NE(minitialize(50, 150, CURSOR_COLOR), 0) << "the virtual PC has a mouse driver";
    picture = planes();
    clear_trace();
}

} // namespace test
