// platform/pc.h on a real-mode PC: the program's own interrupt vectors.
// The vector table is the 256 double words at 0000:0000, offset first;
// interrupthandler() hands out the entries of inthandler.S.
#include "../pc.h"

#include "inthandler.h"

FARADDR interrupthandler(INTHANDLER handler) {
    uint16_t slot = 0;
    while (slot < DOS_INT_SLOTS - 1 && dos_inthandlers[slot] != handler && dos_inthandlers[slot] != nullptr)
        slot++;
    dos_inthandlers[slot] = handler;
    uint16_t cs;
    asm("movw %%cs, %[cs]" : [cs] "=r"(cs));
    return {cs, dos_inthandler_entries[slot]};
}

FARADDR getvect(uint8_t n) {
    uint16_t at = static_cast<uint16_t>(4 * n);
    uint16_t off = peek(0x0000, at);
    uint16_t seg = peek(0x0000, static_cast<uint16_t>(at + 2));
    return {seg, off};
}

// An interrupt between the two words would go through half a vector.
void setvect(uint8_t n, FARADDR address) {
    uint16_t at = static_cast<uint16_t>(4 * n);
    uint16_t flags;
    asm volatile("pushfw\n\t"
                 "popw %[f]\n\t"
                 "cli"
                 : [f] "=r"(flags)
                 :
                 : "memory");
    poke(0x0000, at, address.off);
    poke(0x0000, static_cast<uint16_t>(at + 2), address.seg);
    if (flags & 0x0200)
        enable();
}

// As the processor calls a vector: FLAGS pushed, a far call; the routine
// returns by IRET and keeps every register. The target is addressed
// through a register, since the push moves the stack under it.
void chainintr(FARADDR previous) {
    uint16_t target[2] = {previous.off, previous.seg};
    asm volatile("pushfw\n\t"
                 "lcallw *(%[t])"
                 :
                 : [t] "r"(target)
                 : "memory", "cc");
}
