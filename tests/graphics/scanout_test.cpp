// The picture the adapter shows: mode 0x13, the planar mode, the demo's
// test picture, and wrong register values showing as wrong pictures.
#include "tests/support/machine.h"
#include "platform/sim/mouse_driver.h"

#include "platform/sim/video_bios.h"
#include "platform/sim/font.h"
#include "platform/sim/scanout.h"

#include <bit>
#include <string>

int demo_main();

namespace test {
namespace {

TEST_F(TestPc, Mode13AloneShows320x200) {
    bios_mode(0x13);
    struct Case {
        int x, y;
        uint8_t colour;
    } cases[] = {{0, 0, 1}, {1, 0, 2}, {3, 0, 3}, {4, 0, 4}, {319, 0, 5}, {0, 1, 6}, {160, 100, 7}, {319, 199, 8}};
    for (const Case &c : cases)
        pokeb(0xA000, static_cast<uint16_t>(c.y * 320 + c.x), c.colour);
    sim::Frame f = sim::scanout(vga());
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    EXPECT_EQ(f.scan_lines, 400);
    EXPECT_DOUBLE_EQ(f.pixel_aspect(), 1.2);
    for (const Case &c : cases)
        EXPECT_EQ(f.at(c.x, c.y), c.colour) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(f.at(2, 0), 0);
}

TEST_F(Planar, SetmodexShows320x240SquarePixels) {
    struct Case {
        int16_t x, y;
        uint8_t colour;
    } cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}, {5, 1, 6}, {319, 0, 7}, {0, 239, 8},
                 {319, 239, 9}, {160, 200, 10}};
    for (const Case &c : cases)
        xputpix(c.x, c.y, 0, c.colour);
    xputpix(0, 240, 0, 99);  // off the page: not shown
    sim::Frame f = sim::scanout(vga());
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 240);
    EXPECT_EQ(f.scan_lines, 480);
    EXPECT_DOUBLE_EQ(f.pixel_aspect(), 1.0);
    for (const Case &c : cases)
        EXPECT_EQ(f.at(c.x, c.y), c.colour) << "(" << c.x << ", " << c.y << ")";
    int shown = 0;
    for (uint8_t i : f.index)
        shown += i != 0;
    EXPECT_EQ(shown, 10);
}

// A register setmodex writes, given a wrong value afterwards, changes the
// picture.
TEST_F(Planar, WrongCrtcValueShowsAsWrongPicture) {
    for (int16_t y = 0; y < 240; y++)
        xbar(0, y, 320, static_cast<int16_t>(y + 1), 0, static_cast<uint16_t>(y + 16));
    xline(0, 0, 239, 239, 0, 4);
    sim::Frame good = sim::scanout(vga());
    ASSERT_EQ(good.height, 240);
    struct Case {
        uint8_t index, value;
        const char *as;
    } cases[] = {
        {0x06, 0xBF, "Vertical Total as mode 0x13 left it: 44 Hz, the monitor loses sync"},
        {0x07, 0x1F, "Overflow as mode 0x13 left it"},
        {0x09, 0x40, "one scan line per pixel row"},
        {0x09, 0x43, "four scan lines per pixel row"},
        {0x09, 0x51, "eighteen scan lines per pixel row"},
        {0x10, 0x00, "retrace starts mid-picture"},
        {0x12, 0x8F, "Vertical Display End as mode 0x13 left it"},
        {0x14, 0x40, "doubleword addressing"},
        {0x15, 0x00, "blanking starts mid-picture"},
        {0x17, 0xA3, "word addressing"},
    };
    for (const Case &c : cases) {
        uint8_t kept = vga().crtc[c.index];
        vga().crtc[c.index] = c.value;
        sim::Frame bad = sim::scanout(vga());
        vga().crtc[c.index] = kept;
        EXPECT_NE(bad.hash(), good.hash()) << "CRTC " << std::hex << int(c.index) << " " << int(c.value) << ": "
                                           << c.as;
    }
    EXPECT_EQ(sim::scanout(vga()).hash(), good.hash());
}

// The Miscellaneous Output value setmodex writes: its sync polarities tell
// the monitor to fill its height with 480 lines, its clock gives a 31.5 kHz
// line rate. Other values distort the picture or lose the monitor.
TEST_F(Planar, MiscOutputDecidesWhatTheMonitorShows) {
    struct Case {
        uint8_t misc;
        bool in_sync;
        double aspect;
    } cases[] = {
        {0xE3, true, 1.0},   // setmodex's value
        {0x63, true, 1.2},   // 400-line polarities: rows stretched, bottom lost
        {0xA3, true, 480.0 / 350.0},
        {0x23, false, 0.0},  // no standard polarity
        {0xE7, false, 0.0},  // 28 MHz clock: 35 kHz lines
        {0xEB, false, 0.0},  // external clock
    };
    for (const Case &c : cases) {
        vga().misc = c.misc;
        sim::Frame f = sim::scanout(vga());
        EXPECT_EQ(f.in_sync, c.in_sync) << std::hex << int(c.misc);
        if (c.in_sync) {
            EXPECT_DOUBLE_EQ(f.pixel_aspect(), c.aspect) << std::hex << int(c.misc);
        }
    }
}

// The demo's drawing phase as a picture of its own: each call drawn into a
// frame buffer by the screen layout, glyphs from the font.
class DemoPicture {
  public:
    explicit DemoPicture(const sim::Font &font) : font_(font), index_(320 * 240, 130) {}
    void put(int x, int y, uint8_t c) { index_[static_cast<size_t>(y) * 320 + x] = c; }
    void glyph(int x, int y, uint8_t ch, uint8_t c) {
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 8; k++)
                if (font_.glyphs[ch][r] >> (7 - k) & 1)
                    put(x / 4 * 4 + k, y + r, c);
    }
    void text(int x, int y, const std::string &s, uint8_t c) {
        for (size_t i = 0; i < s.size(); i++)
            glyph(x + 8 * static_cast<int>(i), y, static_cast<uint8_t>(s[i]), c);
    }
    uint8_t at(int x, int y) const { return index_[static_cast<size_t>(y) * 320 + x]; }

  private:
    const sim::Font &font_;
    std::vector<uint8_t> index_;
};

class Demo : public ::testing::Test {
  protected:
    // Runs the demo, on a machine just powered on unless the caller has set
    // one up, and keeps the last frame shown in a graphics mode, taken just
    // before each mode set.
    // The drawing phase: without a mouse driver the demo ends after it.
    static sim::Frame run_demo(bool power_on = true) {
        if (power_on) {
            reset_program_state();
            sim::power_on(sim::default_font_path);
        }
        sim::Machine &bus = sim::pc();
        sim::install_mouse_driver(bus, sim::MouseDriverKind::IretVector);
        bus.output = [](const char *, size_t) {};
        bus.trace.recording = false;
        sim::Frame last;
        bus.before_mode_set = [&] {
            sim::Frame f = sim::scanout(bus.vga);
            if (f.width > 0)
                last = std::move(f);
        };
        try {
            demo_main();
        } catch (const sim::ProgramExit &) {
        }
        bus.before_mode_set = nullptr;
        return last;
    }
};

TEST_F(Demo, DrawingPhasePicture) {
    sim::Frame f = run_demo();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 240);
    sim::Font font = sim::load_font(sim::default_font_path);

    EXPECT_EQ(f.at(0, 0), 130) << "background";
    EXPECT_EQ(f.at(319, 239), 130) << "background";
    EXPECT_EQ(f.at(190, 90), 10);
    for (auto [x, y] : {std::pair{199, 100}, {100, 199}, {199, 199}, {150, 120}})
        EXPECT_EQ(f.at(x, y), 145) << "square at (" << x << ", " << y << ")";
    for (auto [x, y] : {std::pair{99, 150}, {200, 150}, {150, 99}, {150, 200}})
        EXPECT_EQ(f.at(x, y), 130) << "outside the square at (" << x << ", " << y << ")";
    for (int k = 0; k <= 110; k++)
        EXPECT_EQ(f.at(40 + k, 40 + k), 4) << "diagonal at k " << k;
    EXPECT_EQ(f.rgb[145][0], 255);
    EXPECT_EQ(f.rgb[145][1], 255);
    EXPECT_EQ(f.rgb[145][2], 255);
    EXPECT_EQ(f.rgb[130][1], sim::expand6(sim::default_palette[130][1])) << "the rest of the palette is default";

    // The T in colour 4 in columns 8..15 and the title in colour 0 from 16.
    int t_pixels = 0, title_left = 320;
    for (int y = 20; y < 28; y++)
        for (int x = 0; x < 320; x++) {
            if (f.at(x, y) == 4) {
                EXPECT_TRUE(x >= 8 && x < 16) << "colour 4 at (" << x << ", " << y << ")";
                t_pixels++;
            }
            if (f.at(x, y) == 0)
                title_left = std::min(title_left, x);
        }
    int t_bits = 0;
    for (uint8_t row : font.glyphs['T'])
        t_bits += std::popcount(row);
    EXPECT_EQ(t_pixels, t_bits);
    EXPECT_EQ(title_left, 16);
    // The instruction lines in colour 4 at rows 210, 220, 230.
    for (int top : {210, 220, 230}) {
        int lit = 0;
        for (int y = top; y < top + 8; y++)
            for (int x = 0; x < 320; x++)
                lit += f.at(x, y) == 4;
        EXPECT_GT(lit, 100) << "instruction line at row " << top;
    }

    // Every pixel as the calls of the drawing phase put it.
    DemoPicture want(font);
    want.put(190, 90, 10);
    for (int y = 100; y < 200; y++)
        for (int x = 100; x < 200; x++)
            want.put(x, y, 145);
    for (int k = 0; k <= 110; k++)
        want.put(40 + k, 40 + k, 4);
    want.glyph(10, 20, 'T', 4);
    want.text(18, 20, "his is a test of the tavel and pointa", 0);
    want.text(120, 30, "routines.", 0);
    want.text(56, 40, "Watch square change color.....", 0);
    want.text(10, 210, "Press the left mouse button to change", 4);
    want.text(100, 220, "the cursor.", 4);
    want.text(50, 230, "Press the right button to exit.", 4);
    int wrong = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (f.at(x, y) != want.at(x, y) && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << int(f.at(x, y)) << ", expected "
                              << int(want.at(x, y));
    EXPECT_EQ(wrong, 0);
}

// Half a second before the fade ends (3.84 s of waits) the square is grey,
// not yet white, and the instruction lines are not drawn yet.
TEST_F(Demo, InstructionLinesComeAfterTheFade) {
    sim::Frame during;
    sim::power_on(sim::default_font_path);
    sim::pc().interrupt_at(3'400'000'000, [&] { during = sim::scanout(sim::pc().vga); });
    sim::Frame last = run_demo(false);
    ASSERT_EQ(during.height, 240);
    const uint8_t *grey = during.rgb[145];
    EXPECT_TRUE(grey[0] == grey[1] && grey[1] == grey[2] && grey[0] > 0 && grey[0] < 255)
        << int(grey[0]) << "," << int(grey[1]) << "," << int(grey[2]);
    int lit = 0;
    for (int y = 200; y < 240; y++)
        for (int x = 0; x < 320; x++)
            lit += during.at(x, y) != 130;
    EXPECT_EQ(lit, 0);
    EXPECT_NE(last.hash(), during.hash());
}

// The picture, palette included, is the same on every run and machine
// (with the default font, the VGA BIOS table of the seabios package).
TEST_F(Demo, DrawingPhasePictureHash) {
    EXPECT_EQ(run_demo().hash(), 0x984D2D1776C299C9ull);
}

} // namespace
} // namespace test
