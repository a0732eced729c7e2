// The demo's fade as the access trace and the virtual clock show it: 64
// steps of colour 145 from black to white, 60 ms apart, and the
// instruction lines only after the last.
#include "machine.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

int demo_main();

namespace host {
namespace {

constexpr uint64_t ms = 1'000'000;

// The first byte of the instruction lines: textxy(10, 210, ...) plotting
// its first glyph, which no fill of the background reaches as a single
// store.
bool instruction_write(const sim::Access &a) {
    return a.op == sim::Op::Write8 && !a.block && a.seg == VIDEO_SEG && a.addr == pixoffset(10, 210, 0);
}

struct Stop {};

// The demo's trace until a little after it has begun the instruction
// lines, or to its end: what it does after them does not matter here.
std::vector<sim::Access> demo_trace() {
    reset_program_state();
    sim::power_on();
    sim::Machine &bus = sim::pc();
    size_t checked = 0;
    std::function<void()> watch = [&] {
        const auto &ev = bus.trace.events;
        for (; checked < ev.size(); checked++)
            if (instruction_write(ev[checked]))
                throw Stop{};
        bus.interrupt_at(bus.clock.ns + 10 * ms, watch);
    };
    bus.interrupt_at(10 * ms, watch);
    try {
        demo_main();
    } catch (const sim::ProgramExit &) {
    } catch (const Stop &) {
    }
    bus.clear_interrupts();
    return bus.trace.events;
}

TEST(DemoFade, SixtyFourStepsSixtyMillisecondsApartThenTheInstructions) {
    std::vector<sim::Access> ev = demo_trace();
    size_t first = 0;
    while (first < ev.size() && !(ev[first].op == sim::Op::Out8 && ev[first].addr == DAC_WRITE_INDEX))
        first++;
    ASSERT_LT(first, ev.size()) << "no DAC write index at all";

    // Per step i: entry 145, red = green = blue = i, then the wait.
    std::vector<std::string> want;
    char line[64];
    for (int i = 0; i < 64; i++) {
        want.push_back("out8  3C8 <- 91  DAC write index");
        std::snprintf(line, sizeof line, "out8  3C9 <- %02X  DAC data", i);
        for (int k = 0; k < 3; k++)
            want.push_back(line);
        want.push_back("wait  60 ms");
    }
    for (size_t k = 0; k < want.size(); k++) {
        ASSERT_LT(first + k, ev.size()) << "the trace ends in step " << k / 5;
        ASSERT_EQ(sim::format(ev[first + k]), want[k]) << "record " << k % 5 << " of step " << k / 5;
    }

    // Each step's wait begins after its writes and lasts until the next
    // step: 60 ms of virtual time and the few accesses' worth of calls.
    for (size_t s = 0; s < 64; s++) {
        const sim::Access &last_write = ev[first + 5 * s + 3], &wait = ev[first + 5 * s + 4];
        EXPECT_GE(wait.time, last_write.time) << "step " << s;
        if (s + 1 < 64) {
            uint64_t gap = ev[first + 5 * s + 5].time - wait.time;
            EXPECT_GE(gap, 60 * ms) << "after step " << s;
            EXPECT_LT(gap, 61 * ms) << "after step " << s;
        }
    }

    size_t after_fade = first + want.size(), text = 0;
    while (text < ev.size() && !instruction_write(ev[text]))
        text++;
    ASSERT_LT(text, ev.size()) << "the instruction lines are never drawn";
    EXPECT_GE(text, after_fade) << "drawn at " << sim::format(ev[text]) << " before the fade's end";
    EXPECT_GE(ev[text].time, ev[after_fade - 1].time + 60 * ms) << "before the last step's wait is over";
}

} // namespace
} // namespace host
