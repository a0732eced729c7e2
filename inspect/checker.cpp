/*
 * Judges a run's accesses against the mouse library's rules and reports breaches with the function
 * that caused them. observe() takes one access, asks by_mouse_library() whether a library routine
 * is on the call stack, and sends breaches to fault(), which drops repeats. The block forms of
 * observe() spare the work for blocks that cannot breach a rule. The verdict depends on the call
 * stack in sim::program_calls and on the cursor and registers as they stand at that moment, so
 * accesses must arrive as they happen; ended() comes after the last.
 */
#include "inspect/checker.h"

#include "inspect/trace_writer.h"
#include "mouse/mouse.h"
#include "mouse/library_state.h"
#include "platform/sim/calls.h"
#include "platform/vga.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <utility>

namespace inspect {

namespace {

// The mouse library's routines (the library's own list): an access made
// while one of them is running (directly or through its helpers) is the
// library's.
bool is_library_routine(const void *fn) {
    static const std::vector<const void *> routines = [] {
        size_t n = 0;
        const void *const *r = mouse_library_routines(n);
        std::vector<const void *> sorted(r, r + n);
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return std::binary_search(routines.begin(), routines.end(), fn);
}

enum class Cell { None, CursColor, SaveArea };

// The library's cell a write of width bytes at A000:off reaches, if any.
Cell mouse_cell(uint32_t off, int width) {
    // Each byte is tested, since a word may start outside a cell and end in it: one written at
    // FF9A also covers FF9B, which is CURSCOLOR.
    for (int i = 0; i < width; i++) {
        uint32_t o = off + static_cast<uint32_t>(i);
        if (o == CURSCOLOR)
            return Cell::CursColor;
        if (o >= SAVEAREA && o < SAVEAREA + SAVEAREA_SIZE)
            return Cell::SaveArea;
    }
    return Cell::None;
}

// Expects a cell other than None, as observe() makes sure of before it calls.
const char *cell_name(Cell c) {
    return c == Cell::CursColor ? "CURSCOLOR (A000:FF9B)" : "SAVEAREA (A000:FF9F to A000:FFB6)";
}

std::string at_time(uint64_t ns) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llu µs", static_cast<unsigned long long>(ns / 1000));
    return buf;
}

} // namespace

std::string describe_access(const sim::IoTable &io, const sim::Access &a) {
    TraceFields f = trace_fields(io, a);
    std::string s = f.op;
    if (f.where != "-")
        s += " " + f.where;
    if (f.value != "-")
        s += " " + f.value;
    if (f.reg != "-")
        s += " (" + f.reg + ")";
    return s;
}

Checker::Checker(sim::Machine &machine, Symbols &symbols, FaultReport report)
    : machine_(machine), symbols_(symbols), report_(std::move(report)) {
    // Interrupts counted before the checker existed are taken as looked at.
    handled_interrupts_ = sim::program_calls.interrupts;
}

// The stack as it was looked at last is kept: the calls below the first
// that differs are the same, and so is whether one of them is the
// library's; only those above it are looked up.
bool Checker::by_mouse_library() {
    const sim::CallStack &s = sim::program_calls;
    if (s.changes == library_known_at_)
        return library_;
    library_known_at_ = s.changes;
    // same becomes the number of outermost calls unchanged since the last look. With main, draw,
    // line in seen_ and main, draw, box on the stack it is 2, and at most box is looked up.
    uint32_t n = std::min(s.depth, sim::CallStack::capacity);
    uint32_t same = 0, kept = static_cast<uint32_t>(seen_.size());
    while (same < n && same < kept && seen_[same] == s.fn[same])
        same++;
    seen_.assign(s.fn, s.fn + n);
    // A library routine found among the unchanged calls still stands. Otherwise the search starts
    // again at the first changed call; the calls below that are already known not to be the
    // library's.
    if (first_library_ >= same) {
        first_library_ = UINT32_MAX;
        for (uint32_t i = same; i < n; i++)
            if (is_library_routine(s.fn[i])) {
                first_library_ = i;
                break;
            }
    }
    library_ = first_library_ < n;
    return library_;
}

void Checker::observe(const sim::Access &a) {
    // Comes before the access is judged, and is tried at each access until check_handler_entry()
    // has seen the mouse handler in this interrupt.
    if (machine_.in_interrupt && sim::program_calls.interrupts != handled_interrupts_)
        check_handler_entry();
    switch (a.op) {
    case sim::Op::Write8:
    case sim::Op::Write16: {
        bool video;
        uint32_t off = sim::video_offset(a, video);
        if (!video)
            return;
        bool shown = mouse_cursor_shown();
        Cell cell = mouse_cell(off, a.op == sim::Op::Write16 ? 2 : 1);
        if (!shown && cell == Cell::None)
            return;
        if (by_mouse_library()) {
            // the cells are the library's from its store of the colour on
            cells_taken_ = cells_taken_ || cell == Cell::CursColor;
            return;
        }
        // Before the library has stored its colour these addresses are ordinary video memory, so a
        // write there counts only if the cursor is shown. When both rules are broken the cell
        // fault wins, and one access yields one fault.
        bool on_cell = cell != Cell::None && cells_taken_;
        if (shown || on_cell) {
            if (on_cell)
                fault(Fault::MouseCells, sim::program_calls.at(0), sim::program_calls.at(1),
                      std::string("the mouse library's cell ") + cell_name(cell) + " written outside the library",
                      a.time, describe_access(machine_.io, a));
            else
                fault(Fault::VideoWhileShown, sim::program_calls.at(0), sim::program_calls.at(1),
                      "video memory written while the mouse cursor is shown (hide it around drawing of your own)",
                      a.time, describe_access(machine_.io, a));
        }
        return;
    }
    case sim::Op::Out8:
    case sim::Op::Out16:
        if (!sim::is_vga_port(a.addr))
            return;
        // The Map Mask is set either by a word to the index port, index in the low byte and mask
        // in the high one (0102 sets mask 01), or through the data port while that register is
        // selected. It is noted whoever writes it, for check_handler_entry() to name later.
        if ((a.addr == SEQ_INDEX && a.op == sim::Op::Out16 && (a.value & 0xFF) == SEQ_MAP_MASK) ||
            (a.addr == SEQ_DATA && a.reg == SEQ_MAP_MASK)) {
            mapmask_write_ = a;
            mapmask_fn_ = sim::program_calls.at(0);
            mapmask_written_ = true;
        }
        // only a handler that can come in finds, or leaves, the registers changed
        if (mouse_cursor_shown() && machine_.mouse.mask != 0 && !by_mouse_library())
            fault(Fault::RegisterWhileShown, sim::program_calls.at(0), sim::program_calls.at(1),
                  "a VGA register written while the mouse cursor is shown (hide it around drawing of your own)",
                  a.time, describe_access(machine_.io, a));
        return;
    case sim::Op::Int:
        // INT 10h with AH 00 sets a video mode: AX 0013 passes this test, AX 0F00 does not.
        if (a.value == 0x10 && (a.ax >> 8) == 0x00 && mouse_cursor_shown() && !by_mouse_library())
            fault(Fault::RegisterWhileShown, sim::program_calls.at(0), sim::program_calls.at(1),
                  "a video mode set while the mouse cursor is shown (hide it first)", a.time, describe_access(machine_.io, a));
        return;
    default: return;
    }
}

void Checker::observe_run(sim::Access first, uint64_t n, uint64_t step_ns) {
    bool video;
    uint32_t off = sim::video_offset(first, video);
    int width = first.op == sim::Op::Write16 ? 2 : 1;
    // 64 bits keep a long run from wrapping. 100 bytes at FF00 give FF64 here and miss the cells.
    // The range tested includes the gap between the two cells, which observe() then sorts out.
    uint64_t last = off + n * static_cast<uint64_t>(width);  // past the run
    bool cells = last > CURSCOLOR && off < static_cast<uint32_t>(SAVEAREA + SAVEAREA_SIZE);
    bool writes = first.op == sim::Op::Write8 || first.op == sim::Op::Write16;
    // An interrupt not yet looked at keeps even a harmless store from being skipped, as it may be
    // the handler's first access.
    if (writes && video && !mouse_cursor_shown() && !cells &&
        !(machine_.in_interrupt && sim::program_calls.interrupts != handled_interrupts_))
        return;
    AccessObserver::observe_run(first, n, step_ns);
}

void Checker::observe_repeated(sim::Access first, uint64_t n, uint64_t step_ns) {
    if (first.op == sim::Op::In8 || first.op == sim::Op::Read8 || first.op == sim::Op::Read16) {
        if (n > 0)
            observe(first);
        return;
    }
    AccessObserver::observe_repeated(first, n, step_ns);
}

void Checker::observe_copy(sim::Access read, sim::Access write, uint64_t n, uint64_t step_ns, bool down,
                           const uint8_t *values) {
    bool video;
    uint32_t first = sim::video_offset(write, video);
    // A downward copy starts at its highest byte; this moves first to the lowest, so that one
    // range test serves both directions. 16 bytes down from 1E0F begin at 1E00.
    if (down)
        first -= static_cast<uint32_t>(n - 1);
    bool cells = first + n > CURSCOLOR && first < static_cast<uint32_t>(SAVEAREA + SAVEAREA_SIZE);
    if (video && !mouse_cursor_shown() && !cells &&
        !(machine_.in_interrupt && sim::program_calls.interrupts != handled_interrupts_))
        return;
    AccessObserver::observe_copy(read, write, n, step_ns, down, values);
}

// At the first access of an interrupt that the mouse library's handler
// makes: the Map Mask that the interrupted routine left.
void Checker::check_handler_entry() {
    const sim::CallStack &s = sim::program_calls;
    uint32_t n = std::min(s.depth, sim::CallStack::capacity);
    bool handler = false;
    // Calls below interrupted_depth belong to the interrupted routine, which may itself be the
    // library's; only those from there on show that the mouse handler is running.
    for (uint32_t i = s.interrupted_depth; i < n && !handler; i++)
        handler = is_library_routine(s.fn[i]);
    if (!handler)
        return;  // not yet in the handler, or another interrupt
    // Marked before the mask is judged, so that an interrupt in good order is also looked at just
    // once.
    handled_interrupts_ = s.interrupts;
    uint8_t mask = machine_.vga.seq[SEQ_MAP_MASK] & 0x0F;
    if (!mouse_cursor_shown() || mask == 0x0F)
        return;
    // The fault is laid to the interrupted routine: with a depth of 3 that is fn[2], called from
    // fn[1]. Testing d first keeps d - 1 from wrapping at 0; a call the array does not hold
    // becomes null.
    uint32_t d = s.interrupted_depth;
    const void *fn = d >= 1 && d - 1 < sim::CallStack::capacity ? s.fn[d - 1] : nullptr;
    const void *caller = d >= 2 && d - 2 < sim::CallStack::capacity ? s.fn[d - 2] : nullptr;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "the mouse handler came in with the Map Mask at %02X, not all four planes (0F): it restores and "
                  "saves the block under the cursor in those planes only",
                  mask);
    std::string access = "the Map Mask as the reset left it";
    if (mapmask_written_)
        access = describe_access(machine_.io, mapmask_write_) + " in " + symbols_.name(mapmask_fn_) + " at " +
                 at_time(mapmask_write_.time) + " set it";
    fault(Fault::HandlerMapMask, fn, caller, std::string(buf) + "; it interrupted", machine_.clock.ns, access);
}

void Checker::fault(Fault kind, const void *fn, const void *caller, const std::string &what, uint64_t ns,
                    const std::string &access) {
    // A thousand pixels drawn from one wrong place give one line and count once, whatever their
    // times and addresses. The entry is made before the report, so it stands even if report_
    // throws.
    if (!reported_.emplace(static_cast<int>(kind), fn, caller).second)
        return;
    faults_++;
    std::string where = symbols_.name(fn);
    if (caller)
        where += " (called from " + symbols_.name(caller) + ")";
    report_(kind, what + ": " + where + " at " + at_time(ns) + ": " + access);
}

// Reports directly instead of through fault(), so that each vector gets a line of its own, and
// goes on after the first finding to name them all.
bool Checker::ended() {
    bool faulted = false;
    if (machine_.mouse.mask != 0) {
        faults_++;
        report_(Fault::HandlerInstalled, "the program ended with its mouse event handler still installed; on a PC "
                                         "the driver would go on calling into freed memory: call muninitialize() "
                                         "before the program ends");
        faulted = true;
    }
    for (uint8_t n : machine_.program_vectors()) {
        faults_++;
        FARADDR to = machine_.vector(n);
        char where[128], next[128];
        std::snprintf(where, sizeof where, "the program ended with interrupt vector %02Xh still at its handler ", n);
        std::snprintf(next, sizeof next, " (%04X:%04X); on a PC the next INT %02Xh would jump into freed memory",
                      to.seg, to.off, n);
        report_(Fault::VectorInstalled,
                where + symbols_.name(reinterpret_cast<const void *>(machine_.program_handler(to))) + next);
        faulted = true;
    }
    return faulted;
}

} // namespace inspect
