// platform/pc.h on the virtual PC: every service goes through the machine.
#include "../pc.h"

#include "machine.h"

void outportb(uint16_t port, uint8_t value) { sim::pc().out8(port, value); }
void outport(uint16_t port, uint16_t value) { sim::pc().out16(port, value); }
uint8_t inportb(uint16_t port) { return sim::pc().in8(port); }

uint8_t peekb(uint16_t seg, uint16_t off) { return sim::pc().read8(seg, off); }
uint16_t peek(uint16_t seg, uint16_t off) { return sim::pc().read16(seg, off); }
void pokeb(uint16_t seg, uint16_t off, uint8_t value) { sim::pc().write8(seg, off, value); }
void poke(uint16_t seg, uint16_t off, uint16_t value) { sim::pc().write16(seg, off, value); }

void fillb(uint16_t seg, uint16_t off, uint8_t value, uint16_t count) { sim::pc().fill8(seg, off, value, count); }
void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) { sim::pc().fill16(seg, off, value, count); }

void int86(uint8_t intno, REGS *regs) { sim::pc().interrupt(intno, *regs); }

void disable() { sim::pc().set_interrupt_flag(false); }
void enable() { sim::pc().set_interrupt_flag(true); }

FARADDR farhandler(FARHANDLER handler) {
    auto &handlers = sim::pc().far_handlers;
    size_t i = 0;
    while (i < handlers.size() && handlers[i] != handler)
        i++;
    if (i == handlers.size())
        handlers.push_back(handler);
    return {sim::far_handler_seg, static_cast<uint16_t>(sim::far_handler_base + 4 * i)};
}

void delay(uint16_t ms) { sim::pc().wait(static_cast<uint64_t>(ms) * 1000000); }

void writeout(const char *text, uint16_t count) {
    if (sim::pc().output)
        sim::pc().output(text, count);
}

void exitprogram(uint8_t status) { throw sim::ProgramExit{status}; }
