// The mouse driver's button bits, as INT 0x33 reports them: for the driver
// and for what drives it (the runner's scripts and window).
#ifndef SIM_MOUSE_BUTTONS_H
#define SIM_MOUSE_BUTTONS_H

#include <stdint.h>

namespace sim {

constexpr uint16_t MOUSE_LEFT = 0x01, MOUSE_RIGHT = 0x02, MOUSE_MIDDLE = 0x04;

} // namespace sim

#endif
