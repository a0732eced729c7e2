// The YM3812 (OPL2) FM synthesis chip of the sound cards at ports 0x388
// (index write, status read) and 0x389 (data write): its register file,
// its two timers and its status byte. Every register written is kept, so
// that the voices can be rendered from them; the timers overflow on the
// machine's scheduler in virtual time and set their flags, which the
// status byte shows (YM3812 application manual, "Timer" and "Status";
// the AdLib programming guide, registers 02h-04h).
#ifndef SIM_OPL_H
#define SIM_OPL_H

#include "io.h"
#include "scheduler.h"
#include "state_text.h"

#include <stdint.h>
#include <functional>

namespace sim {

struct Machine;

struct Opl {
    uint8_t index = 0;       // the register the next data write reaches
    uint8_t regs[256] = {};  // every register as last written
    uint8_t flags = 0;       // FM_STATUS_T1, FM_STATUS_T2 as set
    // Each timer while it counts: the moment it loaded its preset and its
    // period (80 us or 320 us x (256 - preset)); the preset is taken when
    // its start bit goes from 0 to 1 and at every overflow after.
    bool running[2] = {false, false};
    uint64_t started_ns[2] = {0, 0};
    uint64_t period_ns[2] = {0, 0};
    EventId event[2] = {0, 0};  // its next overflow that sets a flag
    Scheduler *scheduler = nullptr;
    bool present = true;  // false on a PC without the card
    // Told when the chip posted or dropped an event (the machine looks
    // at what is due afresh).
    std::function<void()> changed;

    void out(uint16_t port, uint8_t value, uint64_t ns);
    uint8_t in(uint16_t port, uint64_t ns) const;
    uint8_t status() const;
    // The first overflow after ns of timer i that would set its flag
    // (UINT64_MAX for none: stopped, masked or its flag already set).
    uint64_t next_flag(int i, uint64_t ns) const;
};

// The chip as at power-on: every register 0, the timers stopped.
void reset(Opl &opl);

// What answers ports 0x388-0x389 (the board table lists them).
PortHandler port_handler(Opl &opl);
void connect(Opl &opl, Scheduler &scheduler);

// A PC without the card: nothing answers ports 0x388-0x389 (they read
// 0xFF as an empty port does).
void remove_fm(Machine &machine);

// The chip's section of the state file.
void describe(const Opl &opl, uint64_t ns, StateText &t);

// What the trace calls the ports.
RegisterName opl_register_name(const PortAccess &a);

} // namespace sim

#endif
