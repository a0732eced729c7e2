// Copies through the latches and sprites on the virtual PC: host time of
// each call, and what it does to the adapter, counted from the access
// trace and set beside the bounds the routines are built to keep:
//
//   xcopyrect, full page, aligned    19,200 reads and 19,200 writes (one a
//                                    byte column), one Map Mask write
//   xcopyrect, full page, unaligned  76,800 reads and writes (one a pixel),
//                                    8 port writes a run of 64 pixels
//   xputstored, a 16x16 sprite       a read and a write for each byte with
//                                    a pixel, no more than its bytes; the
//                                    Map Mask only where it changes
//   xputmasked, a 16x16 sprite       a write for each pixel that is not 0,
//                                    no reads, one Map Mask a plane block
//   xclipline, a line 16,000 pixels  two accesses a visible pixel (at most
//   long through the page            320 across the page) and nothing for the
//                                    rest, whose walk it skips: compare its
//                                    time with xline's of the same line
//
// A bound missed fails the run.
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "bench/bounds.h"
#include "platform/sim/machine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::check;
using bench::Kind;
using bench::num;

sim::Machine &machine() { return bench::planar_machine(); }

struct Profile {
    uint64_t video_reads = 0, video_writes = 0, port_writes = 0, map_mask = 0, accesses = 0;
};

template <typename F> Profile profile(F &&call) {
    sim::Trace &trace = machine().trace;
    trace.clear();
    trace.recording = true;
    call();
    Profile p;
    p.accesses = trace.total();
    for (const sim::Access &a : trace.events) {
        bool video = a.seg == VIDEO_SEG;
        if (a.op == sim::Op::Read8 && video)
            p.video_reads++;
        if (a.op == sim::Op::Write8 && video)
            p.video_writes++;
        if (a.op == sim::Op::Out8 || a.op == sim::Op::Out16) {
            p.port_writes++;
            p.map_mask += (a.op == sim::Op::Out8 && a.addr == SEQ_DATA && a.reg == SEQ_MAP_MASK) ||
                          (a.op == sim::Op::Out16 && a.addr == SEQ_INDEX && a.reg == SEQ_MAP_MASK);
        }
    }
    trace.recording = false;
    trace.clear();
    return p;
}

template <typename F> Profile run(benchmark::State &state, F &&call) {
    Profile p = profile(call);
    for (auto _ : state)
        call();
    machine().trace.clear();
    state.counters["accesses"] = static_cast<double>(p.accesses);
    return p;
}

void BM_xcopyrect_page_aligned(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { xcopyrect(0, 0, 0, 320, 240, 0, 0, 0x4B00); });
    const char *name = "xcopyrect/page_aligned";
    check(state, name, "video_reads", num(p.video_reads), 19200, Kind::Exactly);
    check(state, name, "video_writes", num(p.video_writes), 19200, Kind::Exactly);
    check(state, name, "map_mask", num(p.map_mask), 1, Kind::Exactly);
}
BENCHMARK(BM_xcopyrect_page_aligned)->Unit(benchmark::kMicrosecond);

void BM_xcopyrect_page_unaligned(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { xcopyrect(1, 0, 0, 319, 240, 0, 0, 0x4B00); });
    const char *name = "xcopyrect/page_unaligned";
    double runs = 240.0 * 5;  // 319 pixels a row: five runs
    check(state, name, "video_reads", num(p.video_reads), 319 * 240, Kind::Exactly);
    check(state, name, "video_writes", num(p.video_writes), 319 * 240, Kind::Exactly);
    check(state, name, "port_writes_per_run", num(p.port_writes) / runs, 8.0 + 1.0 / runs, Kind::AtMost);
}
BENCHMARK(BM_xcopyrect_page_unaligned)->Unit(benchmark::kMicrosecond);

// An aligned page of xcopyrect against a memcpy of the page's 76,800
// bytes, in one loop, each timed on its own (the memcpy over a batch):
// "ratio xcopyrect-page-vs-memcpy X" at the end. The accesses are counted
// as always; only the list of them is off.
double copy_ratio = 0;
void BM_xcopyrect_vs_memcpy(benchmark::State &state) {
    machine();
    machine().trace.recording = false;
    constexpr int batch = 16;
    std::vector<uint8_t> from(76800, 7), to(76800);
    using clock = std::chrono::steady_clock;
    clock::duration copy_time{}, memcpy_time{};
    for (auto _ : state) {
        auto t0 = clock::now();
        xcopyrect(0, 0, 0, 320, 240, 0, 0, 0x4B00);
        auto t1 = clock::now();
        for (int i = 0; i < batch; i++) {
            std::memcpy(to.data(), from.data(), to.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        auto t2 = clock::now();
        copy_time += t1 - t0;
        memcpy_time += t2 - t1;
    }
    machine().trace.clear();
    double copy_us = std::chrono::duration<double, std::micro>(copy_time).count();
    double memcpy_us = std::chrono::duration<double, std::micro>(memcpy_time).count() / batch;
    copy_ratio = memcpy_us > 0 ? copy_us / memcpy_us : 0;
    state.counters["ratio"] = copy_ratio;
}
BENCHMARK(BM_xcopyrect_vs_memcpy)->Unit(benchmark::kMicrosecond);

// A 16x16 ball, colour 0 outside its circle.
struct Ball {
    uint8_t pixels[4 * 4 * 16];
    Bitmap bm = {16, 16, pixels};
    int lit = 0;
    Ball() {
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++) {
                int dx = 2 * c - 15, dy = 2 * r - 15;
                uint8_t v = dx * dx + dy * dy < 225 ? static_cast<uint8_t>(40 + (c + r) % 8) : 0;
                pixels[(c & 3) * 4 * 16 + r * 4 + c / 4] = v;
                lit += v != 0;
            }
    }
};

void BM_xputstored(benchmark::State &state, int16_t x) {
    machine();
    static Ball ball;
    uint8_t masks[5 * 16];
    StoredBitmap stored;
    xstoremasked(&ball.bm, 0xF000, static_cast<uint16_t>(x & 3), masks, &stored);
    int bytes = 0, changes = 0, last = -1;
    for (int i = 0; i < stored.cols * 16; i++) {
        bytes += masks[i] != 0;
        if (masks[i] != 0 && masks[i] != last) {
            changes++;
            last = masks[i];
        }
    }
    Profile p = run(state, [&] { xputstored(x, 100, &stored, 0); });
    std::string name = "xputstored/x&3=" + std::to_string(x & 3);
    check(state, name, "video_reads", num(p.video_reads), bytes, Kind::Exactly);
    check(state, name, "video_writes", num(p.video_writes), bytes, Kind::Exactly);
    check(state, name, "bytes_of_the_sprite", bytes, stored.cols * 16, Kind::AtMost);
    check(state, name, "map_mask", num(p.map_mask), changes, Kind::Exactly);
    check(state, name, "port_writes", num(p.port_writes), changes + 3, Kind::Exactly);
}
BENCHMARK_CAPTURE(BM_xputstored, aligned, 100);
BENCHMARK_CAPTURE(BM_xputstored, shifted, 103);

void BM_xputmasked(benchmark::State &state, int16_t x) {
    machine();
    static Ball ball;
    Profile p = run(state, [&] { xputmasked(x, 100, &ball.bm, 0); });
    std::string name = "xputmasked/x&3=" + std::to_string(x & 3);
    check(state, name, "video_writes", num(p.video_writes), ball.lit, Kind::Exactly);
    check(state, name, "video_reads", num(p.video_reads), 0, Kind::Exactly);
    check(state, name, "map_mask", num(p.map_mask), 4, Kind::Exactly);
}
BENCHMARK_CAPTURE(BM_xputmasked, aligned, 100);
BENCHMARK_CAPTURE(BM_xputmasked, shifted, 103);

// The same line, 16,001 pixels from (-8000, -6000) to (8000, 6000), drawn
// whole (most of it off the page, wrapping through video memory) and
// clipped to the page.
void BM_xline_far(benchmark::State &state) {
    machine();
    run(state, [] { xline(-8000, -6120, 8000, 6120, 0, 7); });
}
BENCHMARK(BM_xline_far)->Unit(benchmark::kMicrosecond);

void BM_xclipline_far(benchmark::State &state) {
    machine();
    Profile p = run(state, [] { xclipline(-8000, -6120, 8000, 6120, 0, 7); });
    // one pixel a column where it crosses the page, 314 of them
    check(state, "xclipline/far", "video_writes", num(p.video_writes), 320, Kind::AtMost);
    check(state, "xclipline/far", "accesses_per_pixel", num(p.accesses) / num(p.video_writes), 2, Kind::Exactly);
}
BENCHMARK(BM_xclipline_far)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (copy_ratio > 0)
        std::printf("\nratio xcopyrect-page-vs-memcpy %.1f\n", copy_ratio);
    return bench::report_checks("bitmap-bench", "call") ? 0 : 1;
}
