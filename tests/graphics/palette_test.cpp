// Palette blocks: one DAC index write and the data, what the DAC then
// holds, the index wrapping from 255 to 0.
#include "graphics/modexplus.h"
#include "tests/support/machine.h"

#include <functional>
#include <vector>

namespace test {
namespace {

TEST_F(Planar, XsetpaletteOneIndexWriteABlock) {
    struct Case {
        uint16_t first, count;
    } cases[] = {{0, 1}, {16, 3}, {254, 4}, {0, 256}, {0x120, 2}, {7, 0}};
    for (const Case &c : cases) {
        std::vector<uint8_t> rgb(3 * c.count);
        for (size_t i = 0; i < rgb.size(); i++)
            rgb[i] = static_cast<uint8_t>((i * 7 + c.first) & 0x3F);
        clear_trace();
        xsetpalette(c.first, c.count, rgb.data());
        std::vector<Expect> want = {out8(0x3C8, static_cast<uint8_t>(c.first))};
        for (uint8_t v : rgb)
            want.push_back(out8(0x3C9, v));
        EXPECT_TRUE(accesses_are(events(), want)) << c.first << " + " << c.count;
        for (uint16_t e = 0; e < c.count; e++)
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(vga().dac[(c.first + e) & 0xFF][k], rgb[3 * e + k]) << "entry " << ((c.first + e) & 0xFF);

        std::vector<uint8_t> back(3 * c.count, 0xFF);
        clear_trace();
        xgetpalette(c.first, c.count, back.data());
        EXPECT_EQ(back, rgb);
        ASSERT_EQ(events().size(), 1 + back.size());
        EXPECT_TRUE(accesses_are({events().front()}, {out8(0x3C7, static_cast<uint8_t>(c.first))}));
        for (size_t i = 1; i < events().size(); i++)
            ASSERT_EQ(events()[i].op, sim::Op::In8);
    }
}

// The DAC data writes of a fade, block by block (each begun by its write
// of the DAC write index), seen as they are made with the trace's recording
// off: a long fade reads Input Status 1 millions of times.
struct FadeBlocks : sim::AccessObserver {
    std::vector<uint8_t> firsts;
    std::vector<std::vector<uint8_t>> blocks;
    void observe(const sim::Access &a) override {
        if (a.op == sim::Op::Out8 && a.addr == 0x3C8) {
            firsts.push_back(static_cast<uint8_t>(a.value));
            blocks.emplace_back();
        } else if (a.op == sim::Op::Out8 && a.addr == 0x3C9 && !blocks.empty()) {
            blocks.back().push_back(static_cast<uint8_t>(a.value));
        }
    }
    void record(const std::function<void()> &run) {
        sim::Trace &t = sim::pc().trace;
        t.recording = false;
        t.observers.push_back(this);
        run();
        t.observers.pop_back();
        t.recording = true;
    }
};

// Every step of fades against exact arithmetic: of the components' six low
// bits (the bits above them ignored, in from and to), from + (to - from) x
// s / steps rounded toward from, also where steps x 63 passes 16 bits.
TEST_F(Planar, XfadepaletteEveryStepExact) {
    struct Case {
        const char *what;
        std::vector<uint8_t> from, to;
        uint16_t steps;
    } cases[] = {
        {"bits above the six", {0x45, 0xBF, 0xC0, 0x3F, 0x80, 0x7F}, {0xFF, 0x41, 0x3F, 0xC0, 0x40, 0x15}, 5},
        {"bits above, one step", {0xC1, 0x02, 0x43}, {0x80, 0xFF, 0x43}, 1},
        {"1,041 steps", {0, 63, 10, 63, 0, 33}, {63, 0, 11, 62, 1, 32}, 1041},
        {"1,100 steps, bits above", {0x40, 0xFF, 0x80, 1, 62, 0xC0}, {0xBF, 0x00, 0x3F, 62, 1, 0x40}, 1100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t count = static_cast<uint16_t>(c.from.size() / 3);
        FadeBlocks seen;
        seen.record([&] { xfadepalette(c.from.data(), c.to.data(), 40, count, c.steps); });
        ASSERT_EQ(seen.blocks.size(), c.steps);
        int wrong = 0;
        for (uint32_t s = 1; s <= c.steps; s++) {
            const std::vector<uint8_t> &got = seen.blocks[s - 1];
            ASSERT_EQ(seen.firsts[s - 1], 40);
            ASSERT_EQ(got.size(), c.from.size());
            for (size_t i = 0; i < got.size(); i++) {
                int64_t a = c.from[i] & 0x3F, b = c.to[i] & 0x3F;
                int64_t want = a + (b - a) * s / c.steps;  // truncated: toward a
                if (got[i] != want && wrong++ < 5)
                    ADD_FAILURE() << "step " << s << " of " << c.steps << ", component " << i << ": " << int(got[i])
                                  << ", expected " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace test
