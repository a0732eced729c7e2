// The picture as the beam draws it: each pixel row fetched when the beam
// reaches it, with the adapter as it is then; the start address taken at
// the vertical retrace; a frame complete there, at the adapter's own rate;
// Input Status 1 and the rows drawn in step; the frames that showed the
// page being drawn named; a frame nothing changed in fetching nothing.
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "platform/pc.h"
#include "platform/sim/beam.h"
#include "platform/sim/scanout.h"
#include "tests/support/machine.h"

#include <cstring>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

namespace test {
namespace {

sim::Beam &beam() { return sim::pc().beam; }

// The beam caught up with now: the last completed frame.
const sim::Frame &completed() {
    beam().catch_up(sim::pc().clock.ns);
    return beam().frame();
}

// The colour of pixel (x, y) of a frame, 8 bits a component.
std::tuple<int, int, int> colour(const sim::Frame &f, int x, int y) {
    const uint8_t *c = f.rgb[f.at(x, y)];
    return {c[0], c[1], c[2]};
}
std::tuple<int, int, int> dac6(int r, int g, int b) {
    return {sim::expand6(static_cast<uint8_t>(r)), sim::expand6(static_cast<uint8_t>(g)),
            sim::expand6(static_cast<uint8_t>(b))};
}

void wait_retrace_start() {
    while (!(inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE)) {
    }
}
// The end of the next vertical retrace.
void wait_retrace_end() {
    wait_retrace_start();
    while (inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE) {
    }
}
// Counts the scan lines whose display begins, by Input Status 1's
// display-disabled bit going clear, until n have begun.
void count_lines(int n) {
    bool blank = inportb(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED;
    while (n > 0) {
        bool now = inportb(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED;
        if (blank && !now)
            n--;
        blank = now;
    }
}

void start_address(uint16_t offset) {
    outport(CRTC_INDEX, static_cast<uint16_t>((offset & 0xFF00) | CRTC_START_HIGH));
    outport(CRTC_INDEX, static_cast<uint16_t>(offset << 8 | CRTC_START_LOW));
}

void set_colour(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    outportb(DAC_WRITE_INDEX, index);
    outportb(DAC_DATA, r);
    outportb(DAC_DATA, g);
    outportb(DAC_DATA, b);
}

bool frames_equal(const sim::Frame &a, const sim::Frame &b) {
    return a.width == b.width && a.height == b.height && a.in_sync == b.in_sync && a.index == b.index &&
           std::memcmp(a.rgb, b.rgb, sizeof a.rgb) == 0;
}

// Once a whole frame has passed since a change, the completed frame is
// the whole picture as scanout() makes it of the adapter now.
TEST_F(Planar, SettledFramesEqualWholeScanouts) {
    struct Change {
        const char *what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"a bar", [] { xbar(10, 20, 300, 200, 0, 33); }},
        {"a colour", [] { chgcolor(33, 63, 0, 0); }},
        {"the start address a row on", [] { start_address(80); }},
        {"the split", [] { xsplitscreen(200); }},
        {"pixel panning", [] { xsetview(160, 2); }},
        {"mode 0x13", [] { bios_mode(0x13); }},
        {"a pixel of mode 0x13", [] { pokeb(0xA000, 321, 40); }},
        {"text mode", [] { bios_mode(0x03); }},
        {"the planar mode again", [] { setmodex(), xbar(0, 0, 320, 240, 0, 5); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        delay(60);  // more than three frames
        EXPECT_TRUE(frames_equal(completed(), sim::scanout(vga())));
    }
}

// The frames complete at the vertical retrace, at the rate of the
// adapter's timing: 527 lines of 800 dots at 25.175 MHz in the planar
// mode (59.71 Hz), 449 in mode 0x13 (70.09 Hz); the monitor's refresh
// is told when the next one comes.
TEST_F(TestPc, FramesCompleteAtTheAdaptersRate) {
    struct Case {
        const char *name;
        std::function<void()> set;
        double hz;
    } cases[] = {
        {"planar", [] { setmodex(); }, 25175000.0 / (800 * 527)},
        {"mode 0x13", [] { bios_mode(0x13); }, 25175000.0 / (800 * 449)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        delay(100);
        completed();
        uint64_t frames = beam().frames(), ns = bus().clock.ns;
        uint64_t next = beam().next_frame_ns(ns);
        EXPECT_GT(next, ns);
        EXPECT_NEAR(static_cast<double>(beam().frame_period_ns()), 1e9 / c.hz, 1.0);
        delay(10000);
        completed();
        EXPECT_NEAR(static_cast<double>(beam().frames() - frames) / 10.0, c.hz, 0.1);
        EXPECT_LE(bus().clock.ns - beam().frame_ns(), beam().frame_period_ns());
    }
}

// A page shown for part of a frame: page 0 in colour 1, page 1 (offset
// 19200) in colour 2; every frame, after the retrace, the start address
// set to page 1 at row 120 and back to page 0 at row 200. The VGA takes
// the start address once a frame, so that every frame shows page 0.
TEST_F(Planar, AStartAddressSetWithinTheFrameShowsAtTheNext) {
    xbar(0, 0, 320, 240, 0, 1);
    xbar(0, 0, 320, 240, 19200, 2);
    std::set<uint8_t> seen;
    uint64_t first = 0;
    for (int frame = 0; frame < 20; frame++) {
        wait_retrace_end();
        count_lines(2 * 120);
        start_address(19200);
        count_lines(2 * 80);
        start_address(0);
        const sim::Frame &f = completed();
        if (frame == 2)
            first = beam().frames();
        if (frame >= 2)
            for (uint8_t p : f.index)
                seen.insert(p);
    }
    EXPECT_GE(beam().frames() - first, 17u);
    EXPECT_EQ(seen, std::set<uint8_t>{1});
}

// Raster bars: colour 0 set anew every 32 scan lines, timed by Input
// Status 1. Band 0 is set in the vertical blank; band k at the beginning
// of scan line 32k, which is pixel row 16k's first: that row was fetched
// as its line began, with the colour before, and the band shows from row
// 16k + 1 on. 15 bands: rows 0-16, then 16 rows each, the last 15.
TEST_F(Planar, RasterBarsShowAtTheRowsTheTimingGives) {
    auto band_colour = [](int k) { return dac6(4 * k, 20, 63 - 4 * k); };
    for (int frame = 0; frame < 4; frame++) {
        wait_retrace_end();
        set_colour(0, 0, 20, 63);
        for (int k = 1; k < 15; k++) {
            count_lines(k == 1 ? 32 + 1 : 32);  // the first: line 0's beginning too
            set_colour(0, static_cast<uint8_t>(4 * k), 20, static_cast<uint8_t>(63 - 4 * k));
        }
        wait_retrace_start();
    }
    const sim::Frame &f = completed();
    ASSERT_EQ(f.height, 240);
    std::set<std::tuple<int, int, int>> bands;
    for (int y = 0; y < 240; y++) {
        int k = y == 0 ? 0 : (y - 1) / 16;
        EXPECT_EQ(colour(f, 0, y), band_colour(k)) << "row " << y;
        EXPECT_EQ(colour(f, 319, y), band_colour(k)) << "row " << y;
        bands.insert(colour(f, 160, y));
    }
    EXPECT_EQ(bands.size(), 15u);
}

// Input Status 1 and the beam agree: a colour set at the beginning of
// every scan line, numbered as the program counts them by the
// display-disabled bit, shows in pixel row y as line 2y - 1's: the last
// set before row y's first line, 2y, began (row 0: the vertical blank's).
TEST_F(Planar, InputStatus1CountsTheLinesTheBeamDraws) {
    auto code = [](int n) { return dac6(n & 63, (n >> 6) & 63, 30); };
    for (int frame = 0; frame < 3; frame++) {
        wait_retrace_end();
        set_colour(0, 63, 63, 30);  // the vertical blank's: 4095
        bool blank = true;
        for (int n = 0; n < 480;) {
            bool now = inportb(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED;
            if (blank && !now) {
                set_colour(0, static_cast<uint8_t>(n & 63), static_cast<uint8_t>(n >> 6), 30);
                n++;
            }
            blank = now;
        }
        wait_retrace_start();
    }
    const sim::Frame &f = completed();
    ASSERT_EQ(f.height, 240);
    for (int y = 0; y < 240; y++)
        EXPECT_EQ(colour(f, 100, y), code(y == 0 ? 4095 : 2 * y - 1)) << "row " << y;
}

// The frames that showed the page being drawn: a program that fills the
// page it shows over and over, without waiting, tears; one that draws the
// page it does not show and flips at the retrace, and one that draws only
// in the vertical blank, do not.
TEST_F(Planar, FramesShowingThePageBeingDrawnAreNamed) {
    struct Case {
        const char *name;
        std::function<void(int)> step;
        bool tears;
    } cases[] = {
        {"filling the page shown", [](int i) { xbar(0, 0, 320, 240, 0, static_cast<uint16_t>(i)); }, true},
        {"drawing the other page and flipping",
         [](int i) {
             uint16_t page = i % 2 ? 0 : 19200;  // the page not shown
             xbar(0, 0, 320, 240, page, static_cast<uint16_t>(i));
             xshowpage(page);
         },
         false},
        {"drawing in the vertical blank",
         [](int i) {
             xwaitretrace();
             xbar(0, static_cast<int16_t>(i % 200), 320, static_cast<int16_t>(i % 200 + 20), 0,
                  static_cast<uint16_t>(i));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        setmodex();
        delay(50);
        completed();
        uint64_t before = beam().torn_frames();
        std::vector<std::pair<uint64_t, int>> told;
        beam().torn = [&](uint64_t ns, int row) { told.emplace_back(ns, row); };
        for (int i = 0; i < 30; i++)
            c.step(i);
        delay(50);
        completed();
        beam().torn = nullptr;
        uint64_t torn = beam().torn_frames() - before;
        EXPECT_EQ(torn > 0, c.tears) << torn << " torn frames";
        EXPECT_EQ(told.size(), torn);
        if (c.tears && !told.empty()) {
            EXPECT_EQ(beam().first_torn_ns(), told[0].first);
            EXPECT_EQ(beam().first_torn_row(), told[0].second);
            EXPECT_GE(told[0].second, 0);
            EXPECT_LT(told[0].second, 240);
        }
    }
}

// A frame nothing changed in fetches nothing and costs a count: ten
// seconds of frames after the last change fetch no row.
TEST_F(Planar, FramesNothingChangedInFetchNothing) {
    xbar(0, 0, 320, 240, 0, 9);
    delay(50);
    completed();
    uint64_t fetches = beam().fetches(), frames = beam().frames(), changes = beam().changes();
    delay(10000);
    completed();
    EXPECT_EQ(beam().fetches(), fetches);
    EXPECT_EQ(beam().changes(), changes);
    EXPECT_GT(beam().frames(), frames + 590);
}

// A write reaches the rows the beam has still to draw in the frame under
// way, not those it has drawn: a pixel row written while the beam is
// below it shows in the next frame.
TEST_F(Planar, AWriteShowsInTheRowsTheBeamHasStillToDraw) {
    xbar(0, 0, 320, 240, 0, 1);
    wait_retrace_end();
    count_lines(2 * 100 + 1);  // row 100 begun
    completed();
    uint64_t frame = beam().frames();
    xbar(0, 50, 320, 51, 0, 7);    // above the beam
    xbar(0, 150, 320, 151, 0, 7);  // below it
    wait_retrace_start();
    const sim::Frame &f = completed();
    ASSERT_EQ(beam().frames(), frame + 1);
    EXPECT_EQ(f.at(10, 50), 1);
    EXPECT_EQ(f.at(10, 150), 7);
    wait_retrace_end();
    wait_retrace_start();
    EXPECT_EQ(completed().at(10, 50), 7);
}

} // namespace
} // namespace test

namespace test {
namespace {

// The picture as the program leaves it (a mode set, the end): the planes
// and the DAC as they are then, a colour set during the last retrace
// included (a fade's last step); only where the last frame was drawn in
// several palettes (raster bars) each row in the colours it was drawn in.
TEST_F(Planar, ThePictureAsLeftIsInTheDacsColoursUnlessTheRowsHadSeveral) {
    xbar(0, 0, 320, 240, 0, 0);
    delay(50);
    wait_retrace_start();
    set_colour(0, 10, 20, 30);  // in the retrace: no row drawn with it yet
    sim::Frame left = beam().picture_now(bus().clock.ns);
    EXPECT_TRUE(frames_equal(left, sim::scanout(vga())));
    EXPECT_EQ(colour(left, 0, 0), dac6(10, 20, 30));
    // two bands: colour 0 changed at row 120 of the frame
    wait_retrace_end();
    set_colour(0, 63, 0, 0);
    count_lines(2 * 120 + 1);
    set_colour(0, 0, 63, 0);
    wait_retrace_start();
    left = beam().picture_now(bus().clock.ns);
    EXPECT_EQ(colour(left, 0, 60), dac6(63, 0, 0));
    EXPECT_EQ(colour(left, 0, 180), dac6(0, 63, 0));
}

} // namespace
} // namespace test
