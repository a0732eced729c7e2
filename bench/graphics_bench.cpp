// The graphics library on the virtual PC: host time of each routine, and
// the accesses one call makes, counted from the access trace and set
// beside the bounds the routines are built to keep.
//
// Every benchmark first makes one traced call to count its accesses, then
// times the routine with the trace's event list switched off. The counters
// are per call; "accesses/s" is the virtual PC's access rate while timing.
#include "bench/bounds.h"
#include "graphics/modex.h"
#include "platform/sim/machine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The demo's title line after its capital T: 37 characters.
constexpr const char *title = "his is a test of the tavel and pointa";

using bench::check;
using bench::Kind;
using bench::num;

sim::Machine &machine() { return bench::planar_machine(); }

// What one call did, from the trace.
struct Profile {
    uint64_t accesses = 0;
    uint64_t port_writes = 0;    // out8 and out16
    uint64_t port_reads = 0;
    uint64_t memory_reads = 0;   // any segment
    uint64_t video_writes = 0;   // byte and word writes to the video window
    uint64_t video_word_writes = 0;
    uint64_t video_reads = 0;
    uint64_t map_mask_writes = 0;
};

bool is_map_mask_write(const sim::Access &a) {
    return (a.op == sim::Op::Out8 && a.addr == SEQ_DATA && a.reg == SEQ_MAP_MASK) ||
           (a.op == sim::Op::Out16 && a.addr == SEQ_INDEX && a.reg == SEQ_MAP_MASK);
}

template <typename F> Profile profile(F &&call) {
    sim::Trace &trace = machine().trace;
    trace.clear();
    trace.recording = true;
    call();
    Profile p;
    p.accesses = trace.total();
    p.port_writes = trace.count(sim::Op::Out8) + trace.count(sim::Op::Out16);
    p.port_reads = trace.count(sim::Op::In8);
    p.memory_reads = trace.count(sim::Op::Read8) + trace.count(sim::Op::Read16);
    for (const sim::Access &a : trace.events) {
        bool video = a.seg == VIDEO_SEG;
        switch (a.op) {
        case sim::Op::Write8: p.video_writes += video; break;
        case sim::Op::Write16:
            p.video_writes += video;
            p.video_word_writes += video;
            break;
        case sim::Op::Read8:
        case sim::Op::Read16: p.video_reads += video; break;
        default: p.map_mask_writes += is_map_mask_write(a); break;
        }
    }
    trace.recording = false;
    trace.clear();
    return p;
}


// Profiles one call, times the routine and reports the counts.
template <typename F> Profile run(benchmark::State &state, F &&call) {
    Profile p = profile(call);
    for (auto _ : state)
        call();
    machine().trace.clear();
    state.counters["accesses"] = num(p.accesses);
    state.counters["accesses/s"] =
        benchmark::Counter(num(p.accesses), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["port_writes"] = num(p.port_writes);
    state.counters["video_writes"] = num(p.video_writes);
    state.counters["video_reads"] = num(p.video_reads);
    state.counters["map_mask"] = num(p.map_mask_writes);
    return p;
}

void BM_setmodex(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { setmodex(); });
    // the clear: each offset once, all four planes, as 16-bit writes
    check(state, "BM_setmodex", "video_word_writes", num(p.video_word_writes), 32768, Kind::Exactly);
}
BENCHMARK(BM_setmodex)->Unit(benchmark::kMicrosecond);

void BM_chgcolor(benchmark::State &state) {
    machine();
    run(state, [] { chgcolor(145, 63, 63, 63); });
}
BENCHMARK(BM_chgcolor);

void BM_xputpix(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { xputpix(190, 90, 0, 10); });
    check(state, "BM_xputpix", "video_writes", num(p.video_writes), 1, Kind::Exactly);
}
BENCHMARK(BM_xputpix);

void BM_xgetpix(benchmark::State &state) {
    machine();
    uint16_t sink = 0;
    Profile p = run(state, [&] { sink = static_cast<uint16_t>(sink + xgetpix(190, 90, 0)); });
    benchmark::DoNotOptimize(sink);
    check(state, "BM_xgetpix", "video_reads", num(p.video_reads), 1, Kind::Exactly);
}
BENCHMARK(BM_xgetpix);

// xbar: at most three Map Mask writes per row, one write per byte column.
void BM_xbar(benchmark::State &state, const char *name, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    machine();
    Profile p = run(state, [=] { xbar(x1, y1, x2, y2, 0, 130); });
    double rows = y2 - y1;
    double columns = rows * (((x2 - 1) >> 2) - (x1 >> 2) + 1);
    check(state, name, "map_mask_per_row", num(p.map_mask_writes) / rows, 3, Kind::AtMost);
    check(state, name, "video_writes_per_column", num(p.video_writes) / columns, 1, Kind::Exactly);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (x2 - x1) * (y2 - y1));
}
BENCHMARK_CAPTURE(BM_xbar, full_page, "BM_xbar/full_page", 0, 0, 320, 240)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_xbar, square_100, "BM_xbar/square_100", 100, 100, 200, 200)
    ->Unit(benchmark::kMicrosecond);

// xline: one xputpix per pixel and nothing else in the video window.
void BM_xline(benchmark::State &state, const char *name, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    machine();
    Profile p = run(state, [=] { xline(x1, y1, x2, y2, 0, 4); });
    int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    double pixels = (dx > dy ? dx : dy) + 1;
    check(state, name, "video_writes_per_pixel", num(p.video_writes) / pixels, 1, Kind::Exactly);
    check(state, name, "map_mask_per_pixel", num(p.map_mask_writes) / pixels, 1, Kind::Exactly);
}
BENCHMARK_CAPTURE(BM_xline, demo_diagonal, "BM_xline/demo_diagonal", 40, 40, 150, 150)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_xline, shallow, "BM_xline/shallow", 10, 100, 309, 130)
    ->Unit(benchmark::kMicrosecond);

// A glyph: sixteen video writes and no video reads.
void BM_chargen(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { chargen(10, 20, 'T', 0, 4); });
    check(state, "BM_chargen", "video_writes", num(p.video_writes), 16, Kind::Exactly);
    check(state, "BM_chargen", "video_reads", num(p.video_reads), 0, Kind::Exactly);
}
BENCHMARK(BM_chargen);

void BM_textxy_37(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { textxy(18, 20, title, 50, 0, 0); });
    double glyphs = static_cast<double>(std::strlen(title));
    check(state, "BM_textxy_37", "video_writes_per_glyph", num(p.video_writes) / glyphs, 16, Kind::Exactly);
}
BENCHMARK(BM_textxy_37)->Unit(benchmark::kMicrosecond);

// The host's own speed at the job of a full-page xbar: one plain memset
// of the page's 76,800 bytes.
constexpr size_t page_bytes = 320 * 240;

void BM_memset_page(benchmark::State &state) {
    std::vector<uint8_t> page(page_bytes);
    for (auto _ : state) {
        std::memset(page.data(), 130, page.size());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page_bytes));
}
BENCHMARK(BM_memset_page)->Unit(benchmark::kMicrosecond);

// A routine on the virtual PC against memset of the bytes it stores, in
// one loop, each timed on its own, so that their ratio is one counter of
// one run (printed at the end as "ratio NAME X"). The memset is timed over
// a batch, so that the clock's own cost and the first, cold pass hardly
// count. The accesses are counted as always; only the list of them is off.
std::vector<std::pair<std::string, double>> ratios;

template <typename F> void versus_memset(benchmark::State &state, const char *name, size_t bytes, F &&routine) {
    constexpr int memset_batch = 16;
    machine().trace.recording = false;
    std::vector<uint8_t> page(bytes);
    using clock = std::chrono::steady_clock;
    clock::duration routine_time{}, memset_time{};
    for (auto _ : state) {
        auto t0 = clock::now();
        routine();
        auto t1 = clock::now();
        for (int i = 0; i < memset_batch; i++) {
            std::memset(page.data(), 130, page.size());
            benchmark::DoNotOptimize(page.data());
            benchmark::ClobberMemory();
        }
        auto t2 = clock::now();
        routine_time += t1 - t0;
        memset_time += t2 - t1;
    }
    machine().trace.clear();
    double routine_us = std::chrono::duration<double, std::micro>(routine_time).count();
    double memset_us = std::chrono::duration<double, std::micro>(memset_time).count() / memset_batch;
    double ratio = memset_us > 0 ? routine_us / memset_us : 0;
    state.counters["routine_us"] = benchmark::Counter(routine_us, benchmark::Counter::kAvgIterations);
    state.counters["memset_us"] = benchmark::Counter(memset_us, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ratio;
    for (auto &r : ratios)
        if (r.first == name) {
            r.second = ratio;
            return;
        }
    ratios.emplace_back(name, ratio);
}

// A full page of xbar (76,800 pixels) against memset of 76,800 bytes.
void BM_xbar_vs_memset(benchmark::State &state) {
    versus_memset(state, "xbar-page-vs-memset", page_bytes, [] { xbar(0, 0, 320, 240, 0, 130); });
}
BENCHMARK(BM_xbar_vs_memset)->Unit(benchmark::kMicrosecond);

// One block store of a page's bytes in the planar mode, all four planes
// enabled (19,200 bytes, rep stosb), against memset of 19,200 bytes.
void BM_fillb_vs_memset(benchmark::State &state) {
    outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, ALL_PLANES));
    versus_memset(state, "fillb-page-vs-memset", page_bytes / 4, [] { fillb(VIDEO_SEG, 0, 130, page_bytes / 4); });
}
BENCHMARK(BM_fillb_vs_memset)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The virtual PC's cost against the host's own limit.
    if (!ratios.empty())
        std::printf("\n");
    for (const auto &r : ratios)
        std::printf("ratio %s %.1f\n", r.first.c_str(), r.second);

    // Accesses per call against their bounds; a bound missed fails the run.
    return bench::report_checks("graphics-bench", "benchmark") ? 0 : 1;
}
