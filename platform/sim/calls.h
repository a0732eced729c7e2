// The program's calls as its instrumented function entries and exits
// report them (cpu.cpp): the innermost function at any access, for the
// runner's trace and contract checker. Unwinding by an exception runs the
// exits too, so the stack stays in step with the program's.
#ifndef SIM_CALLS_H
#define SIM_CALLS_H

#include <stdint.h>

#include <atomic>
#include <exception>
#include <functional>

namespace sim {

struct CallStack {
    static constexpr uint32_t capacity = 4096;
    const void *fn[capacity];  // entry addresses, outermost first
    uint32_t depth = 0;        // calls open now; beyond capacity only counted
    uint64_t changes = 0;      // entries and exits so far: the stack is as it was while this stays
    // Interrupts served so far, and the depth when the last came in: the
    // calls below it are those of the routine it interrupted.
    uint64_t interrupts = 0;
    uint32_t interrupted_depth = 0;

    // The function n levels out from the innermost (0: the innermost), or
    // nullptr when there is none or it lies beyond the capacity.
    const void *at(uint32_t n) const {
        return n < depth && depth - 1 - n < capacity ? fn[depth - 1 - n] : nullptr;
    }
};

// The calls of the program the virtual PC runs (one program thread).
extern CallStack program_calls;

// What ends the program while it spins in a loop without calls, or at a
// function's entry (an interrupt's exitprogram(), a stop of the run, a
// fault), comes up in the hook of a basic block or of the entry, which
// the compiler takes to throw nothing: it cannot unwind the program from
// there. It goes to this thread's
// handler instead, which takes it to whoever ran the program and never
// returns; without one the process ends.
extern thread_local std::function<void(std::exception_ptr)> stranded;
[[noreturn]] void strand(std::exception_ptr e);

// The innermost function of the program's calls as the hooks of its
// entries and exits leave it, for another thread to read (the runner's
// watchdog, which names it): stored with release order as each hook ends,
// so that what the program's thread did before is seen by a thread that
// loads it with acquire order.
extern std::atomic<const void *> program_innermost;

// Set when the run was ended from outside while the program's thread spun
// where nothing could take the end (the runner's bound in host time): the
// thread, if it ever comes out of its loop, stops for good at its next
// hook or access, touching nothing, while the run's outputs are finished.
extern std::atomic<bool> program_halted;
[[noreturn]] void halt_program_thread();

} // namespace sim

#endif
