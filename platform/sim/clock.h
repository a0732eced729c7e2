// The time base of the virtual PC.
//
// Headless, time is virtual: each access the program makes costs a fixed
// quantum, and a wait moves time ahead at once. In a window the runner
// keeps virtual time in step with real time.
#ifndef SIM_CLOCK_H
#define SIM_CLOCK_H

#include <stdint.h>

namespace sim {

struct Clock {
    uint64_t ns = 0;              // virtual time since power-on
    uint64_t access_ns = 1000;    // what one access costs
};

} // namespace sim

#endif
