// Polling loops made at once: a loop that reads one port or one word of
// memory until it changes gets the reads it would have made, each traced
// at its own moment with its value, in one step, and sees the change at the
// same virtual time as read by read. The beam's timing behind Input
// Status 1, decoded once per change of its registers, is checked here
// against the beam itself, dot by dot.
#include "tests/support/machine.h"

#include "graphics/modexplus.h"
#include "platform/ports.h"
#include "platform/sim/crtc.h"
#include "platform/sim/keyboard_bios.h"

#include <functional>
#include <string>
#include <vector>

namespace test {
namespace {

__extension__ typedef unsigned __int128 wide;

struct Timing {
    const char *name;
    std::function<void()> set;
};
const Timing timings[] = {
    {"mode 0x03", [] {}},
    {"mode 0x13", [] { TestPc::bios_mode(0x13); }},
    {"planar", [] { setmodex(); }},
    {"planar at 28.322 MHz", [] { setmodex(); outportb(MISC_OUTPUT, 0xE7); }},
    {"planar, dot clock halved", [] { setmodex(); outport(SEQ_INDEX, 0x0901); }},
    // the retrace past the vertical total, the display end past it too
    {"retrace never", [] { setmodex(); outport(CRTC_INDEX, 0x0011); outport(CRTC_INDEX, 0xF010); outport(CRTC_INDEX, 0x0F07); }},
    {"display end past the total", [] { setmodex(); outport(CRTC_INDEX, 0x0011); outport(CRTC_INDEX, 0x3F07); outport(CRTC_INDEX, 0xFF12); }},
};

// dots_at and time_of_dot without anything wider than 64 bits, against the
// same with 128 bits, far into a run.
TEST_F(TestPc, BeamDotsWithout128Bits) {
    for (const Timing &t : timings) {
        SCOPED_TRACE(t.name);
        sim::power_on();
        t.set();
        const sim::Crtc &c = sim::crtc_timing(bus().vga);
        for (uint64_t ns : {0ull, 1ull, 39ull, 40ull, 999'999'999ull, 1'000'000'000ull, 3'600'000'000'123ull,
                            86'400'000'000'017ull, 1'000'000'000'000'000'007ull, 18'000'000'000'000'000'001ull}) {
            uint64_t want = static_cast<uint64_t>(static_cast<wide>(ns) * c.dot_hz / 1000000000u);
            ASSERT_EQ(sim::dots_at(c, ns), want) << ns;
            uint64_t at = sim::time_of_dot(c, want);
            EXPECT_EQ(sim::dots_at(c, at), want) << ns;
            if (at > 0) {
                EXPECT_LT(sim::dots_at(c, at - 1), want) << ns;
            }
            EXPECT_LE(at, ns);
        }
    }
}

// The timing is decoded again when a register it comes from changes, also
// one written behind the ports' back.
TEST_F(TestPc, CrtcTimingFollowsItsRegisters) {
    setmodex();
    EXPECT_EQ(sim::crtc_timing(bus().vga).v_total, 527u);
    bios_mode(0x13);
    EXPECT_EQ(sim::crtc_timing(bus().vga).v_total, 449u);
    bus().vga.crtc[CRTC_VERTICAL_TOTAL] = 0x20;
    EXPECT_EQ(sim::crtc_timing(bus().vga).v_total, 0x122u);
    bus().vga.misc = 0x67;
    EXPECT_EQ(sim::crtc_timing(bus().vga).dot_hz, 28322000u);
    bus().vga.seq[SEQ_CLOCKING_MODE] |= 0x08;
    EXPECT_EQ(sim::crtc_timing(bus().vga).dot_hz, 14161000u);
}

// The next change of Input Status 1 after a moment is the first dot at
// which it reads otherwise: the status the same at every dot before it.
TEST_F(TestPc, InputStatus1ChangeIsTheNextDotThatDiffers) {
    for (const Timing &t : timings) {
        SCOPED_TRACE(t.name);
        sim::power_on();
        t.set();
        const sim::Vga &v = bus().vga;
        const sim::Crtc &c = sim::crtc_timing(v);
        uint64_t frame_ns = c.frame_dots() * 1000000000ull / c.dot_hz;
        for (int k = 0; k < 40; k++) {
            // moments spread over a frame and a line, some far into a run
            uint64_t ns = (k % 2 ? 5'000'000'000'000ull : 0) + frame_ns * (k % 3) + frame_ns / 40 * k + 997ull * k;
            uint8_t now = sim::input_status_1(v, ns);
            uint64_t next = sim::input_status_1_change(v, ns);
            ASSERT_GT(next, ns);
            uint64_t first = sim::dots_at(c, ns), end = next == UINT64_MAX ? first + 2 * c.frame_dots() + 1
                                                                            : sim::dots_at(c, next);
            for (uint64_t d = first + 1; d < end; d++)
                ASSERT_EQ(sim::input_status_1(v, sim::time_of_dot(c, d)), now) << "at dot " << d << " of " << k;
            if (next != UINT64_MAX) {
                EXPECT_NE(sim::input_status_1(v, next), now) << k;
                EXPECT_EQ(sim::input_status_1(v, next - 1), now) << k;
            }
        }
    }
}

bool same_access(const sim::Access &a, const sim::Access &b) {
    return a.op == b.op && a.block == b.block && a.reg == b.reg && a.seg == b.seg && a.addr == b.addr &&
           a.value == b.value && a.ax == b.ax && a.duration == b.duration && a.time == b.time;
}

// What a loop made: every access, the time, the count, and what the loop
// itself returned.
struct Made {
    std::vector<sim::Access> events;
    uint64_t ns = 0, accesses = 0, reads = 0;
    std::string result;
};

Made run(const std::function<void()> &setup, const std::function<std::string()> &loop, bool skip) {
    sim::power_on();
    reset_program_state();
    setup();
    sim::Machine &m = sim::pc();
    m.skip_polling = skip;
    m.trace.clear();
    Made r;
    uint64_t before = m.accesses;
    r.result = loop();
    r.events = m.trace.events;
    r.ns = m.clock.ns;
    r.accesses = m.accesses - before;
    r.reads = m.trace.count(sim::Op::In8) + m.trace.count(sim::Op::Read8) + m.trace.count(sim::Op::Read16);
    return r;
}

uint64_t reads_made;  // the loops' own count of their calls
uint8_t in_counted(uint16_t port) {
    reads_made++;
    return inportb(port);
}
uint16_t peek_counted(uint16_t seg, uint16_t off) {
    reads_made++;
    return peek(seg, off);
}

struct Loop {
    const char *name;
    std::function<void()> setup;
    std::function<std::string()> loop;
    // the loop's own reads at most this share of those made read by read,
    // in percent: three of each run of one value (display enabled and
    // disabled alternate every line)
    uint64_t fewer;
};

// A key press (A) after 5 ms, whose byte the loop below waits for with
// interrupts off, the BIOS's INT 09h not taking it first.
void key_later() {
    sim::pc().at_time(sim::pc().clock.ns + 5'000'000, [] { sim::key_event(sim::pc(), 0x1E, true); });
    disable();
}

// An interrupt of a handler that reads Input Status 1 itself and writes
// memory, in the middle of the wait.
void interrupt_later() {
    setmodex();
    sim::pc().interrupt_at(sim::pc().clock.ns + 3'000'123, [] {
        inportb(INPUT_STATUS_1);
        pokeb(0x0050, 0x0000, 7);
    });
}

const Loop loops[] = {
    {"xwaitretrace, planar", [] { setmodex(); },
     [] {
         xwaitretrace();
         xwaitretrace();
         return std::string();
     },
     5},
    {"the retrace's bit, then its end, mode 0x13", [] { TestPc::bios_mode(0x13); },
     [] {
         std::string seen;
         for (int k = 0; k < 3; k++) {
             while (!(in_counted(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE)) {
             }
             while (in_counted(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE) {
             }
             seen += std::to_string(sim::pc().clock.ns) + " ";
         }
         return seen;
     },
     20},
    {"display enabled, 28 MHz", [] { setmodex(); outportb(MISC_OUTPUT, 0xE7); },
     [] {
         std::string seen;
         for (int k = 0; k < 100; k++) {
             while (in_counted(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED) {
             }
             while (!(in_counted(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED)) {
             }
         }
         return seen;
     },
     40},
    {"an interrupt in the wait", interrupt_later,
     [] {
         xwaitretrace();
         return std::to_string(peekb(0x0050, 0x0000));
     },
     5},
    {"the BIOS tick word", [] {},
     [] {
         std::string seen;
         uint16_t t = peek_counted(0x0040, 0x006C);
         for (int k = 0; k < 3; k++) {
             while (peek_counted(0x0040, 0x006C) == t) {
             }
             t = peek(0x0040, 0x006C);
             seen += std::to_string(t) + "@" + std::to_string(sim::pc().clock.ns) + " ";
         }
         return seen;
     },
     1},
    {"the keyboard controller's status", key_later,
     [] {
         while (!(in_counted(KBC_STATUS) & KBC_OUTPUT_FULL)) {
         }
         return std::to_string(inportb(KBC_DATA));
     },
     1},
};

// Each loop with its reads made at once and read by read: the same
// accesses at the same moments with the same values, the same time after
// it and the same result, in far fewer of the loop's own calls.
TEST_F(TestPc, PollingLoopsMadeAtOnceAsReadByRead) {
    for (const Loop &l : loops) {
        SCOPED_TRACE(l.name);
        reads_made = 0;
        Made slow = run(l.setup, l.loop, false);
        uint64_t slow_calls = reads_made;
        reads_made = 0;
        Made fast = run(l.setup, l.loop, true);
        uint64_t fast_calls = reads_made;
        ASSERT_EQ(fast.events.size(), slow.events.size());
        for (size_t i = 0; i < slow.events.size(); i++)
            ASSERT_TRUE(same_access(fast.events[i], slow.events[i]))
                << "access " << i << ": " << sim::format(fast.events[i]) << " at " << fast.events[i].time
                << " against " << sim::format(slow.events[i]) << " at " << slow.events[i].time;
        EXPECT_EQ(fast.ns, slow.ns);
        EXPECT_EQ(fast.accesses, slow.accesses);
        EXPECT_EQ(fast.reads, slow.reads);
        EXPECT_EQ(fast.result, slow.result);
        EXPECT_GT(slow.reads, 100u);
        if (slow_calls) {
            EXPECT_LE(fast_calls * 100, slow_calls * l.fewer) << fast_calls << " of " << slow_calls;
        }
    }
}

// Reads that are no loop's go read by read: two of one place, reads with
// a call or a wait between them, the machine's own reads.
TEST_F(TestPc, ReadsOfNoLoopGoOneByOne) {
    setmodex();
    struct Case {
        const char *name;
        std::function<void()> reads;
    } cases[] = {
        {"two in a row", [] { inportb(INPUT_STATUS_1), inportb(INPUT_STATUS_1); }},
        {"a wait between", [] {
             for (int k = 0; k < 5; k++) {
                 inportb(INPUT_STATUS_1);
                 delay(0);
                 sim::pc().wait(10);
             }
         }},
        {"a call between", [] {
             for (int k = 0; k < 5; k++) {
                 peek(0x0040, 0x006C);
                 sim::function_entry();
             }
         }},
        {"another place between", [] {
             for (int k = 0; k < 5; k++) {
                 peek(0x0040, 0x006C);
                 peek(0x0040, 0x006E);
             }
         }},
        {"the machine's own", [] {
             for (int k = 0; k < 5; k++)
                 sim::pc().read16(0x0040, 0x006C);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine &m = sim::pc();
        m.wait(1);  // not the reads of the case before
        uint64_t before = m.accesses;
        uint64_t reads_before = m.trace.count(sim::Op::In8) + m.trace.count(sim::Op::Read16);
        c.reads();
        uint64_t reads = m.trace.count(sim::Op::In8) + m.trace.count(sim::Op::Read16) - reads_before;
        EXPECT_EQ(m.accesses - before, reads);
        EXPECT_LE(reads, 10u) << "no reads made for the program";
    }
}

} // namespace
} // namespace test
