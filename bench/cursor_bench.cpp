// The mouse library's event handler on the virtual PC: host time of one
// MCursorDisplay call that moves the shown cursor, and what the call does
// to the adapter, counted from the access trace and set beside the bounds
// the cursor is built to keep:
//
//   restore   copies SAVEAREA -> screen   at most 24 (3 bytes by 8 rows)
//   save      copies screen -> SAVEAREA   at most 24
//   colour    writes CURSCOLOR -> screen  at most 24 (one per block byte)
//   port      writes (8 and 16 bit)       at most 28 (Bit Mask twice, Map
//                                         Mask index, then a group a byte,
//                                         all planes at the end)
//
// A copy is a read of video memory followed by a write that stores the
// latches it loaded; a write that follows no read is counted apart and
// must not occur. A bound missed fails the run.
#include "bench/bounds.h"
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/sim/machine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint16_t VIDEO = 0xA000;

// The planar mode, the mouse set up, the cursor shown: once.
sim::Machine &machine() {
    static bool ready = false;
    if (!ready) {
        sim::power_on();
        setmodex();
        if (minitialize(50, 150, 7) == 0) {
            std::fprintf(stderr, "cursor-bench: minitialize found no mouse driver on the virtual PC\n");
            std::exit(1);
        }
        mshowcursor();
        ready = true;
    }
    return sim::pc();
}

struct Profile {
    uint64_t restores = 0, saves = 0, colours = 0, port_writes = 0, other_writes = 0, accesses = 0;
};

bool in_savearea(uint16_t off) { return off >= SAVEAREA && off < SAVEAREA + 24; }

Profile classify(const std::vector<sim::Access> &events) {
    Profile p;
    p.accesses = events.size();
    for (size_t i = 0; i < events.size(); i++) {
        const sim::Access &a = events[i];
        if (a.op == sim::Op::Out8 || a.op == sim::Op::Out16) {
            p.port_writes++;
            continue;
        }
        if (a.seg != VIDEO || (a.op != sim::Op::Write8 && a.op != sim::Op::Write16))
            continue;
        const sim::Access *from = i > 0 ? &events[i - 1] : nullptr;
        if (!from || from->op != sim::Op::Read8 || from->seg != VIDEO || a.op != sim::Op::Write8)
            p.other_writes++;
        else if (from->addr == CURSCOLOR && !in_savearea(a.addr))
            p.colours++;
        else if (in_savearea(from->addr) && !in_savearea(a.addr))
            p.restores++;
        else if (!in_savearea(from->addr) && in_savearea(a.addr))
            p.saves++;
        else
            p.other_writes++;
    }
    return p;
}

void check(benchmark::State &state, const std::string &name, const char *measure, uint64_t value, double bound) {
    bench::check(state, name, measure, bench::num(value), bound);
}

// From (x1, y1), where the cursor is put first, to (x2, y2): one traced
// call, then the cursor timed going back and forth.
void BM_move(benchmark::State &state, const char *name, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    sim::Machine &m = machine();
    m.trace.recording = false;
    MCursorDisplay(1, x1, y1);
    m.trace.clear();
    m.trace.recording = true;
    MCursorDisplay(1, x2, y2);
    m.trace.recording = false;
    Profile p = classify(m.trace.events);
    m.trace.clear();

    bool there = false;
    for (auto _ : state) {
        MCursorDisplay(1, there ? x1 : x2, there ? y1 : y2);
        there = !there;
    }
    m.trace.clear();

    std::string full = std::string("BM_move/") + name;
    check(state, full, "restore_copies", p.restores, 24);
    check(state, full, "save_copies", p.saves, 24);
    check(state, full, "colour_writes", p.colours, 24);
    check(state, full, "port_writes", p.port_writes, 28);
    check(state, full, "other_video_writes", p.other_writes, 0);
    state.counters["accesses"] = static_cast<double>(p.accesses);
}
// a whole 3-byte block in the middle, its bytes shifted by 3
BENCHMARK_CAPTURE(BM_move, middle, "middle", 100, 100, 103, 101);
// byte 78: the block's third byte is the next row's first, not painted
BENCHMARK_CAPTURE(BM_move, right_edge, "right_edge", 300, 120, 313, 120);
// one row left at the bottom, the block past the page
BENCHMARK_CAPTURE(BM_move, bottom_right, "bottom_right", 200, 200, 319, 239);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    return bench::report_checks("cursor-bench", "handler call") ? 0 : 1;
}
