// The one interface between the libraries and the machine they run on.
//
// The vocabulary is that of a DOS C compiler: port I/O, far memory at
// segment:offset, an int86-style software interrupt, the interrupt flag.
// Every 16-bit quantity is uint16_t/int16_t; callers do their own modulo
// 65536 arithmetic so that every build computes the same thing.
//
// The declarations below are the whole interface. How a machine provides
// them is its own affair: a machine with services of its own to inline
// has a "pc_machine.h" on its include path, which this header includes at
// the end. The DOS build's (platform/dos) defines the port, far memory,
// block store and interrupt flag services and int86 inline, so that each
// compiles into its caller as the instruction or two it stands for. The
// virtual PC has none: every service is a function of platform/sim/pc.cpp
// that goes through the machine, so that each access is traced and an
// interrupt can come in between any two of them. No code outside platform/
// includes pc_machine.h or looks at what it defines.
#ifndef PLATFORM_PC_H
#define PLATFORM_PC_H

#include <stdint.h>

// Register block for int86(): what goes in is what the interrupt sees,
// what comes out is what it left. es and ds are loaded for calls that take
// a far address in ES:DX (INT 0x33 function 0x0C) or DS:DX (DOS's calls
// with a buffer); flags is only an output.
struct REGS {
    uint16_t ax, bx, cx, dx, si, di, es, ds;
    uint16_t flags;  // the FLAGS word the call left: carry in bit 0, zero in bit 6
};

// A real-mode far address.
struct FARADDR {
    uint16_t seg, off;
};

// Port I/O.
void outportb(uint16_t port, uint8_t value);
// One 16-bit write: the low byte goes to port, the high byte to port + 1.
void outport(uint16_t port, uint16_t value);
uint8_t inportb(uint16_t port);

// Far memory.
uint8_t peekb(uint16_t seg, uint16_t off);
uint16_t peek(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
void poke(uint16_t seg, uint16_t off, uint16_t value);

// Block stores at ascending offsets as one run: count byte writes of value
// (rep stosb) and count word writes of value (rep stosw).
void fillb(uint16_t seg, uint16_t off, uint8_t value, uint16_t count);
void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count);

// Block copy as one run (rep movsb): count times a byte read of
// srcseg:srcoff and its write to dstseg:dstoff, both offsets ascending
// (movedata) or descending (movedataback, from the run's last bytes down).
// Each offset wraps in its segment. Through the VGA's latches in write
// mode 1 each read and write moves four planes.
void movedata(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint16_t count);
void movedataback(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint16_t count);

// Runs over rows, the segments loaded once for all of them: row r starts
// at off + r * stride (each offset wrapping in its segment) and is the
// accesses of the services above, in their order.
// movedatarows: rows times movedata(srcseg, srcoff, dstseg, dstoff, count),
// the offsets moved on by srcstride and dststride a row.
void movedatarows(uint16_t srcseg, uint16_t srcoff, uint16_t srcstride, uint16_t dstseg, uint16_t dstoff,
                  uint16_t dststride, uint16_t count, uint16_t rows);
// fillbrows: rows times outportb(port, portbytes[0]), pokeb(seg, off,
// value), outportb(port, portbytes[1]), fillb(seg, off + 1, value, count),
// outportb(port, portbytes[2]), pokeb(seg, off + 1 + count, value).
void fillbrows(uint16_t port, const uint8_t *portbytes, uint16_t seg, uint16_t off, uint8_t value, uint16_t count,
               uint16_t rows, uint16_t stride);
// movedatamasked: rows of count bytes, the source's rows one after the
// other from srcseg:srcoff, the destination's from dstseg:dstoff dststride
// apart, a mask byte for each (masks: count a row, one row after the
// other). A byte under a mask of 0 is left alone; any other byte is
// peekb(srcseg, src) and pokeb(dstseg, dst, 0), after outportb(port, mask)
// when its mask is not the one this call wrote last (the first always).
void movedatamasked(uint16_t port, const uint8_t *masks, uint16_t srcseg, uint16_t srcoff, uint16_t dstseg,
                    uint16_t dstoff, uint16_t dststride, uint16_t count, uint16_t rows);

// Software interrupt INT intno, for any number, with a register block, in
// and out.
void int86(uint8_t intno, REGS *regs);

// The interrupt flag.
void disable();
void enable();

// A handler that a driver reaches by a far call. It receives the registers
// as the driver set them (ax, bx, cx, dx, si, di) and returns nothing.
typedef void (*FARHANDLER)(const REGS *regs);

// The far address under which a driver's far call reaches handler.
FARADDR farhandler(FARHANDLER handler);

// Interrupt vectors of the program's own. A handler is entered as an
// interrupt enters it: interrupts disabled, the program's segments; it
// returns by IRET, which restores the interrupted code's flag. A handler
// of a hardware interrupt (IRQ 0 on vector 0x08, IRQ 1 on 0x09) that does
// not pass the interrupt on with chainintr() ends it at the interrupt
// controller itself (outportb(0x20, 0x20)), or its line and every line
// below it stay blocked. A program puts back every vector it set before it
// ends: on a PC the next interrupt would jump into the memory it leaves.
typedef void (*INTHANDLER)();                 // an interrupt handler: entered with interrupts disabled, returns by IRET
FARADDR interrupthandler(INTHANDLER handler); // the far address under which a vector reaches handler
FARADDR getvect(uint8_t n);                   // the vector's address now
void setvect(uint8_t n, FARADDR address);     // the vector set (with interrupts disabled for the two words)
void chainintr(FARADDR previous);             // calls what was there before, as an interrupt would (flags pushed, far call)

// For the demonstration program: wait ms milliseconds, write count bytes
// to standard output, end the process with a status.
void delay(uint16_t ms);
void writeout(const char *text, uint16_t count);
[[noreturn]] void exitprogram(uint8_t status);

// DOS's file calls (INT 0x21), a buffer in DS:DX being an address only the
// machine can make. Each returns 0 or DOS's error code: 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 6 invalid
// handle, 12 invalid access mode. Names are DOS's (8.3, backslashes). On
// the virtual PC they resolve in the run's folder (the runner's --dir).
uint16_t doscreate(const char *name, uint16_t attributes, uint16_t *handle);       // INT 21h 3Ch
uint16_t dosopen(const char *name, uint8_t mode, uint16_t *handle);                // 3Dh: mode 0 read, 1 write, 2 both
uint16_t dosread(uint16_t handle, void *buffer, uint16_t count, uint16_t *done);   // 3Fh
uint16_t doswrite(uint16_t handle, const void *buffer, uint16_t count, uint16_t *done); // 40h
uint16_t dosseek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t *position);  // 42h: 0 start, 1 here, 2 end
uint16_t dosclose(uint16_t handle);                                                // 3Eh
uint16_t dosdelete(const char *name);                                              // 41h

// The machine's own inline definitions, where it has any (see above).
#if __has_include("pc_machine.h")
#include "pc_machine.h"
#endif

#endif
