// Input Status 1 as a program polls it: the vertical retrace (bit 3) and
// display-disabled (bit 0) bits follow the CRT Controller's timing at the
// dot clock Miscellaneous Output selects, in virtual time.
#include "tests/support/machine.h"

#include <functional>

namespace test {
namespace {

// What a program sees polling port 0x3DA for a while, one read an access.
struct Polled {
    int frames = 0;              // rising edges of the retrace bit
    double retrace_us = 0;       // mean length of a retrace
    double blank_us = 0;         // mean length of the vertical non-display run (bit 0 set throughout)
    double displayed = 0;        // share of reads with bit 0 clear
};

Polled poll(uint64_t reads) {
    sim::pc().trace.recording = false;
    sim::pc().skip_polling = false;  // each read at its own moment, a loop's too (polling_test.cpp)
    Polled p;
    uint64_t retrace_reads = 0, retraces = 0, shown = 0, blank_reads = 0, blanks = 0, run = 0;
    uint64_t line_reads = 32;  // longer runs of bit 0 than a line's blanking are the frame's
    uint8_t last = inportb(INPUT_STATUS_1);
    for (uint64_t i = 0; i < reads; i++) {
        uint8_t v = inportb(INPUT_STATUS_1);
        if ((v & IS1_VERTICAL_RETRACE) && !(last & IS1_VERTICAL_RETRACE)) {
            p.frames++;
            retraces++;
        }
        if (v & IS1_VERTICAL_RETRACE)
            retrace_reads += retraces > 0;
        shown += !(v & IS1_DISPLAY_DISABLED);
        if (v & IS1_DISPLAY_DISABLED) {
            run++;
        } else {
            if (run > line_reads && blanks + 1 < static_cast<uint64_t>(p.frames) + 1) {
                blank_reads += run;
                blanks++;
            }
            run = 0;
        }
        last = v;
    }
    // the last retrace may be cut off by the end of the polling: drop it
    uint64_t us = sim::pc().clock.access_ns / 1000;
    p.retrace_us = retraces > 1 ? static_cast<double>(retrace_reads * us) / static_cast<double>(retraces) : 0;
    p.blank_us = blanks ? static_cast<double>(blank_reads * us) / static_cast<double>(blanks) : 0;
    p.displayed = static_cast<double>(shown) / static_cast<double>(reads);
    return p;
}

// Frames a second, retrace and vertical blank in lines, the displayed
// share of the time. The planar mode keeps mode 0x13's 800 dots a line at
// 25.175 MHz (31.47 kHz) and has 527 lines (vertical total 0x20D + 2):
// 59.71 Hz; mode 0x13 has 449 lines: 70.09 Hz; the 28.322 MHz clock makes
// the planar timing 67.2 Hz. Each retrace is two lines (490-491 and
// 412-413), the frames' non-displayed lines 47 and 49.
TEST_F(TestPc, InputStatus1FollowsTheCrtTiming) {
    struct Case {
        const char *name;
        std::function<void()> set;
        double hz, lines_per_frame, blank_lines, displayed;
    } cases[] = {
        {"mode 0x13", [] { bios_mode(0x13); }, 70.09, 449, 49, 400.0 * 80 / (449 * 100)},
        {"planar", [] { setmodex(); }, 59.71, 527, 47, 480.0 * 80 / (527 * 100)},
        {"planar at 28.322 MHz", [] { setmodex(); outportb(MISC_OUTPUT, 0xE7); }, 67.18, 527, 47,
         480.0 * 80 / (527 * 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        c.set();
        Polled p = poll(2'000'000);  // two virtual seconds
        double line_us = 1e6 / (c.hz * c.lines_per_frame);
        EXPECT_NEAR(p.frames / 2.0, c.hz, 0.6);
        EXPECT_NEAR(p.retrace_us / line_us, 2.0, 0.05) << "retrace in lines";
        // the run of bit 0 spans the non-displayed lines and the blanking
        // of the last displayed line: 20 of its 100 characters
        EXPECT_NEAR(p.blank_us / line_us, c.blank_lines + 0.2, 0.05) << "vertical blank in lines";
        EXPECT_NEAR(p.displayed, c.displayed, 0.002);
    }
}

// The wait for the retrace that every program that flips pages makes ends,
// in virtual time, within a frame; the next one a frame later.
TEST_F(TestPc, RetraceWaitEnds) {
    setmodex();
    auto wait_retrace = [] {
        while (inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE) {
        }
        while (!(inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE)) {
        }
        return sim::pc().clock.ns;
    };
    uint64_t start = sim::pc().clock.ns;
    uint64_t first = wait_retrace(), second = wait_retrace();
    EXPECT_LT(first - start, 17'000'000u);
    EXPECT_NEAR(static_cast<double>(second - first), 1e9 / 59.71, 2000);
}

// Reading Input Status 1 puts the Attribute Controller's flip-flop back
// to the index: the next write to 0x3C0 selects a register.
TEST_F(TestPc, InputStatus1ResetsTheAttributeFlipFlop) {
    bios_mode(0x13);
    outportb(AC_INDEX, 0x10);
    EXPECT_TRUE(vga().ac_data_phase);
    inportb(INPUT_STATUS_1);
    EXPECT_FALSE(vga().ac_data_phase);
    outportb(AC_INDEX, 0x31);
    EXPECT_EQ(vga().ac_index, 0x31);
}

} // namespace
} // namespace test
