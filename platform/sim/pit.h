// The 8254 programmable interval timer (Intel 82C54 datasheet): three
// counters on one input clock of 1,193,182 Hz, each loaded through its own
// port (0x40-0x42) and programmed by control words at port 0x43. On the PC
// channel 0 raises IRQ 0 on every rising edge of its output (the BIOS
// loads it with 65,536 for 18.2 ticks a second), channel 1 times the
// memory refresh and channel 2 drives the speaker, its gate being port
// 0x61 bit 0 (speaker.h); the gates of channels 0 and 1 are tied high.
//
// A control word (datasheet, "Control Word Format") selects a counter and
// sets how its count is read and written (low byte, high byte, low then
// high), its counting mode 0-5 and binary or BCD counting; with RW = 00
// it is the counter latch command, with SC = 11 the read-back command
// ("Read-Back Command"), which latches the count and/or the status byte
// of any of the three. The modes ("Mode Definitions"):
//   0  interrupt on terminal count: OUT low from the count's load, high
//      once it has run out; the gate low suspends counting
//   1  hardware retriggerable one-shot: the gate's rising edge loads the
//      count, OUT low until it has run out
//   2  rate generator: OUT low for one clock at the end of every count;
//      the gate low stops counting and holds OUT high, its rise reloads
//   3  square wave: the counter decrements by two, OUT high for the first
//      half of every count (the larger half of an odd one), low for the
//      rest; the gate as in mode 2
//   4  software triggered strobe: OUT low for one clock once the count has
//      run out; the gate low suspends counting
//   5  hardware triggered strobe: as mode 4, started by the gate's rise
// In modes 0, 1, 4 and 5 the counter wraps through FFFFh (9999 in BCD)
// after the terminal count and goes on counting; 2 and 3 reload.
//
// The model takes a count written as loaded at the moment of the write
// (the datasheet's one clock of loading is within the phase of the input
// clock, which a program cannot know), and a count written in modes 2 and
// 3 takes effect at once.
#ifndef SIM_PIT_H
#define SIM_PIT_H

#include "io.h"
#include "pic.h"
#include "scheduler.h"
#include "state_text.h"

#include <stdint.h>
#include <functional>

namespace sim {

// The first ns at which clocks input clocks have passed since epoch.
uint64_t pit_clock_ns(uint64_t epoch, uint64_t clocks);
// The input clocks passed since epoch by ns (0 before it).
uint64_t pit_clocks_at(uint64_t epoch, uint64_t ns);

// A counter's output from a moment on, until its programming or its gate
// next changes: a constant level, a periodic wave, or up to two edges.
struct PitWave {
    uint64_t ns;           // from when
    enum Kind : uint8_t { Constant, Periodic, Edges } kind;
    bool level;            // Constant; Edges: before the first edge
    uint64_t epoch;        // Periodic, Edges: clock 0
    uint32_t period;       // Periodic: clocks of one count
    uint32_t high;         // Periodic: clocks high at its start
    uint32_t edge[2];      // Edges: clocks of the level's changes (0: none)
};

// The wave's level at ns, and its next change after ns (strictly), or
// UINT64_MAX.
bool level_at(const PitWave &w, uint64_t ns);
uint64_t next_change(const PitWave &w, uint64_t ns);

struct PitChannel {
    // as the last control word set them
    uint8_t control = 0x36;     // its low six bits, as the status byte gives them
    uint8_t mode = 3;           // counting mode 0-5 (6 and 7 are 2 and 3)
    uint8_t access = 3;         // 1 low byte, 2 high byte, 3 low then high
    bool bcd = false;
    // the byte interface
    bool write_high = false;    // access 3: the next byte written is the high one
    uint8_t low_written = 0;
    bool read_high = false;     // access 3: the next byte read is the high one
    bool latched = false;       // a count latched and not yet read
    uint16_t latch = 0;
    bool status_latched = false;  // a status latched by read-back and not yet read
    uint8_t status = 0;
    // counting
    bool gate = true;
    uint32_t written = 65536;   // the count register: the last count written, 1 to 65,536 (10,000 in BCD)
    uint32_t reload = 65536;    // the count in force
    bool loaded = false;        // a count written since the control word
    bool triggered = false;     // modes 1 and 5: the gate has risen since the control word
    bool stopped = false;       // mode 0: a new count's first byte written, its second not yet
    uint64_t load_ns = 0;       // when the last count was written
    uint64_t trigger_ns = 0;    // modes 1 and 5: when the gate last rose
    uint64_t epoch_ns = 0;      // when counting (re)started: the load, the gate's edge
    uint64_t counted = 0;       // clocks counted before epoch_ns (the gate's low stretches)

    // Clocks counted by ns since the count was loaded or triggered.
    uint64_t elapsed(uint64_t ns) const;
    // The counter as a read gives it at ns (BCD digits in BCD counting).
    uint16_t value(uint64_t ns) const;
    // The output at ns.
    bool out(uint64_t ns) const;
    // The output from ns on.
    PitWave wave(uint64_t ns) const;
    // The status byte at ns: OUT, NULL COUNT and the control word's bits.
    uint8_t status_byte(uint64_t ns) const;
    // The clocks after epoch_ns of the k-th rising edge of the output
    // (k from 1), or UINT64_MAX when there is none.
    uint64_t rise(uint64_t k) const;

    void control_word(uint8_t value, uint64_t ns);
    void latch_count(uint64_t ns);
    void latch_status(uint64_t ns);
    // A byte written to the counter's port: true once the access mode's
    // bytes have made a count, which is then loaded.
    bool write(uint8_t value, uint64_t ns);
    uint8_t read(uint64_t ns);
    // The gate's level from ns on; true when it changed.
    bool set_gate(bool level, uint64_t ns);
};

struct Pit {
    PitChannel channel[3];
    Scheduler *scheduler = nullptr;
    Pic *pic = nullptr;
    int irq = 0;  // channel 0's line at pic
    // Told of every change of a channel's programming or gate, which may
    // change its output from ns on (the speaker follows channel 2's).
    std::function<void(int channel, uint64_t ns)> changed;

    // Channel 0's rising edges since its count was loaded, each an IRQ 0,
    // and the next of them posted to the scheduler (0 for none).
    uint64_t pulses = 0;
    EventId next_pulse = 0;

    // What a program's control word and count do, as the BIOS programs a
    // channel: untraced.
    void program(int channel, uint8_t control, uint16_t count, uint64_t ns);
    // A channel's gate (channel 2's is port 0x61 bit 0).
    void set_gate(int channel, bool level, uint64_t ns);

    void out(uint16_t port, uint8_t value, uint64_t ns);
    uint8_t in(uint16_t port, uint64_t ns);

  private:
    void channel_changed(int c, uint64_t ns);
    void schedule();
};

// The 8254 as at power-on: every channel unprogrammed (mode 3, low then
// high byte, no count), channel 0's pending edge cancelled; its scheduler,
// controller and listener stay.
void reset(Pit &pit);

// What answers the three channels' ports and the control port (the board
// table lists them); channel 0 raises irq of pic and posts its edges to
// scheduler, which the board connects.
PortHandler port_handler(Pit &pit);

// The 8254's section of the state file at ns: each channel's control
// word, count, counter, output, gate and latches.
void describe(const Pit &pit, uint64_t ns, StateText &t);

// What the 8254 calls its ports.
RegisterName pit_register_name(const PortAccess &a);

} // namespace sim

#endif
