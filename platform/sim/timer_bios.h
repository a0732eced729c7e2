// The system BIOS's timer tick on the virtual PC. At power-on it loads
// channel 0 of the 8254 with 65,536 (and channel 1 for the memory
// refresh) and unmasks IRQ 0; its INT 0x08 service counts the ticks in
// the BIOS data area (double word 0040:006C, back to 0 at midnight,
// 0x1800B0 ticks, with the day's roll-over flagged at 0040:0070), calls
// INT 0x1C for the program's own tick hook (an IRET unless a program
// points it elsewhere) and ends the interrupt at the controller.
#ifndef SIM_TIMER_BIOS_H
#define SIM_TIMER_BIOS_H

#include <stdint.h>

namespace sim {

struct Machine;

constexpr uint32_t bda_tick_count = 0x46C;    // 0040:006C, double word
constexpr uint32_t bda_midnight_flag = 0x470;  // 0040:0070
constexpr uint32_t ticks_per_day = 0x1800B0;

void install_timer_bios(Machine &machine);

// INT 0x08's work, as the service does it at each IRQ 0.
void timer_tick(Machine &machine);

} // namespace sim

#endif
