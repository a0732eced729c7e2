// The routines that wait for the retrace: xwaitretrace, xshowpage,
// xsetview and xfadepalette, their reads of Input Status 1 and their
// writes, when they make them in the frame, and what the display then
// shows.
#include "graphics/modexplus.h"
#include "tests/support/machine.h"

#include "platform/sim/scanout.h"

namespace test {
namespace {

constexpr uint8_t RETRACE = 0x08, DISPLAY_OFF = 0x01;

bool is_status_read(const sim::Access &a) { return a.op == sim::Op::In8 && a.addr == 0x3DA; }

// Checks that events[from, to) are reads of Input Status 1 of the form
// xwaitretrace makes: a retrace under way waited out, then reads without
// it, the last read the first with it. Returns the number of reads.
::testing::AssertionResult waited_for_retrace(const std::vector<sim::Access> &ev, size_t from, size_t to) {
    if (to <= from)
        return ::testing::AssertionFailure() << "no reads of Input Status 1";
    size_t i = from;
    while (i < to && (ev[i].value & RETRACE))
        i++;  // the retrace under way
    if (i == to)
        return ::testing::AssertionFailure() << "never saw the retrace end";
    for (; i + 1 < to; i++)
        if (!is_status_read(ev[i]) || (ev[i].value & RETRACE))
            return ::testing::AssertionFailure() << "access " << i << " is not a read without the retrace: "
                                                 << sim::format(ev[i]);
    if (!is_status_read(ev[to - 1]) || !(ev[to - 1].value & RETRACE))
        return ::testing::AssertionFailure() << "the last read is not the retrace's beginning";
    return ::testing::AssertionSuccess();
}

// Index of the first access from from on that is not a read of Input
// Status 1.
size_t after_reads(const std::vector<sim::Access> &ev, size_t from) {
    while (from < ev.size() && is_status_read(ev[from]))
        from++;
    return from;
}

// The frame's length in virtual time, from two retrace beginnings.
uint64_t frame_ns() {
    xwaitretrace();
    uint64_t t0 = TestPc::events().back().time;
    xwaitretrace();
    return TestPc::events().back().time - t0;
}

TEST_F(Planar, XwaitretraceReturnsAtTheRetracesBeginning) {
    // from anywhere in the frame, the retrace itself included
    uint64_t frame = frame_ns();
    EXPECT_NEAR(static_cast<double>(frame), 1e9 / 59.94, 2e5) << "the planar mode's 60 Hz";
    for (uint64_t into : {uint64_t(0), frame / 3, frame - frame / 50, frame + 1000}) {
        xwaitretrace();
        uint64_t begun = events().back().time;
        bus().wait(into);
        clear_trace();
        xwaitretrace();
        ASSERT_TRUE(waited_for_retrace(events(), 0, events().size())) << "called " << into << " ns after";
        uint64_t next = begun + frame * ((into + 2000) / frame + 1);
        EXPECT_NEAR(static_cast<double>(events().back().time), static_cast<double>(next), 5000)
            << "called " << into << " ns after a retrace began";
        int writes = 0;
        for (const sim::Access &a : events())
            writes += a.op != sim::Op::In8;
        EXPECT_EQ(writes, 0);
    }
}

// xshowpage: the start address while the display is on, both bytes, then
// the next retrace; the page shows from then on.
TEST_F(Planar, XshowpageSetsTheStartInTheDisplayAndWaits) {
    scribble_planes();
    for (uint16_t page : {0x4B00, 0x9600, 0x0000, 0x1234}) {
        clear_trace();
        xshowpage(page);
        const auto &ev = events();
        size_t k = after_reads(ev, 0);
        ASSERT_GE(k, 1u);
        EXPECT_FALSE(ev[k - 1].value & DISPLAY_OFF) << "the start address written while the display is off";
        ASSERT_TRUE(accesses_are({ev.begin() + static_cast<long>(k), ev.begin() + static_cast<long>(k + 2)},
                                 {out16(0x3D4, static_cast<uint16_t>((page & 0xFF00) | 0x0C)),
                                  out16(0x3D4, static_cast<uint16_t>(page << 8 | 0x0D))}));
        EXPECT_TRUE(waited_for_retrace(ev, k + 2, ev.size()));
        sim::Frame f = sim::scanout(vga());
        EXPECT_EQ(f.at(0, 0), plane(0, page));
        EXPECT_EQ(f.at(7, 1), plane(3, static_cast<uint16_t>(page + 81)));
    }
}

// xsetview: the start address as xshowpage writes it, then in the retrace
// the pan in half pixels; the Attribute Controller's display stays on.
TEST_F(Planar, XsetviewPansInTheRetrace) {
    scribble_planes();
    struct Case {
        uint16_t offset, pan;
        uint8_t ac13;
    } cases[] = {{0x4B00, 0, 0}, {0x4B00 + 37 * 80 + 5, 2, 4}, {3, 3, 6}, {0, 1, 2}, {0, 0x0105, 2}};
    for (const Case &c : cases) {
        clear_trace();
        xsetview(c.offset, c.pan);
        const auto &ev = events();
        size_t k = after_reads(ev, 0);
        ASSERT_TRUE(accesses_are({ev.begin() + static_cast<long>(k), ev.begin() + static_cast<long>(k + 2)},
                                 {out16(0x3D4, static_cast<uint16_t>((c.offset & 0xFF00) | 0x0C)),
                                  out16(0x3D4, static_cast<uint16_t>(c.offset << 8 | 0x0D))}));
        size_t end = after_reads(ev, k + 2);
        EXPECT_TRUE(waited_for_retrace(ev, k + 2, end));
        ASSERT_TRUE(accesses_are({ev.begin() + static_cast<long>(end), ev.end()},
                                 {out8(0x3C0, 0x33), out8(0x3C0, c.ac13)}));
        EXPECT_TRUE(vga().ac_index & 0x20);
        sim::Frame f = sim::scanout(vga());
        int p = c.ac13 / 2;
        EXPECT_EQ(f.at(0, 0), plane(p, c.offset)) << "pan " << c.pan;
        EXPECT_EQ(f.at(5, 2), plane((5 + p) & 3, static_cast<uint16_t>(c.offset + 160 + (5 + p) / 4)));
    }
}

// xfadepalette: each step's block after a retrace's beginning, one frame
// apart, from the step after from to exactly to.
TEST_F(Planar, XfadepaletteAStepARetrace) {
    uint8_t from[3 * 4] = {0, 0, 0, 63, 63, 63, 10, 20, 30, 63, 0, 1};
    uint8_t to[3 * 4] = {63, 63, 63, 0, 0, 0, 10, 21, 40, 0, 63, 1};
    uint64_t frame = frame_ns();
    for (uint16_t steps : {1, 4, 7}) {
        clear_trace();
        xfadepalette(from, to, 100, 4, steps);
        const auto &ev = events();
        std::vector<uint64_t> times;
        size_t i = 0;
        for (uint16_t s = 1; s <= steps; s++) {
            size_t k = after_reads(ev, i);
            ASSERT_TRUE(waited_for_retrace(ev, i, k)) << "step " << s;
            std::vector<Expect> block = {out8(0x3C8, 100)};
            for (int j = 0; j < 12; j++) {
                int a = from[j], b = to[j];
                int v = a + (b - a) * s / steps;  // toward a
                block.push_back(out8(0x3C9, static_cast<uint8_t>(v)));
            }
            ASSERT_GE(ev.size(), k + block.size());
            ASSERT_TRUE(accesses_are({ev.begin() + static_cast<long>(k), ev.begin() + static_cast<long>(k + 13)},
                                     block))
                << "step " << s << " of " << steps;
            times.push_back(ev[k].time);
            i = k + 13;
        }
        EXPECT_EQ(i, ev.size());
        for (size_t s = 1; s < times.size(); s++)
            EXPECT_NEAR(static_cast<double>(times[s] - times[s - 1]), static_cast<double>(frame), 20000)
                << "steps " << steps << ": one a frame";
        for (int j = 0; j < 12; j++)
            EXPECT_EQ(vga().dac[100 + j / 3][j % 3], to[j]);
    }
}

} // namespace
} // namespace test
