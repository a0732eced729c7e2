// The virtual PC: the processor's side of the machine (its accesses, the
// interrupt flag, software and hardware interrupts, far calls) and the
// devices it reaches, each in its own file: memory, the VGA, the 8254
// timer, the 8259 interrupt controller, the 8042 keyboard controller, the
// speaker, the FM synthesis chip, the mouse driver, the BIOS's and DOS's services, the clock. The
// board table (board.h) lists them with their ports and lines; this is
// the one piece that holds every device, and the platform functions of
// platform/pc.h drive the machine through it.
#ifndef SIM_MACHINE_H
#define SIM_MACHINE_H

#include "../pc.h"
#include "beam.h"
#include "calls.h"
#include "clock.h"
#include "dos_files.h"
#include "font.h"
#include "io.h"
#include "keyboard.h"
#include "memory.h"
#include "mouse_driver.h"
#include "opl.h"
#include "pic.h"
#include "pit.h"
#include "scheduler.h"
#include "speaker.h"
#include "trace.h"
#include "vga.h"

#include <stdint.h>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// Where the video BIOS keeps its 8x8 character table (vector 0x43).
constexpr uint16_t font_seg = 0xC000;
constexpr uint16_t font_off = 0x3000;

// The virtual PC's ROM code that interrupt vectors lead to: the service of
// INT n has its entry at F000:D000 + 4n; at F000:FF53 is an IRET, where
// the BIOS points the vectors it has no service for.
constexpr FARADDR service_entry(uint8_t n) { return {0xF000, static_cast<uint16_t>(0xD000 + 4 * n)}; }
constexpr FARADDR iret_entry = {0xF000, 0xFF53};

// Where farhandler() places the far handlers: F000:E000 + 4i.
constexpr uint16_t far_handler_seg = 0xF000, far_handler_base = 0xE000;

// Where interrupthandler() places the program's interrupt handlers:
// F000:C000 + 4i, the first of them i = 0.
constexpr uint16_t int_handler_seg = 0xF000, int_handler_base = 0xC000, int_handler_limit = 0xD000;

// Consecutive function entries of the program without an access that make
// a loop that waits: time then moves on to the next scheduled event that
// is not the timer's.
constexpr uint32_t idle_entries = 1000;

// The same for a loop of the program's basic blocks (cpu.cpp counts them)
// without an access or a function entry: after this many, time moves on.
// It is far more than any loop that computes something takes between two
// accesses, so that such a loop runs as it always did.
constexpr uint32_t idle_blocks = 1u << 16;

// A read that gives the same value as the polled_reads - 1 reads just
// before it, of the same port or memory address, with nothing made between
// them (no other access, no call or return of the program's, no time
// passed), is taken for
// a loop that waits for that value to change: the reads it would make
// before the value can change (the port's device tells when; memory
// changes only through an access or an event) and before anything falls
// due are made at once, each counted, charged and traced at its own
// moment, and the loop's next read is the one that may see the change.
constexpr uint32_t polled_reads = 3;

// What the program did that would have crashed a PC: an INT through a
// null vector, a far call to where there is no code.
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Machine {
    Memory memory;
    Vga vga;
    // The picture as the beam draws it: caught up before every change of
    // what it shows (the video memory's writes, the VGA's ports, a mode set).
    Beam beam{vga};
    Pit pit;
    Pic pic;
    MouseDriver mouse;
    Keyboard keyboard;
    Speaker speaker;
    Opl opl;  // the FM synthesis card
    Clock clock;
    Trace trace;
    IoTable io;
    Scheduler scheduler;
    bool interrupts_enabled = true;            // the CPU's interrupt flag
    bool in_interrupt = false;                 // an interrupt is being served: none other comes in
    uint64_t accesses = 0;                     // accesses made so far
    uint32_t entries_since_access = 0;         // function entries since the last access
    // Moves whenever the program makes progress that the machine can see
    // (an access, a change of its calls that blocks_passed() finds, time
    // passing). Only the program's thread writes it; the runner's watchdog
    // reads it on another (release order: what it did before is seen by
    // the watchdog's acquire loads).
    std::atomic<uint64_t> progress{0};
    void moved() { progress.store(progress.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // Nonzero while the machine runs the runner's own work at a moment of
    // virtual time (at_time(): the monitor's refresh with its pictures and
    // sound, a snapshot, the script's events): time the watchdog does not
    // count against the program. Only the program's thread writes it.
    std::atomic<uint32_t> host_work{0};
    std::function<void(REGS &)> services[256]; // the ROM code at service_entry(n)
    std::vector<FARHANDLER> far_handlers;      // reached through farhandler()
    std::vector<INTHANDLER> int_handlers;      // reached through interrupthandler()
    std::function<void(const char *, size_t)> output;  // standard output
    std::function<void()> before_mode_set;  // called by the video BIOS before it sets a mode
    // A port no device answers: it reads 0xFF and writes go nowhere, as on
    // a PC whose bus floats. The first access to each is kept here and
    // told to unanswered (the port, whether it was a write, the program's
    // innermost function), so that a program that relies on hardware the
    // virtual PC lacks finds out at once.
    std::vector<uint16_t> unanswered_ports;
    std::function<void(uint16_t port, bool write, const void *fn)> unanswered;
    DosFiles files;                          // DOS's files, in the run's folder
    int64_t calendar_start = 946684800;      // the date and time at power-on (calendar.h)
    // The machine's warnings (a service it lacks, a refused file name),
    // and the name of the program's function at an address, for them.
    std::function<void(const std::string &)> warn;
    std::function<std::string(const void *)> function_name;
    // For the file calls of platform/pc.h: their name or data, in the
    // program's own memory, in place of DS:DX, while the service of their
    // INT runs (interrupt()'s buffer); null for int86()'s calls and for
    // whatever an interrupt handler calls meanwhile.
    void *host_buffer = nullptr;
    // What a service does with a function it does not serve, and what a
    // program's INT through a vector at the IRET gets: a warning, once
    // for each interrupt and function, naming the caller; carry set and
    // AX unchanged, as an empty BIOS returns.
    void unserved(uint8_t intno, REGS &regs);
    bool absent[256] = {};  // interrupts whose absence is the PC's make-up: unserved without a warning
    // Whether a polling loop's reads are made at once (polled_reads); off,
    // each read goes the whole way, for the tests that compare the two.
    bool skip_polling = true;

    Machine();
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // Accesses of the program, each traced, charged and a point at which an
    // interrupt may come in. A software interrupt goes where its vector
    // points: a ROM service, an IRET, or a MachineFault when the vector is
    // null or leads anywhere else.
    // program: a read the program made itself (inportb, peek, peekb), which
    // may be a polling loop's (polled_reads); the machine's own never are.
    uint8_t read8(uint16_t seg, uint16_t off, bool block = false, bool program = false);
    uint16_t read16(uint16_t seg, uint16_t off, bool program = false);
    void write8(uint16_t seg, uint16_t off, uint8_t value, bool block = false);
    void write16(uint16_t seg, uint16_t off, uint16_t value, bool block = false);
    void out8(uint16_t port, uint8_t value);
    void out16(uint16_t port, uint16_t value);
    uint8_t in8(uint16_t port, bool program = false);
    // buffer: host_buffer for the service, set once the INT has let in
    // what was due (an interrupt comes wholly before a service, or after
    // it) and put back as it was when the service returns.
    void interrupt(uint8_t intno, REGS &regs, void *buffer = nullptr);
    void set_interrupt_flag(bool enabled);
    // count byte (word) writes of value at ascending offsets, each traced
    // and a point where an interrupt can come in, as rep stosb (stosw).
    void fill8(uint16_t seg, uint16_t off, uint8_t value, uint16_t count);
    void fill16(uint16_t seg, uint16_t off, uint16_t value, uint16_t count);
    // count byte reads, each followed by the write of its byte, at
    // ascending offsets (descending when down), as rep movsb: every access
    // traced and a point where an interrupt can come in.
    void copy8(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint16_t count, bool down);

    // A function entry of the program: no access, but it costs an access's
    // time and lets due interrupts in; the idle_entries-th in a row moves
    // time on to the next scheduled event.
    // (inline: the hook of every function entry of the program calls it)
    void function_entry() {
        // progress for the watchdog: the accesses around the calls, or the
        // skip after idle_entries of them
        clock.ns += clock.access_ns;
        if (++entries_since_access >= idle_entries) {
            entries_since_access = 0;
            skip_to_next_scheduled();
        }
        if (clock.ns >= due_ns_ || accesses >= due_access_ || due_changed_)
            deliver_due();
    }
    // Called after every idle_blocks basic blocks of the program: when none
    // of them made an access or a function entry, the program is spinning,
    // and time moves on to the next scheduled event as for idle_entries.
    void blocks_passed();
    // Whether the program is spinning now: its last idle_blocks blocks
    // made no access and no call, and it has made none since.
    bool spinning() const;

    // Untraced physical store, for the BIOS.
    void poke_physical(uint32_t address, uint8_t value);
    // Interrupt vectors, untraced.
    void set_vector(uint8_t n, FARADDR address);
    FARADDR vector(uint8_t n) const;
    // services[n] = service, vector n to service_entry(n).
    void install_service(uint8_t n, std::function<void(REGS &)> service);
    // INT n as ROM code makes it (the BIOS's INT 0x1C): through the vector,
    // untraced and without cost; a MachineFault where it leads nowhere.
    void call_vector(uint8_t n, REGS &regs);
    // What an interrupt through a vector at address does (INT n, or a
    // handler's chainintr() when n < 0): a ROM service, an IRET or a
    // handler of the program's, entered with the flag clear and left with
    // it as it was; a MachineFault anywhere else.
    void call_interrupt_address(FARADDR address, int n, REGS &regs);
    // The handler of the program's that address leads to, or nullptr.
    INTHANDLER program_handler(FARADDR address) const;
    // The vectors that lead to a handler of the program's.
    std::vector<uint8_t> program_vectors() const;

    // Deliver an interrupt before the n-th access from now (n >= 1).
    void interrupt_after(uint64_t n, std::function<void()> service);
    // Deliver an interrupt once virtual time reaches ns.
    void interrupt_at(uint64_t ns, std::function<void()> service);
    // Drops every interrupt still waiting (the timer's requests stay).
    void clear_interrupts() { scheduler.clear_interrupts(); }
    // Let virtual time run to the next scheduled event of any kind (a BIOS
    // that waits with interrupts enabled), delivering what falls due;
    // untraced.
    void idle();
    // Let virtual time run for ns, delivering what falls due on the way;
    // traced as one Wait.
    void wait(uint64_t ns);
    // Runs service as an interrupt: with the flag clear, no other interrupt
    // coming in until it returns (enable() inside changes only the flag),
    // and the flag as it was afterwards, also when the service throws.
    // Inside an interrupt, just runs it.
    void run_interrupt(const std::function<void()> &service);

    // Something outside the processor at a moment of virtual time, whatever
    // the interrupt flag: the monitor's refresh, a photograph, the end of a
    // run. It is not an interrupt and makes no access; it runs at the first
    // access, function entry or wait that reaches ns.
    void at_time(uint64_t ns, std::function<void()> happening);

    // Calls the handler that farhandler() gave this address for; a
    // MachineFault for any other address.
    void call_far(FARADDR address, const REGS &regs);

    // The BIOS tick count at 0040:006C, as RAM holds it.
    uint32_t ticks() const;

  private:
    std::set<uint32_t> unserved_warned_;
    uint64_t blocks_seen_ = ~0ull;  // accesses and calls at the last blocks_passed()
    bool spinning_ = false;
    bool due_changed_ = false;    // set by a device whose requests may have changed
    uint64_t due_ns_ = 0;         // no event can be due before this time ...
    uint64_t due_access_ = 0;     // ... nor before this access
    void step() {
        if (program_halted.load(std::memory_order_acquire))
            halt_program_thread();
        accesses++;
        moved();
        entries_since_access = 0;
        clock.ns += clock.access_ns;
        if (clock.ns >= due_ns_ || accesses >= due_access_ || due_changed_)
            deliver_due();
    }
    void note(Access a) {
        a.time = clock.ns;
        trace.record(a);
        moved();  // after the trace's observers too, for the watchdog's view
    }
    bool accepting() const { return interrupts_enabled && !in_interrupt; }
    void deliver_due();
    void host_work_for(const std::function<void()> &work);
    void run_until(uint64_t ns);
    void skip_to_next_scheduled();
    void hardware_interrupt(uint8_t vector);
    uint64_t quiet_accesses() const;
    void check_answered(uint16_t port, bool write);
    void store_run(uint32_t address, uint8_t value, uint32_t count);
    bool copy_latched(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, uint32_t n, bool down);
    std::vector<uint8_t> copy_values_;  // the bytes copy_latched's reads gave
    // The last read the program made, for polled_reads.
    struct Polled {
        Op op = Op::Wait;          // none
        uint16_t seg = 0, addr = 0;
        uint16_t value = 0;
        int16_t reg = -1;
        uint64_t calls = ~0ull;    // the program's call stack's changes at it
        uint32_t same = 0;         // reads in a row that gave value
        uint64_t after = ~0ull;    // the machine's accesses right after it
        uint64_t ns = ~0ull;       // and its virtual time
    } polled_;
    // This read of the program's reads the place its last did, and nothing
    // was made since (no access, no call or return, no time passed).
    bool polls_again(Op op, uint16_t seg, uint16_t addr, bool program) const;
    void polled(const Access &a, bool program, bool again, uint64_t steady_until);
    uint8_t raw_read(uint32_t address);
    void raw_write(uint32_t address, uint8_t value);
};

// The machine the platform functions drive: the one power_on() turned on
// last. Reading it turns nothing on; before the first power_on() it is a
// std::logic_error.
Machine &pc();

// Turns the machine on anew: memory cleared, every interrupt vector at the
// IRET, devices reset, the timer running with IRQ 0 unmasked, the BIOS's
// timer service and the video BIOS installed with its font and mode 0x03
// set, the mouse driver present, clock and tick count at 0, trace empty.
// The font is read once per path and kept.
void power_on(const std::string &font_path = configured_font_path());

// Machine::function_entry() and blocks_passed() of the machine that is
// on, if one is.
extern Machine *machine_on;  // the machine that is on, or null
inline void function_entry() {
    if (machine_on)
        machine_on->function_entry();
}
void blocks_passed();

// The program's routines that only look at what an interrupt changes (the
// mouse library's button queries), set by the runner: an entry of one,
// with no access since the last, counts as idle_entries / 4 entries, so
// that a loop waiting on them lets time move on after a few turns instead
// of a thousand entries.
void set_polling_functions(const std::vector<const void *> &functions);
// function_entry() for fn, weighed as above.
void function_entry(const void *fn);

// Raised by exitprogram() on the virtual PC.
struct ProgramExit {
    uint8_t status;
};

} // namespace sim

#endif
