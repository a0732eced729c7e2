// platform/pc.h on the virtual PC: every service goes through the machine.
#include "../pc.h"

#include "calls.h"
#include "machine.h"

void outportb(uint16_t port, uint8_t value) { sim::pc().out8(port, value); }
void outport(uint16_t port, uint16_t value) { sim::pc().out16(port, value); }
// The program's own reads, which may be a polling loop's (polled_reads).
uint8_t inportb(uint16_t port) { return sim::pc().in8(port, true); }

uint8_t peekb(uint16_t seg, uint16_t off) { return sim::pc().read8(seg, off, false, true); }
uint16_t peek(uint16_t seg, uint16_t off) { return sim::pc().read16(seg, off, true); }
void pokeb(uint16_t seg, uint16_t off, uint8_t value) { sim::pc().write8(seg, off, value); }
void poke(uint16_t seg, uint16_t off, uint16_t value) { sim::pc().write16(seg, off, value); }

void fillb(uint16_t seg, uint16_t off, uint8_t value, uint16_t count) { sim::pc().fill8(seg, off, value, count); }
void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) { sim::pc().fill16(seg, off, value, count); }

void movedata(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint16_t count) {
    // The final argument is all that tells this call from the one in movedataback().
    sim::pc().copy8(srcseg, srcoff, dstseg, dstoff, count, false);
}
void movedataback(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint16_t count) {
    sim::pc().copy8(srcseg, srcoff, dstseg, dstoff, count, true);
}

void movedatarows(uint16_t srcseg, uint16_t srcoff, uint16_t srcstride, uint16_t dstseg, uint16_t dstoff,
                  uint16_t dststride, uint16_t count, uint16_t rows) {
    sim::Machine &m = sim::pc();
    for (; rows != 0; rows--) {
        m.copy8(srcseg, srcoff, dstseg, dstoff, count, false);
        // Offsets wrap within 64 KB and the segment stays as it is, as with 16-bit registers on
        // the PC.
        srcoff = static_cast<uint16_t>(srcoff + srcstride);
        dstoff = static_cast<uint16_t>(dstoff + dststride);
    }
}

// Fills rows whose left byte, middle and right byte each need their own value at the port. A row
// covers count + 2 bytes: with off 100 and count 38, portbytes[0] applies to byte 100,
// portbytes[1] to 101-138 and portbytes[2] to 139.
void fillbrows(uint16_t port, const uint8_t *portbytes, uint16_t seg, uint16_t off, uint8_t value, uint16_t count,
               uint16_t rows, uint16_t stride) {
    sim::Machine &m = sim::pc();
    for (; rows != 0; rows--, off = static_cast<uint16_t>(off + stride)) {
        // Each port value must be out before the memory write it governs, and the first one is
        // sent again for each row because the previous row left the third in the port.
        m.out8(port, portbytes[0]);
        m.write8(seg, off, value);
        m.out8(port, portbytes[1]);
        m.fill8(seg, static_cast<uint16_t>(off + 1), value, count);
        m.out8(port, portbytes[2]);
        m.write8(seg, static_cast<uint16_t>(off + 1 + count), value);
    }
}

// Walks masks, source and destination together, one mask per byte, so masks must hold count x rows
// entries. A zero mask skips its byte without any access, though all three positions still
// advance.
void movedatamasked(uint16_t port, const uint8_t *masks, uint16_t srcseg, uint16_t srcoff, uint16_t dstseg,
                    uint16_t dstoff, uint16_t dststride, uint16_t count, uint16_t rows) {
    sim::Machine &m = sim::pc();
    // Zero can stand for no mask sent, since zero masks are skipped before the comparison; the
    // first mask used therefore always reaches the port.
    uint8_t written = 0;  // none yet
    // The inner loop has already moved dstoff by count, so only the rest of the stride is added:
    // with stride 80 and count 3, 77 more. The source has no stride; its rows follow one another
    // directly.
    for (; rows != 0; rows--, dstoff = static_cast<uint16_t>(dstoff + dststride - count))
        for (uint16_t k = count; k != 0; k--, masks++, srcoff++, dstoff++) {
            if (*masks == 0)
                continue;
            if (*masks != written) {
                written = *masks;
                m.out8(port, written);
            }
            // The value read is dropped; the read is made for its effect as an access and must
            // come before the write. On a VGA, for instance, a read fills the latches that a
            // following write can store.
            m.read8(srcseg, srcoff);
            m.write8(dstseg, dstoff, 0);
        }
}

void int86(uint8_t intno, REGS *regs) { sim::pc().interrupt(intno, *regs); }

void disable() { sim::pc().set_interrupt_flag(false); }
void enable() { sim::pc().set_interrupt_flag(true); }

// Gives a native function an address that the virtual PC's program can hold. The handler's index
// in the list decides the address, four bytes per entry, so asking again for the same function
// returns the same address and the third one registered lies at the base + 8.
FARADDR farhandler(FARHANDLER handler) {
    auto &handlers = sim::pc().far_handlers;
    size_t i = 0;
    while (i < handlers.size() && handlers[i] != handler)
        i++;
    if (i == handlers.size())
        handlers.push_back(handler);
    return {sim::far_handler_seg, static_cast<uint16_t>(sim::far_handler_base + 4 * i)};
}

// Same scheme as farhandler(), with a list and an address range of its own.
FARADDR interrupthandler(INTHANDLER handler) {
    auto &handlers = sim::pc().int_handlers;
    size_t i = 0;
    while (i < handlers.size() && handlers[i] != handler)
        i++;
    if (i == handlers.size()) {
        // Tested before the handler is added, so a refusal leaves the list as it was. The limit is
        // exclusive: an entry that would start at it is refused.
        if (sim::int_handler_base + 4 * i >= sim::int_handler_limit)
            throw sim::MachineFault("more interrupt handlers than the virtual PC has entries for");
        handlers.push_back(handler);
    }
    return {sim::int_handler_seg, static_cast<uint16_t>(sim::int_handler_base + 4 * i)};
}

// The two words of the vector in the table at 0000:0000, offset first, as
// a PC's program reads and writes them.
FARADDR getvect(uint8_t n) {
    sim::Machine &m = sim::pc();
    // Four bytes per vector: number 0x74 has its offset at 0x01D0 and its segment at 0x01D2.
    uint16_t off = m.read16(0x0000, static_cast<uint16_t>(4 * n));
    uint16_t seg = m.read16(0x0000, static_cast<uint16_t>(4 * n + 2));
    return {seg, off};
}

void setvect(uint8_t n, FARADDR address) {
    sim::Machine &m = sim::pc();
    // The vector takes two writes, and an interrupt between them would jump to the new offset in
    // the old segment. Interrupts are therefore held off, and turned on again only if they were on
    // before, so that a caller who had disabled them keeps them disabled.
    bool was = m.interrupts_enabled;
    m.set_interrupt_flag(false);
    m.write16(0x0000, static_cast<uint16_t>(4 * n), address.off);
    m.write16(0x0000, static_cast<uint16_t>(4 * n + 2), address.seg);
    if (was)
        m.set_interrupt_flag(true);
}

void chainintr(FARADDR previous) {
    // The previous handler starts with zeroed registers, and what it leaves in them is discarded.
    REGS regs = {};
    sim::pc().call_interrupt_address(previous, -1, regs);
}

// Milliseconds to nanoseconds, widened first: 65535 ms is about 65.5 x 10^9 ns, too much for 32
// bits.
void delay(uint16_t ms) { sim::pc().wait(static_cast<uint64_t>(ms) * 1000000); }

void writeout(const char *text, uint16_t count) {
    // Without an output function the text is dropped.
    if (sim::pc().output)
        sim::pc().output(text, count);
}

// Leaves by an exception, so control does not come back to the caller.
void exitprogram(uint8_t status) { throw sim::ProgramExit{status}; }

// DOS's file calls: INT 0x21 as int86() makes it, the name or data where
// the program has it. Each is on the program's call stack while it runs,
// as an instrumented function would be, so that the trace names it.
namespace {

// Pushes a routine on the program's call stack for the lifetime of the object, so the entry is
// also removed when the DOS call leaves by an exception. A copy would pop the same entry twice,
// hence no copying.
class DosRoutine {
  public:
    explicit DosRoutine(const void *fn) {
        sim::CallStack &s = sim::program_calls;
        // Beyond the capacity the routine is not recorded, but depth still counts it, so that each
        // destructor matches its own push.
        if (s.depth < sim::CallStack::capacity)
            s.fn[s.depth] = fn;
        s.depth++;
        s.changes++;
        // Published last and with release order: a thread that reads it with acquire order also
        // sees the stack entry written above.
        sim::program_innermost.store(fn, std::memory_order_release);
    }
    ~DosRoutine() {
        sim::CallStack &s = sim::program_calls;
        if (s.depth > 0)
            s.depth--;
        s.changes++;
        // After the pop the caller is the innermost routine again.
        sim::program_innermost.store(s.at(0), std::memory_order_release);
    }
    DosRoutine(const DosRoutine &) = delete;
    DosRoutine &operator=(const DosRoutine &) = delete;
};

// Turns DOS's convention into one return value: with carry (bit 0 of the flags) set AX is an error
// code, otherwise the result is 0 and AX in r holds the call's own answer. The const is cast away
// because one parameter serves both directions; a call that fills the buffer must be given
// writable memory, as dosread() does.
uint16_t dos_call(REGS &r, const void *buffer) {
    sim::pc().interrupt(0x21, r, const_cast<void *>(buffer));
    return (r.flags & 1) ? r.ax : 0;
}

} // namespace

uint16_t doscreate(const char *name, uint16_t attributes, uint16_t *handle) {
    DosRoutine routine(reinterpret_cast<const void *>(&doscreate));
    REGS r = {};
    r.ax = 0x3C00;
    r.cx = attributes;
    uint16_t e = dos_call(r, name);
    // On an error AX holds the code and not a handle, so the caller's variable is left untouched;
    // the other calls with a result do the same.
    if (!e)
        *handle = r.ax;
    return e;
}

uint16_t dosopen(const char *name, uint8_t mode, uint16_t *handle) {
    DosRoutine routine(reinterpret_cast<const void *>(&dosopen));
    REGS r = {};
    r.ax = static_cast<uint16_t>(0x3D00 | mode);
    uint16_t e = dos_call(r, name);
    if (!e)
        *handle = r.ax;
    return e;
}

uint16_t dosread(uint16_t handle, void *buffer, uint16_t count, uint16_t *done) {
    DosRoutine routine(reinterpret_cast<const void *>(&dosread));
    REGS r = {};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    uint16_t e = dos_call(r, buffer);
    // Success does not mean count bytes: DOS reports fewer near the end of the file and 0 at it.
    if (!e)
        *done = r.ax;
    return e;
}

uint16_t doswrite(uint16_t handle, const void *buffer, uint16_t count, uint16_t *done) {
    DosRoutine routine(reinterpret_cast<const void *>(&doswrite));
    REGS r = {};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    uint16_t e = dos_call(r, buffer);
    if (!e)
        *done = r.ax;
    return e;
}

uint16_t dosseek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t *position) {
    DosRoutine routine(reinterpret_cast<const void *>(&dosseek));
    REGS r = {};
    // Made unsigned so that the halves split cleanly: an offset of -2 becomes CX = 0xFFFF and DX =
    // 0xFFFE.
    uint32_t o = static_cast<uint32_t>(offset);
    r.ax = static_cast<uint16_t>(0x4200 | origin);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(o >> 16);
    r.dx = static_cast<uint16_t>(o);
    uint16_t e = dos_call(r, nullptr);
    // DOS returns the new position in DX:AX, high word in DX.
    if (!e)
        *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
    return e;
}

uint16_t dosclose(uint16_t handle) {
    DosRoutine routine(reinterpret_cast<const void *>(&dosclose));
    REGS r = {};
    r.ax = 0x3E00;
    r.bx = handle;
    return dos_call(r, nullptr);
}

uint16_t dosdelete(const char *name) {
    DosRoutine routine(reinterpret_cast<const void *>(&dosdelete));
    REGS r = {};
    r.ax = 0x4100;
    return dos_call(r, name);
}
