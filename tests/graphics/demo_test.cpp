// The demo as the access trace and the virtual clock show it: the fade,
// 64 steps of colour 145 from black to white, 60 ms apart, and the
// instruction lines only after the last; the message in text mode when
// there is no mouse driver; the polling loop's order of queries and its
// waits; and the take-down.
#include "tests/support/machine.h"
#include "mouse/mouse.h"
#include "platform/ports.h"
#include "platform/sim/mouse_driver.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

int demo_main();

// The demo's calls of the two button queries it polls, bound to the two
// recorders below when the demo is built for this test
// (tests/graphics/CMakeLists.txt): which,
// the virtual time it took, its reads of the tick word, and the answer.
// The recorder makes no access of its own, so the program runs as it
// would without it.
struct QueryCall {
    char which;  // 'L' or 'R'
    uint64_t ns;
    size_t tick_reads;
    uint16_t answer;
};
static std::vector<QueryCall> *query_calls;

static uint16_t recorded(char which, uint16_t (*query)()) {
    const sim::Machine &bus = sim::pc();
    uint64_t t = bus.clock.ns;
    size_t n = bus.trace.events.size();
    uint16_t answer = query();
    if (query_calls) {
        size_t reads = 0;
        for (size_t i = n; i < bus.trace.events.size(); i++) {
            const sim::Access &a = bus.trace.events[i];
            reads += a.op == sim::Op::Read16 && a.seg == 0x0040 && a.addr == 0x006C;
        }
        query_calls->push_back({which, bus.clock.ns - t, reads, answer});
    }
    return answer;
}

uint16_t recorded_mleftpressed();
uint16_t recorded_mrightpressed();
uint16_t recorded_mleftpressed() { return recorded('L', mleftpressed); }
uint16_t recorded_mrightpressed() { return recorded('R', mrightpressed); }

namespace test {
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
        want.push_back("out8 3C8 <- 91  DAC write index");
        std::snprintf(line, sizeof line, "out8 3C9 <- %02X  DAC data", i);
        for (int k = 0; k < 3; k++)
            want.push_back(line);
        want.push_back("wait 60 ms");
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

constexpr uint64_t second = 1000 * ms;
constexpr uint64_t tick_ns = 65536 * second / PIT_HZ;  // the BIOS tick, 54.9 ms

// Without a mouse driver: the whole picture and fade, then text mode, and
// only then the message on standard output, and exit status 0; the cursor
// is never shown.
TEST(DemoWithoutADriver, TextModeThenTheMessageAndStatusZero) {
    const sim::MouseDriverKind kinds[] = {sim::MouseDriverKind::NullVector, sim::MouseDriverKind::IretVector};
    for (sim::MouseDriverKind kind : kinds) {
        SCOPED_TRACE(kind == sim::MouseDriverKind::NullVector ? "vector 0x33 null" : "vector 0x33 at an IRET");
        reset_program_state();
        sim::power_on();
        sim::Machine &bus = sim::pc();
        sim::install_mouse_driver(bus, kind);
        std::string output;
        size_t written_after = 0;  // accesses before the message
        uint8_t mode_then = 0;
        bus.output = [&](const char *text, size_t n) {
            output.append(text, n);
            written_after = bus.trace.events.size();
            mode_then = bus.memory[0x449];
        };
        bus.interrupt_at(60 * second, [] { throw std::runtime_error("still running after 60 s of virtual time"); });
        int status = -1;
        try {
            demo_main();
        } catch (const sim::ProgramExit &e) {
            status = e.status;
        }
        bus.clear_interrupts();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(output, "Mouse is not installed.  Terminating. \n");
        EXPECT_EQ(mode_then, 0x03) << "the video mode when the message is written";
        const std::vector<sim::Access> &ev = bus.trace.events;
        ASSERT_GT(written_after, 0u);
        const sim::Access &last = ev[written_after - 1];
        EXPECT_TRUE(last.op == sim::Op::Int && last.value == 0x10 && last.ax == 0x0003)
            << "the message comes right after settext, not after " << sim::format(last);
        EXPECT_EQ(written_after, ev.size()) << "nothing after the message";
        EXPECT_EQ(bus.trace.count(sim::Op::Wait), 64u) << "the whole fade first";
        for (const sim::Access &a : ev)
            EXPECT_FALSE(a.op == sim::Op::Int && a.value == 0x33 && a.ax != 0x0000) << sim::format(a);
    }
}

// Two left clicks and a right one after the fade. Every pass of the loop
// asks mrightpressed first and then mleftpressed; after each left yes the
// cursor shape changes and the next right query waits four ticks; the
// right yes ends the loop, and the cursor comes off the screen before the
// handler is removed, and both before text mode.
TEST(DemoMousePhase, QueriesInOrderThenTheTakeDown) {
    reset_program_state();
    sim::power_on();
    sim::Machine &bus = sim::pc();
    std::vector<QueryCall> calls;
    query_calls = &calls;
    struct Press {
        uint64_t at;
        uint16_t buttons;
    };
    const Press presses[] = {{5 * second, sim::MOUSE_LEFT}, {5 * second + 100 * ms, 0},
                             {6 * second, sim::MOUSE_LEFT}, {6 * second + 100 * ms, 0},
                             {7 * second, sim::MOUSE_RIGHT}};
    for (const Press &p : presses)
        bus.interrupt_at(p.at, [b = p.buttons] { sim::mouse_event(sim::pc(), 0, 0, b); });
    bus.interrupt_at(60 * second, [] { throw std::runtime_error("still running after 60 s of virtual time"); });
    int status = -1;
    try {
        status = demo_main();
    } catch (...) {
        query_calls = nullptr;
        bus.clear_interrupts();
        throw;
    }
    query_calls = nullptr;
    bus.clear_interrupts();
    EXPECT_EQ(status, 0);

    ASSERT_FALSE(calls.empty());
    int left_yes = 0;
    for (size_t i = 0; i < calls.size(); i++) {
        SCOPED_TRACE(::testing::Message() << "query call " << i << " of " << calls.size());
        const QueryCall &c = calls[i];
        ASSERT_EQ(c.which, i % 2 == 0 ? 'R' : 'L') << "right first in every pass, then left";
        if (i > 0 && calls[i - 1].answer == 1) {
            // more than three and at most four tick periods
            EXPECT_GT(c.ns, 3 * tick_ns) << "the wait after a yes";
            EXPECT_LE(c.ns, 4 * tick_ns + ms) << "the wait after a yes";
        } else {
            EXPECT_EQ(c.tick_reads, 0u) << "no wait after a no";
        }
        if (c.which == 'L')
            left_yes += c.answer;
        else
            EXPECT_EQ(c.answer, i + 1 == calls.size() ? 1 : 0) << "only the last right query says yes";
    }
    EXPECT_EQ(left_yes, 2) << "one shape change per click";
    EXPECT_EQ(calls.back().which, 'R');

    // The take-down: mhidecursor's restore of the block under shape 2
    // (hot spot (0, 3)) at (50, 150) from 0xFF9F, muninitialize, settext.
    EXPECT_EQ(bus.mouse.mask, 0) << "no handler left installed";
    const uint16_t block = 147 * 80 + 12;
    std::vector<Expect> take_down = {out16(0x3CE, 0x0008), out16(0x3C4, 0xFF02)};
    for (uint16_t r = 0; r < 8; r++)
        for (uint16_t c = 0; c < 3; c++) {
            take_down.push_back(rd8(0xA000, static_cast<uint16_t>(0xFF9F + 3 * r + c), 0));
            take_down.back().care = 0;
            take_down.push_back(mov8(static_cast<uint16_t>(block + 80 * r + c), 0));
            take_down.back().care = 0;
        }
    take_down.push_back(out16(0x3CE, 0xFF08));
    take_down.push_back(intr(0x33, 0x000C));
    take_down.push_back(intr(0x10, 0x0003));
    const std::vector<sim::Access> &ev = bus.trace.events;
    ASSERT_GE(ev.size(), take_down.size());
    std::vector<sim::Access> last(ev.end() - static_cast<std::ptrdiff_t>(take_down.size()), ev.end());
    EXPECT_TRUE(accesses_are(last, take_down));
}

} // namespace
} // namespace test
