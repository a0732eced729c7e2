// platform/pc.h on a real-mode PC: each service is a few instructions of
// inline assembly. The compiler keeps DS = ES = SS = CS; far memory goes
// through FS (peeks and pokes) or ES (block stores), and every routine
// puts the segment register back before it returns.
#include "../pc.h"

#include "handler.h"

void outportb(uint16_t port, uint8_t value) {
    asm volatile("outb %[v], %[p]" : : [v] "a"(value), [p] "Nd"(port));
}

void outport(uint16_t port, uint16_t value) {
    asm volatile("outw %[v], %[p]" : : [v] "a"(value), [p] "Nd"(port));
}

uint8_t inportb(uint16_t port) {
    uint8_t value;
    asm volatile("inb %[p], %[v]" : [v] "=a"(value) : [p] "Nd"(port));
    return value;
}

// The offsets use 16-bit addressing (BX, SI or DI), so they wrap as the
// segment does.
uint8_t peekb(uint16_t seg, uint16_t off) {
    uint8_t value;
    uint16_t saved;
    asm volatile("movw %%fs, %[s]\n\t"
                 "movw %[seg], %%fs\n\t"
                 "movb %%fs:(%[off]), %[v]\n\t"
                 "movw %[s], %%fs"
                 : [v] "=q"(value), [s] "=&r"(saved)
                 : [seg] "r"(seg), [off] "bSD"(off));
    return value;
}

uint16_t peek(uint16_t seg, uint16_t off) {
    uint16_t value, saved;
    asm volatile("movw %%fs, %[s]\n\t"
                 "movw %[seg], %%fs\n\t"
                 "movw %%fs:(%[off]), %[v]\n\t"
                 "movw %[s], %%fs"
                 : [v] "=r"(value), [s] "=&r"(saved)
                 : [seg] "r"(seg), [off] "bSD"(off));
    return value;
}

void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
    uint16_t saved;
    asm volatile("movw %%fs, %[s]\n\t"
                 "movw %[seg], %%fs\n\t"
                 "movb %[v], %%fs:(%[off])\n\t"
                 "movw %[s], %%fs"
                 : [s] "=&r"(saved)
                 : [seg] "r"(seg), [off] "bSD"(off), [v] "q"(value)
                 : "memory");
}

void poke(uint16_t seg, uint16_t off, uint16_t value) {
    uint16_t saved;
    asm volatile("movw %%fs, %[s]\n\t"
                 "movw %[seg], %%fs\n\t"
                 "movw %[v], %%fs:(%[off])\n\t"
                 "movw %[s], %%fs"
                 : [s] "=&r"(saved)
                 : [seg] "r"(seg), [off] "bSD"(off), [v] "r"(value)
                 : "memory");
}

// The string stores count in CX and step DI: a run that reaches the end
// of the segment wraps to its start.
void fillb(uint16_t seg, uint16_t off, uint8_t value, uint16_t count) {
    uint16_t saved;
    asm volatile("movw %%es, %[s]\n\t"
                 "movw %[seg], %%es\n\t"
                 "rep stosb %%al, %%es:(%%di)\n\t"
                 "movw %[s], %%es"
                 : [s] "=&r"(saved), "+D"(off), "+c"(count)
                 : [seg] "r"(seg), "a"(value)
                 : "memory");
}

void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) {
    uint16_t saved;
    asm volatile("movw %%es, %[s]\n\t"
                 "movw %[seg], %%es\n\t"
                 "rep stosw %%ax, %%es:(%%di)\n\t"
                 "movw %[s], %%es"
                 : [s] "=&r"(saved), "+D"(off), "+c"(count)
                 : [seg] "r"(seg), "a"(value)
                 : "memory");
}

// One software interrupt with the register block: the block's address
// stays on the stack across the call, since the interrupt may change
// every register. REGS is seven words: ax bx cx dx si di es.
template <uint8_t N>
static void intcall(REGS *regs) {
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%es\n\t"
                 "pushl %%ebx\n\t"
                 "movw 12(%%ebx), %%es\n\t"
                 "movw 0(%%ebx), %%ax\n\t"
                 "movw 4(%%ebx), %%cx\n\t"
                 "movw 6(%%ebx), %%dx\n\t"
                 "movw 8(%%ebx), %%si\n\t"
                 "movw 10(%%ebx), %%di\n\t"
                 "movw 2(%%ebx), %%bx\n\t"
                 "int %[n]\n\t"
                 "xchgl %%ebx, (%%esp)\n\t"  // the block back, the interrupt's BX kept
                 "movw %%ax, 0(%%ebx)\n\t"
                 "movw %%cx, 4(%%ebx)\n\t"
                 "movw %%dx, 6(%%ebx)\n\t"
                 "movw %%si, 8(%%ebx)\n\t"
                 "movw %%di, 10(%%ebx)\n\t"
                 "movw %%es, 12(%%ebx)\n\t"
                 "popl %%eax\n\t"
                 "movw %%ax, 2(%%ebx)\n\t"
                 "popw %%es\n\t"
                 "popl %%ebp\n\t"
                 "cld"
                 :
                 : "b"(regs), [n] "i"(N)
                 : "eax", "ecx", "edx", "esi", "edi", "memory", "cc");
}

// The interrupt number is part of the instruction: one call for each
// interrupt the programs use. Any other number does nothing.
void int86(uint8_t intno, REGS *regs) {
    switch (intno) {
    case 0x10:
        intcall<0x10>(regs);
        break;
    case 0x15:
        intcall<0x15>(regs);
        break;
    case 0x21:
        intcall<0x21>(regs);
        break;
    case 0x33:
        intcall<0x33>(regs);
        break;
    default:
        break;
    }
}

void disable() { asm volatile("cli" : : : "memory"); }
void enable() { asm volatile("sti" : : : "memory"); }

FARADDR farhandler(FARHANDLER handler) {
    uint16_t slot = 0;
    while (slot < DOS_HANDLER_SLOTS - 1 && dos_handlers[slot] != handler && dos_handlers[slot] != nullptr)
        slot++;
    dos_handlers[slot] = handler;
    uint16_t cs;
    asm("movw %%cs, %[cs]" : [cs] "=r"(cs));
    return {cs, dos_handler_entry(slot)};
}

// BIOS wait: CX:DX microseconds.
void delay(uint16_t ms) {
    uint32_t us = static_cast<uint32_t>(ms) * 1000u;
    REGS regs = {};
    regs.ax = 0x8600;
    regs.cx = static_cast<uint16_t>(us >> 16);
    regs.dx = static_cast<uint16_t>(us);
    int86(0x15, &regs);
}

// DOS write to handle 1, standard output, so that redirection works.
// A short write (disk full) is retried with the rest; an error ends it.
void writeout(const char *text, uint16_t count) {
    while (count > 0) {
        uint16_t written;
        uint16_t failed;
        uint16_t handle = 1, n = count;
        uint16_t buffer = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
        asm volatile("int $0x21\n\t"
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
