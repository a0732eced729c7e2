#include "timer_bios.h"

#include "machine.h"

namespace sim {

void timer_tick(Machine &m) {
    uint32_t t = m.memory.dword(bda_tick_count) + 1;
    if (t >= ticks_per_day) {
        t = 0;
        m.memory[bda_midnight_flag] = 1;
    }
    m.memory.set_dword(bda_tick_count, t);
    REGS regs = {};
    m.call_vector(0x1C, regs);
    m.pic.out(PIC_COMMAND, PIC_EOI);
}

void install_timer_bios(Machine &m) {
    m.memory.set_dword(bda_tick_count, 0);
    m.memory[bda_midnight_flag] = 0;
    m.install_service(0x08, [&m](REGS &) { timer_tick(m); });
    m.pic.imr = 0xFE;  // IRQ 0; the keyboard BIOS unmasks IRQ 1
    // channel 0 at its largest count for the tick, channel 1 at 18 clocks
    // (15.1 us) for the memory refresh, as a PC's BIOS programs them
    m.pit.program(0, PIT_ACCESS_LOW_HIGH | PIT_MODE3, 0, m.clock.ns);
    m.pit.program(1, PIT_ACCESS_LOW | PIT_MODE2, 18, m.clock.ns);
}

} // namespace sim
