// The virtual PC: the memory bus and the devices on it. This is the one
// piece that knows every device; the platform functions of platform/pc.h
// drive the machine through it.
#ifndef SIM_BUS_H
#define SIM_BUS_H

#include "../pc.h"
#include "clock.h"
#include "font.h"
#include "trace.h"
#include "vga.h"

#include <stdint.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// Where the video BIOS keeps its 8x8 character table (vector 0x43).
constexpr uint16_t font_seg = 0xC000;
constexpr uint16_t font_off = 0x3000;

// An interrupt waiting to be delivered: after a given number of further
// accesses, or at a given virtual time, whichever is set.
struct PendingInterrupt {
    uint64_t at_access;  // deliver before access number at_access (0: unused)
    uint64_t at_ns;      // deliver once time reaches at_ns (0: unused)
    std::function<void()> service;
};

struct Bus {
    std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 20);  // conventional RAM and ROM
    Vga vga;
    Clock clock;
    Trace trace;
    bool interrupts_enabled = true;            // the CPU's interrupt flag
    uint64_t accesses = 0;                     // accesses made so far
    std::vector<PendingInterrupt> pending;
    std::function<void(REGS &)> services[256]; // software interrupts (INT n)
    std::vector<FARHANDLER> far_handlers;      // reached through farhandler()
    std::function<void(const char *, size_t)> output;  // standard output
    std::function<void()> before_mode_set;  // called by the video BIOS before it sets a mode

    // Accesses of the program, each traced, charged and a point at which an
    // interrupt may come in.
    uint8_t read8(uint16_t seg, uint16_t off, bool block = false);
    uint16_t read16(uint16_t seg, uint16_t off);
    void write8(uint16_t seg, uint16_t off, uint8_t value, bool block = false);
    void write16(uint16_t seg, uint16_t off, uint16_t value, bool block = false);
    void out8(uint16_t port, uint8_t value);
    void out16(uint16_t port, uint16_t value);
    uint8_t in8(uint16_t port);
    void interrupt(uint8_t intno, REGS &regs);
    void set_interrupt_flag(bool enabled);

    // Untraced physical store, for the BIOS.
    void poke_physical(uint32_t address, uint8_t value);

    // Deliver an interrupt before the n-th access from now (n >= 1).
    void interrupt_after(uint64_t n, std::function<void()> service);
    // Deliver an interrupt once virtual time reaches ns.
    void interrupt_at(uint64_t ns, std::function<void()> service);
    // Let virtual time run for ns, delivering what falls due on the way.
    void wait(uint64_t ns);

    // Calls the handler that farhandler() gave this address for.
    void call_far(FARADDR address, const REGS &regs);

  private:
    void step();
    void deliver_due();
    uint8_t raw_read(uint32_t address);
    void raw_write(uint32_t address, uint8_t value);
};

// The machine the platform functions drive.
Bus &pc();

// Turns the machine on anew: memory cleared, devices reset, the video BIOS
// installed with its font and mode 0x03 set, clock at 0, trace empty.
// The font is read once per path and kept.
void power_on(const std::string &font_path = configured_font_path());

// Raised by exitprogram() on the virtual PC.
struct ProgramExit {
    uint8_t status;
};

} // namespace sim

#endif
