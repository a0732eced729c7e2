// The unsigned 128-bit integer that the devices' time arithmetic needs
// (clocks times nanoseconds overflow 64 bits after a few virtual hours).
#ifndef SIM_WIDE_H
#define SIM_WIDE_H

namespace sim {

__extension__ typedef unsigned __int128 wide;

} // namespace sim

#endif
