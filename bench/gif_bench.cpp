// gif-bench: the GIF writer's cost for one frame after a cursor move (an
// 8x8 cursor at a new place on a drawn 320x240 picture), as a ratio to a
// memcpy of the 76,800 bytes of one planar frame:
//   ratio gif-cursor-frame-vs-memcpy X
// Options of Google Benchmark (--benchmark_...) are accepted and ignored,
// so that bench/run.sh can pass the same ones to every program.
#include "hostio/gif.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A picture like the demo's: a filled page, a square, bars, in a palette
// of 256 colours.
sim::Frame picture() {
    sim::Frame f;
    f.width = 320, f.height = 240;
    f.index.assign(320 * 240, 130);
    for (int y = 100; y < 200; y++)
        std::fill_n(&f.index[y * 320 + 100], 100, 145);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 320; x++)
            f.index[y * 320 + x] = static_cast<uint8_t>(32 + x / 40);
    for (int i = 0; i < 256; i++)
        f.rgb[i][0] = static_cast<uint8_t>(i), f.rgb[i][1] = static_cast<uint8_t>(255 - i),
        f.rgb[i][2] = static_cast<uint8_t>(i * 7);
    return f;
}

// The picture with an 8x8 arrow-like cursor in colour 7 at (x, y).
sim::Frame with_cursor(const sim::Frame &base, int x, int y) {
    sim::Frame f = base;
    for (int r = 0; r < 8; r++)
        for (int c = 0; c <= 7 - r / 2; c++)
            f.index[(y + r) * 320 + x + c] = 7;
    return f;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--benchmark_", 12) != 0) {
            std::fprintf(stderr, "gif-bench: unknown option %s\n", argv[i]);
            return 2;
        }
    const sim::Frame base = picture();
    std::vector<sim::Frame> moves;
    for (int k = 0; k < 32; k++)
        moves.push_back(with_cursor(base, 20 + k * 9, 60 + k * 5));

    std::string path = "/tmp/modex-gif-bench-" + std::to_string(getpid()) + ".gif", error;
    hostio::GifWriter gif;
    if (!gif.open(path, error)) {
        std::fprintf(stderr, "gif-bench: %s\n", error.c_str());
        return 1;
    }
    uint64_t ns = 0;
    gif.add(base, ns, error);
    const int frames = 20000;
    Clock::time_point start = Clock::now();
    for (int k = 0; k < frames; k++) {
        ns += 50'000'000;  // a cursor move every 50 ms
        if (!gif.add(moves[static_cast<size_t>(k) % moves.size()], ns, error)) {
            std::fprintf(stderr, "gif-bench: %s\n", error.c_str());
            return 1;
        }
    }
    double per_frame = seconds(Clock::now() - start) / frames;
    gif.finish(ns + 50'000'000, error);
    std::remove(path.c_str());

    std::vector<uint8_t> from(76800, 1), to(76800);
    const int copies = 200000;
    start = Clock::now();
    for (int k = 0; k < copies; k++) {
        from[static_cast<size_t>(k) % from.size()] = static_cast<uint8_t>(k);
        std::memcpy(to.data(), from.data(), from.size());
        asm volatile("" : : "r"(to.data()) : "memory");
    }
    double per_copy = seconds(Clock::now() - start) / copies;
    std::printf("gif cursor frame %.2f us, memcpy of 76800 bytes %.2f us\n", per_frame * 1e6, per_copy * 1e6);
    std::printf("ratio gif-cursor-frame-vs-memcpy %.1f\n", per_frame / per_copy);
    return 0;
}
