// The 8254 programmable interval timer's channel 0, which the BIOS sets to
// its largest count (65,536) so that it raises IRQ 0 at 1,193,182 / 65,536
// Hz, about 18.2 times a second. A program may load another count: the
// control word at port 0x43 (channel 0, an access mode, a counting mode)
// stops the channel, and writing the count to port 0x40 (low byte, high
// byte or both, as the access mode says) starts it again from there.
// Modes 0 and 4 raise IRQ 0 once at the end of the count, the others at
// the end of every count. Port 0x40 reads the count as it runs down, or
// the value a latch command froze. Channel 2's control words go on to the
// speaker (speaker.h); channel 1 is not modelled.
#ifndef SIM_TIMER_H
#define SIM_TIMER_H

#include "io.h"
#include "pic.h"
#include "pit_counter.h"
#include "scheduler.h"

#include <stddef.h>
#include <stdint.h>

namespace sim {

struct Speaker;

constexpr uint64_t timer_input_hz = 1193182;  // the timer's input clock
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_CONTROL = 0x43;

struct Timer : PitCounter {
    uint32_t reload = 65536;   // the count, 1 to 65,536
    bool running = false;
    uint64_t epoch_ns = 0;     // when the count was loaded
    uint64_t pulses = 0;       // ends of count since then, each an IRQ 0
    EventId next_pulse = 0;    // the end of count posted to the scheduler, 0 for none
    Scheduler *scheduler = nullptr;
    Pic *pic = nullptr;
    Speaker *channel2 = nullptr;  // takes channel 2's control words

    // Loads count (0 for 65,536) at ns and starts counting.
    void start(uint32_t count, uint64_t ns);
    // The virtual time of the k-th end of count after the load.
    uint64_t pulse_ns(uint64_t k) const;
    // The counter's value at ns, 65,536 read as 0.
    uint16_t count(uint64_t ns) const;

    void out(uint16_t port, uint8_t value, uint64_t ns);
    uint8_t in(uint16_t port, uint64_t ns);

  private:
    void schedule();
    void stop_pulses();
};

// Channel 0 as at power-on: stopped, the largest count, mode 3, its
// pending end of count cancelled; its scheduler and controller stay.
void reset(Timer &timer);

// Puts channel 0 and the control port in the I/O table; the timer raises
// IRQ 0 of pic and posts its pulses to scheduler.
void attach(Timer &timer, IoTable &io, Scheduler &scheduler, Pic &pic);

// What the timer calls its ports.
RegisterName timer_register_name(const PortAccess &a);

} // namespace sim

#endif
