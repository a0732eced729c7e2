// How the virtual PC's keyboard names a key: its make code of scan code
// set 1, with KEY_EXTENDED for the grey keys, which the keyboard sends
// after 0xE0. A header of its own, so that the script parser and the
// window need nothing else of the virtual PC.
#ifndef SIM_KEY_CODES_H
#define SIM_KEY_CODES_H

#include <stdint.h>

namespace sim {

constexpr uint16_t KEY_EXTENDED = 0xE000;

} // namespace sim

#endif
