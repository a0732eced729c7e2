// PCTEST.COM: checks platform/pc.h on a real-mode PC (DOSBox). One line
// per case on standard output, "ok NAME" or "FAIL NAME: detail"; the exit
// status is the number of failed cases.
#include "platform/pc.h"
#include "tests/dos/print.h"

// The far-call entry, called the way a mouse driver calls it: another DS
// and ES, another stack in another segment, registers with values in
// their upper halves. What the handler writes is volatile: the compiler
// does not see the call (it comes from assembly), and with link-time
// optimisation it would conclude that only visible code changes these.
volatile uint16_t received[6];  // ax bx cx dx si di
volatile uint16_t handlerds, handleres, handlerss, handlersp, handlergs;
volatile uint16_t calls;

void pctesthandler(const REGS *regs) {
    received[0] = regs->ax;
    received[1] = regs->bx;
    received[2] = regs->cx;
    received[3] = regs->dx;
    received[4] = regs->si;
    received[5] = regs->di;
    asm volatile("movw %%ds, %0\n\t"
                 "movw %%es, %1\n\t"
                 "movw %%ss, %2\n\t"
                 "movw %%sp, %3\n\t"
                 "movw %%gs, %4"
                 : "=m"(handlerds), "=m"(handleres), "=m"(handlerss), "=m"(handlersp), "=m"(handlergs));
    calls = static_cast<uint16_t>(calls + 1);
}

namespace {

uint16_t failures;

using print::put;
using print::puthex;

// One case: ok when got equals want.
void check(const char *name, uint32_t got, uint32_t want) {
    if (got == want) {
        put("ok ");
        put(name);
        put("\r\n");
        return;
    }
    failures++;
    put("FAIL ");
    put(name);
    put(": got ");
    puthex(got, 8);
    put(", want ");
    puthex(want, 8);
    put("\r\n");
}

uint16_t ownsegment() {
    uint16_t ds;
    asm("movw %%ds, %[ds]" : [ds] "=r"(ds));
    return ds;
}

// GS, which holds the video window throughout (pc_machine.h).
uint16_t ownds() {
    uint16_t ds;
    asm volatile("movw %%ds, %[ds]" : [ds] "=r"(ds));
    return ds;
}

uint16_t gs() {
    uint16_t g;
    asm volatile("movw %%gs, %[g]" : [g] "=r"(g));
    return g;
}

uint16_t flags() {
    uint16_t f;
    asm volatile("pushfw\n\tpopw %[f]" : [f] "=r"(f));
    return f;
}

// A static constructor that the start-up code must have run.
struct Constructed {
    uint16_t value;
    Constructed() : value(0x1234) {}
};
Constructed constructed;

// .bss that the start-up code must have zeroed.
uint8_t zeroed[4096];

void memorycases() {
    uint32_t sum = 0;
    for (uint8_t b : zeroed)
        sum += b;
    check("bss zeroed", sum, 0);
    check("static constructor", constructed.value, 0x1234);
    check("GS is the video window", gs(), 0xA000);

    // a scratch segment above the program's own 64 KiB
    uint16_t seg = static_cast<uint16_t>(ownsegment() + 0x1000);
    pokeb(seg, 0x0010, 0xA5);
    check("pokeb/peekb", peekb(seg, 0x0010), 0xA5);
    poke(seg, 0x0020, 0xBEEF);
    check("poke low byte first", static_cast<uint32_t>(peekb(seg, 0x0020)) << 8 | peekb(seg, 0x0021), 0xEFBE);
    check("peek", peek(seg, 0x0020), 0xBEEF);
    check("far memory leaves own data alone", constructed.value, 0x1234);

    // a run across the end of the segment wraps to its start
    poke(seg, 0x0002, 0x5555);
    fillb(seg, 0xFFFE, 0x3C, 4);
    check("fillb wraps", static_cast<uint32_t>(peek(seg, 0xFFFE)) << 16 | peek(seg, 0x0000), 0x3C3C3C3C);
    check("fillb count", peek(seg, 0x0002), 0x5555);
    fillw(seg, 0xFFFC, 0x1122, 3);
    check("fillw wraps", static_cast<uint32_t>(peek(seg, 0xFFFC)) << 16 | peek(seg, 0xFFFE), 0x11221122);
    check("fillw last word", peek(seg, 0x0000), 0x1122);
    check("fillw count", peek(seg, 0x0002), 0x5555);
    fillb(seg, 0x0100, 0x77, 0);
    check("fillb of nothing", peekb(seg, 0x0100), 0x00);

    // block copies: between segments, each offset wrapping in its own,
    // up and down; overlapping runs see the bytes the copy wrote
    for (uint16_t i = 0; i < 8; i++)
        pokeb(seg, static_cast<uint16_t>(0x0200 + i), static_cast<uint8_t>(0x10 + i));
    uint16_t other = static_cast<uint16_t>(seg + 0x1000);
    movedata(seg, 0x0200, other, 0xFFFC, 8);
    check("movedata wraps", static_cast<uint32_t>(peek(other, 0xFFFC)) << 16 | peek(other, 0x0002), 0x11101716);
    pokeb(seg, 0xFFF9, 0xEE);
    movedataback(other, 0x0003, seg, 0x0001, 8);  // both from their last byte down across the wrap
    check("movedataback wraps", static_cast<uint32_t>(peek(seg, 0xFFFA)) << 16 | peek(seg, 0x0000), 0x11101716);
    check("movedataback count", peekb(seg, 0xFFF9), 0xEE);
    movedata(seg, 0x0200, seg, 0x0201, 4);  // the first byte carried along
    check("movedata overlapping", static_cast<uint32_t>(peek(seg, 0x0200)) << 16 | peek(seg, 0x0202), 0x10101010);
    uint16_t f = flags();
    check("movedataback leaves the direction flag clear", f & 0x0400, 0);
    uint16_t es;
    asm volatile("movw %%es, %[es]" : [es] "=r"(es));
    check("block copies keep ES", es, ownsegment());
    movedata(seg, 0x0400, other, 0x0400, 0);
    check("movedata of nothing", peekb(other, 0x0400), 0x00);
}

// The runs over rows against the loops of single services they stand
// for, in three scratch segments: the source, the run's and the loop's
// destination; rows across the end of the segments.
void pattern(uint16_t seg, uint8_t k) {
    for (uint32_t i = 0; i < 0x10000; i++)
        pokeb(seg, static_cast<uint16_t>(i), static_cast<uint8_t>(i * k + 3));
}

uint32_t differences(uint16_t a, uint16_t b) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < 0x10000; i++)
        n += peekb(a, static_cast<uint16_t>(i)) != peekb(b, static_cast<uint16_t>(i));
    return n;
}

uint8_t mapmask() {
    outportb(0x3C4, 0x02);
    return inportb(0x3C5) & 0x0F;
}

void rowcases() {
    uint16_t src = static_cast<uint16_t>(ownsegment() + 0x1000);
    uint16_t run = static_cast<uint16_t>(src + 0x1000), loop = static_cast<uint16_t>(run + 0x1000);
    pattern(src, 7);
    pattern(run, 5);
    pattern(loop, 5);
    movedatarows(src, 0xFFF0, 7, run, 0xFFE0, 80, 5, 6);
    for (uint16_t r = 0; r < 6; r++)
        movedata(src, static_cast<uint16_t>(0xFFF0 + 7 * r), loop, static_cast<uint16_t>(0xFFE0 + 80 * r), 5);
    check("movedatarows: the rows of movedata", differences(run, loop), 0);
    movedatarows(src, 0x0100, 3, run, 0x0200, 80, 3, 0);
    movedatarows(src, 0x0100, 3, run, 0x0200, 80, 0, 4);
    check("movedatarows of nothing", differences(run, loop), 0);

    const uint8_t portbytes[3] = {0x0E, 0x0F, 0x03};
    for (uint16_t rows = 6; rows <= 7; rows++) {
        outportb(0x3C4, 0x02);
        fillbrows(0x3C5, portbytes, run, 0xFF00, static_cast<uint8_t>(0x50 + rows), 20, rows, 80);
        for (uint16_t r = 0; r < rows; r++) {
            uint16_t o = static_cast<uint16_t>(0xFF00 + 80 * r);
            pokeb(loop, o, static_cast<uint8_t>(0x50 + rows));
            fillb(loop, static_cast<uint16_t>(o + 1), static_cast<uint8_t>(0x50 + rows), 20);
            pokeb(loop, static_cast<uint16_t>(o + 21), static_cast<uint8_t>(0x50 + rows));
        }
        check(rows & 1 ? "fillbrows, odd rows: its pokes and fills" : "fillbrows, even rows: its pokes and fills",
              differences(run, loop), 0);
        check("fillbrows: the port's last byte", mapmask(), 0x03);
    }
    fillbrows(0x3C5, portbytes, run, 0x0000, 0x11, 20, 0, 80);
    check("fillbrows of no rows", differences(run, loop), 0);

    const uint8_t masks[20] = {1, 1, 0, 2, 0, 0, 0, 0, 4, 8, 8, 0, 0, 5, 0, 0, 5, 6, 0, 0};
    outportb(0x3C4, 0x02);
    movedatamasked(0x3C5, masks, src, 0xFFF8, run, 0xFFB0, 80, 4, 5);
    for (uint16_t r = 0; r < 5; r++)
        for (uint16_t k = 0; k < 4; k++)
            if (masks[4 * r + k] != 0)
                pokeb(loop, static_cast<uint16_t>(0xFFB0 + 80 * r + k), 0);
    check("movedatamasked: a write of 0 under each mask not 0", differences(run, loop), 0);
    check("movedatamasked: the port's last byte", mapmask(), 0x06);
    movedatamasked(0x3C5, masks, src, 0x0000, run, 0x0000, 80, 0, 5);
    movedatamasked(0x3C5, masks, src, 0x0000, run, 0x0000, 80, 4, 0);
    check("movedatamasked of nothing", differences(run, loop), 0);
    outportb(0x3C5, 0x03);  // text mode's planes 0 and 1

    uint16_t es;
    asm volatile("movw %%es, %[es]" : [es] "=r"(es));
    check("runs over rows keep ES", es, ownsegment());
    check("runs over rows keep GS", gs(), 0xA000);
    check("runs over rows leave the direction flag clear", flags() & 0x0400, 0);
}

void interruptcases() {
    REGS r = {};
    r.ax = 0x0F00;  // video BIOS: current mode
    int86(0x10, &r);
    check("int86 0x10 mode", r.ax & 0xFF, 0x03);
    check("int86 0x10 columns", r.ax >> 8, 80);

    // DOS: interrupt vector 0x43 in ES:BX, compared with the table itself
    r = {};
    r.ax = 0x3543;
    int86(0x21, &r);
    check("int86 0x21 vector in ES:BX", static_cast<uint32_t>(r.es) << 16 | r.bx,
          static_cast<uint32_t>(peek(0, 0x010E)) << 16 | peek(0, 0x010C));

    // video BIOS: DAC entries 0..3 into ES:DX, compared with the DAC's read port
    uint8_t block[12] = {};
    r = {};
    r.ax = 0x1017;
    r.bx = 0;
    r.cx = 4;
    r.es = ownsegment();
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(block));
    int86(0x10, &r);
    outportb(0x3C7, 0);
    uint32_t same = 1;
    for (uint8_t b : block)
        same &= inportb(0x3C9) == b ? 1 : 0;
    check("int86 ES:DX in", same, 1);
    check("int86 left the DAC block set", block[3 * 3 + 2] != 0 ? 1 : 0, 1);  // entry 3: cyan
    check("int86 keeps GS", gs(), 0xA000);

    // any number: the BIOS clock, INT 0x1A function 0x00, counts as the BIOS data area does
    r = {};
    int86(0x1A, &r);
    uint32_t bios = static_cast<uint32_t>(peek(0x0040, 0x006E)) << 16 | peek(0x0040, 0x006C);
    uint32_t clock = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    check("int86 0x1A ticks", clock <= bios && bios - clock < 2 ? 1 : 0, 1);

    // DS:DX in, carry out: DOS opens a name it cannot find with carry and error 2;
    // the name lies in far memory, so only DS can reach it
    uint16_t seg = static_cast<uint16_t>(ownsegment() + 0x1000);
    const char missing[] = "NOSUCH.XYZ";
    for (uint16_t i = 0; i < sizeof missing; i++)
        pokeb(seg, static_cast<uint16_t>(0x40 + i), static_cast<uint8_t>(missing[i]));
    r = {};
    r.ax = 0x3D00;
    r.ds = seg;
    r.dx = 0x40;
    int86(0x21, &r);
    check("int86 DS:DX in and carry out", static_cast<uint32_t>(r.flags & 1) << 16 | r.ax, 0x10002);
    check("int86 DS back", r.ds, seg);
    uint16_t cs;
    asm volatile("movw %%cs, %[cs]" : [cs] "=r"(cs));
    check("int86 0x21 keeps DS", ownds(), cs);
    // and carry clear on success: the DOS version
    r = {};
    r.ax = 0x3000;
    int86(0x21, &r);
    check("int86 carry clear", r.flags & 1, 0);
}

void flagcases() {
    disable();
    uint16_t off = flags();
    enable();
    uint16_t on = flags();
    check("disable clears IF", off & 0x0200, 0);
    check("enable sets IF", on & 0x0200, 0x0200);
}

void delaycases() {
    uint16_t start = peek(0x0040, 0x006C);
    while (peek(0x0040, 0x006C) == start) {
    }
    start = peek(0x0040, 0x006C);
    delay(1000);  // 18.2 ticks
    uint16_t ticks = static_cast<uint16_t>(peek(0x0040, 0x006C) - start);
    check("delay 1000 ms in ticks 17..19", ticks >= 17 && ticks <= 19 ? 1 : ticks, 1);
    check("delay keeps GS", gs(), 0xA000);
}

void othergoes(const REGS *) { calls = static_cast<uint16_t>(calls + 0x100); }

struct Seen {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    uint16_t ds, es, ss, sp, flags, fs, gs;
};

// Far call of addr from segment seg (used for DS, ES and SS, with SP
// 0x0200; seg + 1 in FS, seg + 2 in GS) with interrupts as given; what the
// caller's registers are after the return goes to seen. GS holds the
// video window again afterwards (pc_machine.h). Everything the assembly reads is static: the
// stack it runs on is not the compiler's.
void drivercall(FARADDR addr, uint16_t seg, bool interrupts, Seen *seen) {
    static FARADDR target;
    static Seen *out;
    static uint16_t callseg, callflags, ownss;
    static uint32_t ownesp, ownebp;
    target = addr;
    out = seen;
    callseg = seg;
    callflags = interrupts ? 0x0202 : 0x0002;
    asm volatile(
        "movl %%ebp, %[oebp]\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %%ss, %[oss]\n\t"
        "movl %%esp, %[oesp]\n\t"
        "movw %[seg], %%ax\n\t"
        "cli\n\t"
        "movw %%ax, %%ss\n\t"
        "movl $0x0200, %%esp\n\t"
        "pushw %[tgt]\n\t"          // the far pointer: segment above offset
        "pushw %[tgt]+2\n\t"
        "pushw %[flg]\n\t"
        "popfw\n\t"
        "movw %%ax, %%ds\n\t"
        "movw %%ax, %%es\n\t"
        "incw %%ax\n\t"
        "movw %%ax, %%fs\n\t"
        "incw %%ax\n\t"
        "movw %%ax, %%gs\n\t"
        "movl $0x12340001, %%eax\n\t"
        "movl $0x12340002, %%ebx\n\t"
        "movl $0x12340003, %%ecx\n\t"
        "movl $0x12340004, %%edx\n\t"
        "movl $0x12340005, %%esi\n\t"
        "movl $0x12340006, %%edi\n\t"
        "movl $0x12340000, %%ebp\n\t"
        "movw %%sp, %%bp\n\t"
        "lcallw *(%%bp)\n\t"
        "pushw %%gs\n\t"
        "pushw %%fs\n\t"
        "pushfw\n\t"
        "pushw %%ss\n\t"
        "pushw %%es\n\t"
        "pushw %%ds\n\t"
        "pushl %%eax\n\t"
        "pushl %%ebp\n\t"
        "movw %%cs, %%ax\n\t"
        "movw %%ax, %%ds\n\t"
        "movl %[out], %%ebp\n\t"
        "popl %%eax\n\t"
        "movl %%eax, %%ds:24(%%ebp)\n\t"
        "popl %%eax\n\t"
        "movl %%eax, %%ds:0(%%ebp)\n\t"
        "movl %%ebx, %%ds:4(%%ebp)\n\t"
        "movl %%ecx, %%ds:8(%%ebp)\n\t"
        "movl %%edx, %%ds:12(%%ebp)\n\t"
        "movl %%esi, %%ds:16(%%ebp)\n\t"
        "movl %%edi, %%ds:20(%%ebp)\n\t"
        "popw %%ax\n\t"
        "movw %%ax, %%ds:28(%%ebp)\n\t"  // ds
        "popw %%ax\n\t"
        "movw %%ax, %%ds:30(%%ebp)\n\t"  // es
        "popw %%ax\n\t"
        "movw %%ax, %%ds:32(%%ebp)\n\t"  // ss
        "popw %%ax\n\t"
        "movw %%ax, %%ds:36(%%ebp)\n\t"  // flags
        "popw %%ax\n\t"
        "movw %%ax, %%ds:38(%%ebp)\n\t"  // fs
        "popw %%ax\n\t"
        "movw %%ax, %%ds:40(%%ebp)\n\t"  // gs
        "movw $0xA000, %%ax\n\t"
        "movw %%ax, %%gs\n\t"
        "movw %%sp, %%ax\n\t"
        "addw $4, %%ax\n\t"         // less the far pointer
        "movw %%ax, %%ds:34(%%ebp)\n\t"
        "cli\n\t"
        "movw %[oss], %%ss\n\t"
        "movl %[oesp], %%esp\n\t"
        "sti\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "movl %[oebp], %%ebp"
        : [oebp] "=m"(ownebp), [oss] "=m"(ownss), [oesp] "=m"(ownesp)
        : [seg] "m"(callseg), [flg] "m"(callflags), [tgt] "m"(target), [out] "m"(out)
        : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
}

void handlercases() {
    uint16_t own = ownsegment();
    FARADDR addr = farhandler(pctesthandler);
    check("farhandler segment", addr.seg, own);
    FARADDR again = farhandler(pctesthandler);
    check("farhandler same handler, same entry", again.off, addr.off);
    FARADDR other = farhandler(othergoes);
    check("farhandler other handler, other entry", other.off != addr.off ? 1 : 0, 1);

    uint16_t seg = static_cast<uint16_t>(own + 0x1000);
    for (int pass = 0; pass < 2; pass++) {
        bool interrupts = pass == 1;
        Seen seen = {};
        calls = 0;
        for (volatile uint16_t &r : received)
            r = 0;
        drivercall(addr, seg, interrupts, &seen);
        check(interrupts ? "handler called (IF set)" : "handler called (IF clear)", calls, 1);
        check("handler gets AX", received[0], 0x0001);
        check("handler gets BX", received[1], 0x0002);
        check("handler gets CX", received[2], 0x0003);
        check("handler gets DX", received[3], 0x0004);
        check("handler gets SI", received[4], 0x0005);
        check("handler gets DI", received[5], 0x0006);
        check("handler runs with DS = ES = SS = program", static_cast<uint32_t>(handlerds == own) +
              (handleres == own) + (handlerss == own), 3);
        check("handler runs with GS = video window", handlergs, 0xA000);
        check("handler stack below 0xF000", handlersp < 0xF000 ? 1 : 0, 1);
        check("caller EAX kept", seen.eax, 0x12340001);
        check("caller EBX kept", seen.ebx, 0x12340002);
        check("caller ECX kept", seen.ecx, 0x12340003);
        check("caller EDX kept", seen.edx, 0x12340004);
        check("caller ESI kept", seen.esi, 0x12340005);
        check("caller EDI kept", seen.edi, 0x12340006);
        check("caller EBP kept", seen.ebp, 0x123401FC);
        check("caller DS, ES, SS kept", static_cast<uint32_t>(seen.ds) << 16 | seen.es, static_cast<uint32_t>(seg) << 16 | seg);
        check("caller SS", seen.ss, seg);
        check("caller FS, GS kept", static_cast<uint32_t>(seen.fs) << 16 | seen.gs,
              static_cast<uint32_t>(seg + 1) << 16 | static_cast<uint16_t>(seg + 2));
        check("caller SP back after far return", seen.sp, 0x0200);
        check("caller IF kept", seen.flags & 0x0200, interrupts ? 0x0200 : 0);
    }
    Seen seen = {};
    calls = 0;
    drivercall(other, seg, true, &seen);
    check("second entry calls its own handler", calls, 0x100);
}

}  // namespace

int main() {
    memorycases();
    rowcases();
    interruptcases();
    flagcases();
    delaycases();
    handlercases();
    put(failures == 0 ? "all passed\r\n" : "some failed\r\n");
    return failures;
}
