/*
 * Turns virtual nanoseconds into timer ticks, rounded down, multiplying in 128 bits so that a long
 * run's time by the frequency doesn't overflow.
 */
#include "clock.h"

namespace sim {

namespace {
__extension__ typedef unsigned __int128 wide;
constexpr wide ns_per_tick_den = timer_hz_num;  // ticks = t * f / (65536 * 1e9)
constexpr wide ns_per_tick_num = static_cast<wide>(timer_divisor) * 1000000000u;

uint64_t ticks_at(uint64_t t) {
    return static_cast<uint64_t>(static_cast<wide>(t) * ns_per_tick_den / ns_per_tick_num);
}
} // namespace

uint32_t Clock::ticks() const {
    return static_cast<uint32_t>(tick_base + ticks_at(ns));
}

} // namespace sim
