// The keyboard and the 8042 keyboard controller of the PC, as programs see
// them: the keyboard sends scan code set 1 (a make code when a key goes
// down, the same code with bit 7 set when it comes up, 0xE0 before each
// code of the grey keys that the 101-key keyboard added), one byte at a
// time into the controller's output buffer, which raises IRQ 1. Port 0x60
// reads the byte and empties the buffer (the byte stays readable there),
// and the keyboard's next byte, if it has one, follows byte_ns later, the
// time its serial line takes for a byte; port 0x64 reads the status (bit 0: output
// buffer full; bit 2, system flag, and bit 4, keyboard not inhibited,
// always set). Commands written to either port are taken and ignored.
#ifndef SIM_KEYBOARD_H
#define SIM_KEYBOARD_H

#include "io.h"
#include "key_codes.h"
#include "platform/ports.h"
#include "pic.h"
#include "scheduler.h"
#include "state_text.h"

#include <stddef.h>
#include <stdint.h>
#include <deque>
#include <functional>

namespace sim {

constexpr uint64_t keyboard_byte_ns = 1000000;  // 11 bits at about 11 kHz


struct Keyboard {
    uint8_t output = 0;            // the output buffer
    bool full = false;             // ... holds a byte not yet read
    std::deque<uint8_t> pending;   // the keyboard's bytes not yet sent
    bool sending = false;          // the next byte is on its way
    Pic *pic = nullptr;
    int irq = 0;                   // its line at pic
    Scheduler *scheduler = nullptr;
    std::function<void()> changed;  // told when a byte is scheduled
    uint64_t bytes_sent = 0;       // bytes put into the output buffer so far

    // The key went down (up) at when: its bytes queued, the first sent
    // at once when the buffer is empty.
    void key(uint16_t code, bool down, Stamp when);

    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port, uint64_t ns);

  private:
    void send(Stamp when);
    void send_later(uint64_t ns);
};

// What answers the controller's ports (the board table lists them, and
// connects its line and its scheduler).
PortHandler port_handler(Keyboard &keyboard);

// The controller's section of the state file: its output buffer, the
// keyboard's bytes not yet sent.
void describe(const Keyboard &keyboard, StateText &t);

// What the trace calls the ports.
RegisterName keyboard_register_name(const PortAccess &a);

} // namespace sim

#endif
