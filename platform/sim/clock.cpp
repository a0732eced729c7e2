#include "clock.h"

namespace sim {

namespace {
__extension__ typedef unsigned __int128 wide;
constexpr wide ns_per_tick_den = timer_hz_num;                            // ticks = t * f / (65536 * 1e9)
constexpr wide ns_per_tick_num = static_cast<wide>(timer_divisor) * 1000000000u;

uint64_t ticks_at(uint64_t t) {
    return static_cast<uint64_t>(static_cast<wide>(t) * ns_per_tick_den / ns_per_tick_num);
}
} // namespace

uint32_t Clock::ticks() const {
    return static_cast<uint32_t>(tick_base + ticks_at(ns));
}

uint64_t Clock::until_next_tick() const {
    wide next = static_cast<wide>(ticks_at(ns)) + 1;
    // smallest t with t * f >= next * 65536e9
    uint64_t t = static_cast<uint64_t>((next * ns_per_tick_num + ns_per_tick_den - 1) / ns_per_tick_den);
    return t - ns;
}

} // namespace sim
