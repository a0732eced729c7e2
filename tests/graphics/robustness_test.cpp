// Every graphics routine with random 16-bit arguments: no crash, no access
// outside the video window, the vector table and the font, and no change to
// the PC's memory outside video memory. Run under the sanitizers this also
// shows that no host memory outside the virtual PC is touched.
#include "tests/support/machine.h"

#include <random>

namespace test {
namespace {

class Random : public Planar {
  protected:
    std::mt19937 rng{0x6d6f6465};
    int16_t any16() { return static_cast<int16_t>(rng()); }
    uint16_t anyu16() { return static_cast<uint16_t>(rng()); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // One call of a routine picked at random. xbar's corners are random but
    // its extent is held to at most 1024 by 64 pixels (x2 = x1 + dx and
    // y2 = y1 + dy modulo 65536, which still yields empty, reversed and
    // wrapping rectangles), so that a call stays fast.
    void random_call() {
        switch (between(0, 7)) {
        case 0: xputpix(any16(), any16(), anyu16(), anyu16()); break;
        case 1: xgetpix(any16(), any16(), anyu16()); break;
        case 2: {
            int16_t x1 = any16(), y1 = any16();
            xbar(x1, y1, static_cast<int16_t>(x1 + between(-64, 1024)), static_cast<int16_t>(y1 + between(-8, 64)),
                 anyu16(), anyu16());
            break;
        }
        case 3: xline(any16(), any16(), any16(), any16(), anyu16(), anyu16()); break;
        case 4: chargen(any16(), any16(), anyu16(), anyu16(), anyu16()); break;
        case 5: {
            std::vector<char> text(static_cast<size_t>(between(1, 120)));
            for (size_t i = 0; i + 1 < text.size(); i++)
                text[i] = static_cast<char>(rng());
            text.back() = 0;  // exactly sized: a read past the end shows under the address sanitizer
            textxy(any16(), any16(), text.data(), any16(), anyu16(), anyu16());
            break;
        }
        case 6: chgcolor(anyu16(), anyu16(), anyu16(), anyu16()); break;
        default:  // now and then a mode change, so that the routines also meet text mode
            if (between(0, 40) == 0)
                rng() & 1 ? settext() : setmodex();
            else
                xputpix(any16(), any16(), 0, anyu16());
            break;
        }
    }

    static bool allowed(const sim::Access &a) {
        switch (a.op) {
        case sim::Op::Out8:
        case sim::Op::Out16:
        case sim::Op::In8: return a.addr >= 0x3C0 && a.addr <= 0x3DA;
        case sim::Op::Write8:
        case sim::Op::Write16: return a.seg == 0xA000;
        case sim::Op::Read8: return a.seg == 0xA000 || a.seg == sim::font_seg;
        case sim::Op::Read16: return a.seg == 0 && (a.addr == 0x010C || a.addr == 0x010E);
        case sim::Op::Int: return a.value == 0x10;
        default: return false;
        }
    }
};

// A first batch recorded and checked access by access, then the bulk with
// recording off; the PC's memory outside video memory never changes but for
// the BIOS's record of the current mode and its timer tick count.
TEST_F(Random, RoutinesWithRandomArguments) {
    constexpr uint32_t bios_mode_byte = 0x449;
    std::vector<uint8_t> memory = bus().memory.bytes;
    for (int n = 0; n < 300; n++) {
        clear_trace();
        random_call();
        for (const sim::Access &a : events())
            ASSERT_TRUE(allowed(a)) << "call " << n << ": " << sim::format(a);
    }
    bus().trace.recording = false;
    for (int n = 0; n < 3000; n++)
        random_call();
    EXPECT_GE(bus().trace.count(sim::Op::Int), 3u) << "mode changes among the calls";
    memory[bios_mode_byte] = bus().memory[bios_mode_byte];
    for (uint32_t a = sim::bda_tick_count; a < sim::bda_tick_count + 4; a++)
        memory[a] = bus().memory[a];
    EXPECT_TRUE(bus().memory.bytes == memory);
}

// How many pixels xline's set-up leaves the walk, in its own 16-bit
// arithmetic: the deltas wrap, the major axis is the one with the larger
// delta as a signed number (y when they are equal), and the walk goes from
// majorpos to majorend: majorend - majorpos + 1 pixels, or none when
// majorpos is the larger or majorend is 32767, which no majorpos passes.
uint64_t setup_pixels(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    auto delta = [](int16_t a, int16_t b) { return static_cast<int16_t>(a > b ? a - b : b - a); };
    int16_t dx = delta(x1, x2), dy = delta(y1, y2);
    bool xmajor = dx > dy;
    int16_t major = xmajor ? dx : dy;
    bool reversed = xmajor ? x1 > x2 : y1 > y2;
    int16_t first = xmajor ? x1 : y1, second = xmajor ? x2 : y2;
    int16_t pos = major != 0 && !reversed ? first : second, end = major != 0 && !reversed ? second : first;
    if (end == INT16_MAX || pos > end)
        return 0;
    return static_cast<uint64_t>(end - pos + 1);
}

struct Wrapped {
    int16_t x1, y1, x2, y2;
    uint64_t pixels;
};

// Random lines of any length: each draws one pixel per major coordinate,
// and those whose deltas overflow what the set-up's words hold draw what
// the set-up then gives; so do these, worked out by hand.
TEST_F(Random, LinesOfAnyLength) {
    bus().trace.recording = false;
    auto drawn = [&](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        uint64_t before = bus().trace.count(sim::Op::Write8);
        xline(x1, y1, x2, y2, 0, 1);
        return bus().trace.count(sim::Op::Write8) - before;
    };
    const Wrapped cases[] = {
        {-20000, 0, 20000, 0, 1},       // deltax 40000 wraps negative: y major with delta 0, one point
        {0, -20000, 0, 20000, 1},       // the same for deltay: x major with delta 0
        {-20000, 0, 20000, 10, 11},     // y major over 0..10
        {20000, 10, -20000, 0, 11},     // the same from the other end
        {-20000, 5, 20000, 0, 6},       // y major over 0..5, from the second point
        {0, 0, 16384, 16384, 16385},    // the doubled deltas wrap; the count does not
        {0, -32768, 0, 32767, 1},       // deltay -1: x major with delta 0
        {-32768, 0, 32767, 0, 1},       // deltax -1: y major with delta 0
        {0, 100, 0, 32767, 0},          // majorend 32767
        {0, 30000, 10, -30000, 11},     // deltay 60000 wraps to -5536: x major over 0..10
    };
    for (const Wrapped &c : cases)
        EXPECT_EQ(drawn(c.x1, c.y1, c.x2, c.y2), c.pixels)
            << "xline(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
    for (int n = 0; n < 100; n++) {
        int16_t x1 = any16(), y1 = any16(), x2 = any16(), y2 = any16();
        uint64_t pixels = drawn(x1, y1, x2, y2);
        int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        if (dx <= 16383 && dy <= 16383 && std::max(x1, x2) < 32767 && std::max(y1, y2) < 32767) {
            EXPECT_EQ(pixels, static_cast<uint64_t>(std::max(dx, dy)) + 1)
                << "xline(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
        }
        EXPECT_EQ(pixels, setup_pixels(x1, y1, x2, y2))
            << "xline(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
    }
}

// textxy on random bytes with random limits draws min(length, maxlen)
// characters (none for maxlen <= 0).
TEST_F(Random, TextxyOnRandomBytes) {
    bus().trace.recording = false;
    for (int n = 0; n < 500; n++) {
        size_t length = static_cast<size_t>(between(0, 100));
        std::vector<char> text(length + 1);
        for (size_t i = 0; i < length; i++)
            text[i] = static_cast<char>(between(1, 255));
        int16_t maxlen = static_cast<int16_t>(n % 3 ? between(-5, 120) : static_cast<int>(any16()));
        uint64_t before = bus().trace.count(sim::Op::Write8);
        textxy(any16(), any16(), text.data(), maxlen, anyu16(), anyu16());
        uint64_t drawn = (bus().trace.count(sim::Op::Write8) - before) / 16;
        EXPECT_EQ(drawn, maxlen <= 0 ? 0u : std::min<uint64_t>(length, static_cast<uint64_t>(maxlen)));
    }
}

} // namespace
} // namespace test
