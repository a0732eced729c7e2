// platform/pc.h on a real-mode PC, the services that are functions: the
// far handler address, and the demonstration program's wait, output and
// exit, through the BIOS and DOS. Everything else is inline, in
// pc_machine.h; the software interrupt's register block goes through
// dos_intcall (intcall.S).
#include "../pc.h"

#include "handler.h"

FARADDR farhandler(FARHANDLER handler) {
    uint16_t slot = 0;
    while (slot < DOS_HANDLER_SLOTS - 1 && dos_handlers[slot] != handler && dos_handlers[slot] != nullptr)
        slot++;
    dos_handlers[slot] = handler;
    uint16_t cs;
    asm("movw %%cs, %[cs]" : [cs] "=r"(cs));
    return {cs, dos_handler_entry(slot)};
}

// BIOS wait, INT 0x15 function 0x86: CX:DX microseconds.
void delay(uint16_t ms) {
    uint32_t us = static_cast<uint32_t>(ms) * 1000u;
    uint16_t ax = 0x8600, cx = static_cast<uint16_t>(us >> 16), dx = static_cast<uint16_t>(us);
    asm volatile("pushw %%gs\n\t"  // kept for pc_machine.h
                 "int $0x15\n\t"
                 "popw %%gs"
                 : "+a"(ax), "+c"(cx), "+d"(dx)
                 :
                 : "ebx", "esi", "edi", "memory", "cc");
}

// DOS write to handle 1, standard output, so that redirection works.
// A short write (disk full) is retried with the rest; an error ends it.
void writeout(const char *text, uint16_t count) {
    while (count > 0) {
        uint16_t written;
        uint16_t failed;
        uint16_t handle = 1, n = count;
        uint16_t buffer = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
        asm volatile("pushw %%gs\n\t"  // kept for pc_machine.h
                     "int $0x21\n\t"
                     "popw %%gs\n\t"
                     "sbbw %[f], %[f]"  // carry: an error code in AX
                     : "=a"(written), [f] "=r"(failed), "+b"(handle), "+c"(n), "+d"(buffer)
                     : "0"(static_cast<uint16_t>(0x4000))
                     : "memory", "cc");
        if (failed || written == 0 || written > count)
            break;
        text += written;
        count = static_cast<uint16_t>(count - written);
    }
}

void exitprogram(uint8_t status) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)));
    __builtin_unreachable();
}
