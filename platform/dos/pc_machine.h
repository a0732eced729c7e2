// platform/pc.h on a real-mode PC, the services compiled into every caller:
// ports, far memory, block stores and copies and the interrupt flag, each one
// instruction or a few of inline assembly, and int86(), a call of
// intcall.S's dos_intcall. delay(), writeout(), exitprogram() and
// farhandler() are functions in pc.cpp.
//
// Segment registers. The compiled code keeps DS = ES = SS = CS. GS holds
// the video window, segment 0xA000, for the whole program: start.S loads
// it, the driver call entries (handler.S) load it for the handler and put
// the driver's back, and int86(), delay() and writeout() keep it across
// the interrupt. FS belongs to these services and is loaded for each access
// that needs it. So a peek or poke whose segment is the constant 0xA000
// is one instruction through GS; any other loads the segment into FS
// first. Offsets use 16-bit addressing (BX, SI or DI, or an absolute
// address when the offset is a constant), so they wrap as the segment
// does. A block store loads ES for its string instruction and puts it
// back.
//
// Ordering. Every service here is a volatile asm, so ports, peeks, pokes,
// block stores and the interrupt flag keep their order among themselves,
// and GCC moves no volatile access across one of them: the order of
// register writes, video accesses and the mouse library's volatile state
// is the order of the source. Ordinary variables are another matter: none
// lives in far memory that the libraries reach (on the virtual PC far
// memory is not the program's memory at all), so the compiler may keep
// them in registers across a port write or a poke. Only disable() and
// enable(), where the main line and a handler meet, order every memory
// access ("memory").
#ifndef PLATFORM_DOS_PC_MACHINE_H
#define PLATFORM_DOS_PC_MACHINE_H

// The segment that GS holds.
constexpr uint16_t DOS_GS_SEGMENT = 0xA000;

[[gnu::always_inline]] inline void outportb(uint16_t port, uint8_t value) {
    asm volatile("outb %[v], %[p]" : : [v] "a"(value), [p] "Nd"(port));
}

[[gnu::always_inline]] inline void outport(uint16_t port, uint16_t value) {
    asm volatile("outw %[v], %[p]" : : [v] "a"(value), [p] "Nd"(port));
}

[[gnu::always_inline]] inline uint8_t inportb(uint16_t port) {
    uint8_t value;
    asm volatile("inb %[p], %[v]" : [v] "=a"(value) : [p] "Nd"(port));
    return value;
}

// One far access of seg:off in its four forms. ACCESS(m) is the
// instruction with m as its memory operand, OUT its outputs, the rest its
// other inputs: through GS as it is when seg is the constant that GS
// holds, else through FS loaded with seg; at an absolute address when off
// is a constant, else through BX, SI or DI.
#define DOS_FAR_ACCESS(ACCESS, OUT, ...)                                                            \
    do {                                                                                              \
        if (__builtin_constant_p(seg) && seg == DOS_GS_SEGMENT) {                                     \
            if (__builtin_constant_p(off))                                                            \
                asm volatile(ACCESS("%%gs:%c[off]") : OUT : [off] "i"(off) __VA_OPT__(, ) __VA_ARGS__); \
            else                                                                                      \
                asm volatile(ACCESS("%%gs:(%[off])") : OUT : [off] "bSD"(off) __VA_OPT__(, ) __VA_ARGS__); \
        } else if (__builtin_constant_p(off)) {                                                       \
            asm volatile("movw %[seg], %%fs\n\t" ACCESS("%%fs:%c[off]")                              \
                         : OUT : [seg] "rm"(seg), [off] "i"(off) __VA_OPT__(, ) __VA_ARGS__);          \
        } else {                                                                                      \
            asm volatile("movw %[seg], %%fs\n\t" ACCESS("%%fs:(%[off])")                             \
                         : OUT : [seg] "rm"(seg), [off] "bSD"(off) __VA_OPT__(, ) __VA_ARGS__);        \
        }                                                                                             \
    } while (0)

#define DOS_LOADB(m) "movb " m ", %[v]"
#define DOS_LOADW(m) "movw " m ", %[v]"
#define DOS_STOREB(m) "movb %[v], " m
#define DOS_STOREW(m) "movw %[v], " m

[[gnu::always_inline]] inline uint8_t peekb(uint16_t seg, uint16_t off) {
    uint8_t value;
    DOS_FAR_ACCESS(DOS_LOADB, [v] "=q"(value));
    return value;
}

[[gnu::always_inline]] inline uint16_t peek(uint16_t seg, uint16_t off) {
    uint16_t value;
    DOS_FAR_ACCESS(DOS_LOADW, [v] "=r"(value));
    return value;
}

[[gnu::always_inline]] inline void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
    DOS_FAR_ACCESS(DOS_STOREB, , [v] "qi"(value));
}

[[gnu::always_inline]] inline void poke(uint16_t seg, uint16_t off, uint16_t value) {
    DOS_FAR_ACCESS(DOS_STOREW, , [v] "ri"(value));
}

#undef DOS_LOADB
#undef DOS_LOADW
#undef DOS_STOREB
#undef DOS_STOREW
#undef DOS_FAR_ACCESS

// The string stores count in CX and step DI: a run that reaches the end
// of the segment wraps to its start. ES is the compiler's again after.
// The segment comes in a register: a stack operand would be addressed
// through SP, which the push of ES has moved.
#define DOS_FILL(STOS)                                                                  \
    do {                                                                                \
        if (__builtin_constant_p(seg) && seg == DOS_GS_SEGMENT)                         \
            asm volatile("pushw %%es\n\t"                                               \
                         "pushw %%gs\n\t"                                               \
                         "popw %%es\n\t" STOS "\n\t"                                    \
                         "popw %%es"                                                    \
                         : "+D"(off), "+c"(count)                                       \
                         : "a"(value));                                                 \
        else                                                                            \
            asm volatile("pushw %%es\n\t"                                               \
                         "movw %[seg], %%es\n\t" STOS "\n\t"                            \
                         "popw %%es"                                                    \
                         : "+D"(off), "+c"(count)                                       \
                         : [seg] "r"(seg), "a"(value));                                \
    } while (0)

[[gnu::always_inline]] inline void fillb(uint16_t seg, uint16_t off, uint8_t value, uint16_t count) {
    DOS_FILL("rep stosb %%al, %%es:(%%di)");
}

[[gnu::always_inline]] inline void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) {
    DOS_FILL("rep stosw %%ax, %%es:(%%di)");
}

#undef DOS_FILL

// The string copy reads through GS when the source segment is the
// constant GS holds, else through FS loaded with it; it writes through
// ES, loaded for it and put back after. Count in CX, SI and DI step: a
// run that reaches the end of a segment wraps to its start. A descending
// run sets the direction flag for the copy and clears it again, as the
// compiled code expects it. Segments come in registers, as for the block
// stores.
#define DOS_MOVE(MOVS)                                                                       \
    do {                                                                                     \
        if (__builtin_constant_p(srcseg) && srcseg == DOS_GS_SEGMENT) {                      \
            if (__builtin_constant_p(dstseg) && dstseg == DOS_GS_SEGMENT)                    \
                asm volatile("pushw %%es\n\t"                                                 \
                             "pushw %%gs\n\t"                                                 \
                             "popw %%es\n\t" MOVS("%%gs") "\n\t"                             \
                             "popw %%es"                                                     \
                             : "+S"(srcoff), "+D"(dstoff), "+c"(count));                     \
            else                                                                             \
                asm volatile("pushw %%es\n\t"                                                 \
                             "movw %[dseg], %%es\n\t" MOVS("%%gs") "\n\t"                    \
                             "popw %%es"                                                     \
                             : "+S"(srcoff), "+D"(dstoff), "+c"(count)                       \
                             : [dseg] "r"(dstseg));                                         \
        } else {                                                                             \
            asm volatile("pushw %%es\n\t"                                                     \
                         "movw %[sseg], %%fs\n\t"                                             \
                         "movw %[dseg], %%es\n\t" MOVS("%%fs") "\n\t"                        \
                         "popw %%es"                                                         \
                         : "+S"(srcoff), "+D"(dstoff), "+c"(count)                           \
                         : [sseg] "r"(srcseg), [dseg] "r"(dstseg));                        \
        }                                                                                    \
    } while (0)

#define DOS_MOVSB_UP(SRC) "rep movsb " SRC ":(%%si), %%es:(%%di)"
#define DOS_MOVSB_DOWN(SRC) "std\n\trep movsb " SRC ":(%%si), %%es:(%%di)\n\tcld"

[[gnu::always_inline]] inline void movedata(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff,
                                            uint16_t count) {
    DOS_MOVE(DOS_MOVSB_UP);
}

[[gnu::always_inline]] inline void movedataback(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg,
                                                uint16_t dstoff, uint16_t count) {
    DOS_MOVE(DOS_MOVSB_DOWN);
}

#undef DOS_MOVSB_UP
#undef DOS_MOVSB_DOWN
#undef DOS_MOVE

// Runs over rows. Each loads its segments once (ES for the stores; FS for
// a source outside GS's window) and gives ES back as the compiled code
// has it, equal to DS; a row is the string instructions of the services
// above, the next row's offsets an addition away.
[[gnu::always_inline]] inline void movedatarows(uint16_t srcseg, uint16_t srcoff, uint16_t srcstride, uint16_t dstseg,
                                                uint16_t dstoff, uint16_t dststride, uint16_t count, uint16_t rows) {
    if (rows == 0)
        return;
    uint16_t srcskip = static_cast<uint16_t>(srcstride - count), dstskip = static_cast<uint16_t>(dststride - count);
    uint16_t n;
#define DOS_ROWS_OF_MOVSB(SRC)                                                                                  \
    "1: movw %[count], %%cx\n\t"                                                                                \
    "rep movsb " SRC ":(%%si), %%es:(%%di)\n\t"                                                                 \
    "addw %[srcskip], %%si\n\t"                                                                                 \
    "addw %[dstskip], %%di\n\t"                                                                                 \
    "decw %[rows]\n\t"                                                                                          \
    "jnz 1b\n\t"                                                                                                \
    "pushw %%ds\n\t"                                                                                            \
    "popw %%es"
    if (__builtin_constant_p(srcseg) && srcseg == DOS_GS_SEGMENT && __builtin_constant_p(dstseg) &&
        dstseg == DOS_GS_SEGMENT)
        asm volatile("pushw %%gs\n\t"
                     "popw %%es\n\t" DOS_ROWS_OF_MOVSB("%%gs")
                     : "+S"(srcoff), "+D"(dstoff), "=&c"(n), [rows] "+rm"(rows)
                     : [count] "rm"(count), [srcskip] "rm"(srcskip), [dstskip] "rm"(dstskip)
                     : "cc");
    else
        asm volatile("movw %[srcseg], %%fs\n\t"
                     "movw %[dstseg], %%es\n\t" DOS_ROWS_OF_MOVSB("%%fs")
                     : "+S"(srcoff), "+D"(dstoff), "=&c"(n), [rows] "+rm"(rows)
                     : [count] "rm"(count), [srcskip] "rm"(srcskip), [dstskip] "rm"(dstskip),
                       [srcseg] "rm"(srcseg), [dstseg] "rm"(dstseg)
                     : "cc");
#undef DOS_ROWS_OF_MOVSB
}

// Two rows a round, the port bytes read by outsb from a copy that holds
// them twice; an odd count of rows enters at the second row of the round
// (CX, odd, says which).
// Rounds are counted in the high half of ECX, which rep stosb leaves
// alone (it counts in CX).
[[gnu::always_inline]] inline void fillbrows(uint16_t port, const uint8_t *portbytes, uint16_t seg, uint16_t off,
                                             uint8_t value, uint16_t count, uint16_t rows, uint16_t stride) {
    if (rows == 0)
        return;
    const uint8_t twice[6] = {portbytes[0], portbytes[1], portbytes[2], portbytes[0], portbytes[1], portbytes[2]};
    const uint8_t *next = (rows & 1) ? twice + 3 : twice;
    uint16_t skip = static_cast<uint16_t>(stride - count - 2);
    uint32_t rounds = static_cast<uint32_t>((rows + 1u) >> 1) << 16 | (rows & 1u);  // CX: odd
#define DOS_FILL_ROW                                                                                            \
    "outsb %%ds:(%%si), (%%dx)\n\t"                                                                             \
    "stosb %%al, %%es:(%%di)\n\t"                                                                               \
    "outsb %%ds:(%%si), (%%dx)\n\t"                                                                             \
    "movw %[count], %%cx\n\t"                                                                                   \
    "rep stosb %%al, %%es:(%%di)\n\t"                                                                           \
    "outsb %%ds:(%%si), (%%dx)\n\t"                                                                             \
    "stosb %%al, %%es:(%%di)\n\t"                                                                               \
    "addw %[skip], %%di\n\t"
#define DOS_FILL_ROWS                                                                                           \
    "jcxz 1f\n\t"                                                                                                \
    "jmp 2f\n"                                                                                                  \
    "1: " DOS_FILL_ROW "2: " DOS_FILL_ROW "subw $6, %%si\n\t"                                                   \
    "subl $0x10000, %%ecx\n\t"                                                                                  \
    "jnz 1b\n\t"                                                                                                \
    "pushw %%ds\n\t"                                                                                            \
    "popw %%es"
    if (__builtin_constant_p(seg) && seg == DOS_GS_SEGMENT)
        asm volatile("pushw %%gs\n\t"
                     "popw %%es\n\t" DOS_FILL_ROWS
                     : "+S"(next), "+D"(off), "+c"(rounds)
                     : "d"(port), "a"(value), [count] "g"(count), [skip] "g"(skip),
                       "m"(*reinterpret_cast<const uint8_t(*)[6]>(twice))
                     : "cc");
    else
        asm volatile("movw %[seg], %%es\n\t" DOS_FILL_ROWS
                     : "+S"(next), "+D"(off), "+c"(rounds)
                     : "d"(port), "a"(value), [count] "g"(count), [skip] "g"(skip),
                       [seg] "rm"(seg), "m"(*reinterpret_cast<const uint8_t(*)[6]>(twice))
                     : "cc");
#undef DOS_FILL_ROW
#undef DOS_FILL_ROWS
}

// The masks by lodsb (SI), the source at BX + SI through FS, the
// destination at BP + SI through ES: one index moves all three. The
// destination's gap between rows goes onto BP. AH is the last mask
// written (0: none yet), the high half of EAX the rows still to come
// after this one, that of EDX a row's count, the loop's counter CX.
[[gnu::always_inline]] inline void movedatamasked(uint16_t port, const uint8_t *masks, uint16_t srcseg,
                                                  uint16_t srcoff, uint16_t dstseg, uint16_t dstoff,
                                                  uint16_t dststride, uint16_t count, uint16_t rows) {
    if (count == 0 || rows == 0)
        return;
    uint16_t m = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(masks));
    uint32_t eax = static_cast<uint32_t>(rows - 1u) << 16;
    uint32_t ebx = static_cast<uint16_t>(srcoff - m - 1);
    uint32_t ecx = static_cast<uint32_t>(srcseg) << 16 | dstseg;
    uint32_t edx = static_cast<uint32_t>(count) << 16 | port;
    uint32_t edi = static_cast<uint32_t>(static_cast<uint16_t>(dstoff - m - 1)) << 16 |
                   static_cast<uint16_t>(dststride - count);
    asm volatile("movw %%cx, %%es\n\t"
                 "shrl $16, %%ecx\n\t"
                 "movw %%cx, %%fs\n\t"
                 "pushl %%ebp\n\t"
                 "movl %%edi, %%ebp\n\t"
                 "shrl $16, %%ebp\n"
                 "1: movl %%edx, %%ecx\n\t"
                 "shrl $16, %%ecx\n"
                 "2: lodsb %%ds:(%%si), %%al\n\t"
                 "testb %%al, %%al\n\t"
                 "jz 4f\n\t"
                 "cmpb %%ah, %%al\n\t"
                 "jne 5f\n"
                 "3: movb %%fs:(%%bx,%%si), %%al\n\t"
                 "movb $0, %%es:(%%bp,%%si)\n"
                 "4: loopw 2b\n"
                 "6: addw %%di, %%bp\n\t"
                 "subl $0x10000, %%eax\n\t"
                 "jnc 1b\n\t"
                 "jmp 7f\n"
                 "5: movb %%al, %%ah\n\t"
                 "outb %%al, %%dx\n\t"
                 "movb %%fs:(%%bx,%%si), %%al\n\t"
                 "movb $0, %%es:(%%bp,%%si)\n\t"
                 "loopw 2b\n\t"
                 "jmp 6b\n"
                 "7: popl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "+S"(masks), "+D"(edi)
                 :
                 : "cc", "memory");  // the masks, count * rows bytes
}

extern "C" {
// `int N` and a near return for every N, 3 bytes each (intcall.S).
// The register block in, `int intno` made, the block out with the FLAGS
// word the interrupt left (intcall.S).
void dos_intcall(uint16_t intno, REGS *regs);
}

[[gnu::always_inline]] inline void int86(uint8_t intno, REGS *regs) {
    dos_intcall(intno, regs);
}

// The points where a handler's work meets the main line's: every memory
// access stays on its side of them.
[[gnu::always_inline]] inline void disable() { asm volatile("cli" : : : "memory"); }
[[gnu::always_inline]] inline void enable() { asm volatile("sti" : : : "memory"); }

#endif
