// The time base of the virtual PC and the BIOS tick count derived from it.
//
// Time is virtual: each access the program makes costs a fixed quantum,
// and a wait moves time ahead at once. The tick count is that of the
// 8253 timer's channel 0 at its BIOS rate, 1193182 / 65536 Hz (18.2 Hz).
#ifndef SIM_CLOCK_H
#define SIM_CLOCK_H

#include <stdint.h>

namespace sim {

struct Clock {
    uint64_t ns = 0;              // virtual time since power-on
    uint64_t access_ns = 1000;    // what one access costs
    uint32_t tick_base = 0;       // tick count at time 0

    void advance(uint64_t by) { ns += by; }
    uint32_t ticks() const;
};

constexpr uint64_t timer_hz_num = 1193182;  // timer input clock, Hz
constexpr uint64_t timer_divisor = 65536;    // BIOS setting of channel 0

} // namespace sim

#endif
