// The virtual PC's scanout of one planar-mode frame (320x240, every pixel
// set) against a memcpy of its 76,800 bytes, both timed on this machine:
// prints "ratio scanout-vs-memcpy X", the frame's time in memcpys.
//
// Each is timed as the best of several batches, so that a loaded machine
// slows the figure down less than it would the mean.
#include "graphics/modex.h"
#include "platform/sim/machine.h"
#include "platform/sim/scanout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

template <typename F> double best_ns(int per_batch, F &&f) {
    double best = 1e30;
    for (int batch = 0; batch < 15; batch++) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < per_batch; i++)
            f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / per_batch);
    }
    return best;
}

} // namespace

int main() {
    sim::power_on();
    setmodex();
    for (int16_t y = 0; y < 240; y++)
        for (int16_t x = 0; x < 320; x += 4)
            xbar(x, y, static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 1), 0,
                 static_cast<uint16_t>(x * 7 + y * 3));
    const sim::Vga &vga = sim::pc().vga;
    uint64_t sink = 0;
    double frame = best_ns(50, [&] {
        sim::Frame f = sim::scanout(vga);
        sink += f.index[static_cast<size_t>(sink % f.index.size())];
    });
    std::vector<uint8_t> a(76800, 1), b(76800);
    double copy = best_ns(2000, [&] {
        std::memcpy(b.data(), a.data(), a.size());
        asm volatile("" : : "r"(b.data()) : "memory");
        a[sink++ % a.size()]++;
    });
    std::printf("scanout %.1f us, memcpy of 76,800 bytes %.2f us\n", frame / 1000, copy / 1000);
    std::printf("ratio scanout-vs-memcpy %.1f\n", frame / copy);
    return sink == 0xFFFFFFFFFFFFFFFFull;
}
