// dos-cursor-frame: what MOUSELIV.COM shows while the pointer rests at
// (X, Y), made on the virtual PC, for comparison with a screenshot of the
// DOSBox window.
//
//   dos-cursor-frame X Y PNG
//
// The cursor gets there as in DOSBox: minitialize at the program's start
// position, mshowcursor, then one mouse event to (X, Y) through the
// handler. The page is then checked against the picture with the shape's
// pixels put in by hand, so that a fault of the cursor code fails here even
// though it would draw the same on both machines; the frame is written with
// the DAC widened as DOSBox widens it.
#include "hostio/png.h"
#include "mouse/mouse.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"
#include "platform/sim/scanout.h"
#include "tests/dos/livepicture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int PAGE = 19200;  // bytes a plane of the displayed page

// DOSBox shows a 6-bit DAC value v as (v << 2) | (v >> 4).
uint8_t dosbox_expand(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

bool coordinate(const char *s, int max, int16_t &out) {
    char *end;
    long v = std::strtol(s, &end, 10);
    if (*s == 0 || *end != 0 || v < 0 || v > max)
        return false;
    out = static_cast<int16_t>(v);
    return true;
}

// The page's four planes, plane 0 first.
std::vector<uint8_t> page(const sim::Vga &vga) {
    std::vector<uint8_t> v;
    for (const auto &plane : vga.planes)
        v.insert(v.end(), plane, plane + PAGE);
    return v;
}

// The picture with the set pixels of the shape's cell, hot spot on (x, y),
// that lie on the screen in the cursor's colour.
std::vector<uint8_t> with_cursor(std::vector<uint8_t> picture, const CursShape &shape, int x, int y) {
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
            int px = x - shape.hotx + c, py = y - shape.hoty + r;
            if ((shape.rows[r] >> c & 1) && px >= 0 && px < 320 && py >= 0 && py < 240)
                picture[static_cast<size_t>(px & 3) * PAGE + static_cast<size_t>(py * 80 + px / 4)] =
                    live::CURSOR_COLOR;
        }
    return picture;
}

} // namespace

int main(int argc, char **argv) {
    int16_t x, y;
    if (argc != 4 || !coordinate(argv[1], 319, x) || !coordinate(argv[2], 239, y)) {
        std::fprintf(stderr, "usage: dos-cursor-frame X Y PNG   (X 0..319, Y 0..239)\n");
        return 2;
    }
    try {
        sim::power_on(sim::configured_font_path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dos-cursor-frame: %s\n", e.what());
        return 1;
    }
    sim::Machine &bus = sim::pc();
    bus.trace.recording = false;

    setmodex();
    live::picture();
    std::vector<uint8_t> picture = page(bus.vga);
    if (minitialize(live::START_X, live::START_Y, live::CURSOR_COLOR) == 0) {
        std::fprintf(stderr, "dos-cursor-frame: minitialize found no mouse driver\n");
        return 1;
    }
    mshowcursor();
    sim::mouse_move_to(bus, x, y, 0);
    if (mousex != x || mousey != y) {
        std::fprintf(stderr, "dos-cursor-frame: the handler was told (%d, %d), not (%d, %d)%s\n", mousex, mousey, x, y,
                     x % 2 ? "; in mode 0x13 the driver reports even columns only" : "");
        return 1;
    }

    std::vector<uint8_t> want = with_cursor(picture, cursshapes[0], x, y), got = page(bus.vga);
    int wrong = 0;
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i] && wrong++ < 8)
            std::fprintf(stderr, "dos-cursor-frame: pixel %zu,%zu is %02X, expected %02X\n", i % PAGE % 80 * 4 + i / PAGE,
                         i % PAGE / 80, got[i], want[i]);
    if (wrong) {
        std::fprintf(stderr, "dos-cursor-frame: %d pixels are not the picture with shape 0 at (%d, %d)\n", wrong, x, y);
        return 1;
    }

    sim::Frame frame = sim::scanout(bus.vga);
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++)
            frame.rgb[i][k] = dosbox_expand(bus.vga.dac[i][k]);
    std::string error;
    if (!hostio::write_png(frame, argv[3], error)) {
        std::fprintf(stderr, "dos-cursor-frame: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
