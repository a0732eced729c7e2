// The program's own code as the virtual PC's processor runs it. The
// libraries and programs are compiled with -finstrument-functions
// (MODEX_SIM_PROGRAM_FLAGS): every function entry calls the hook below,
// and is a point between two instructions where time passes and an
// interrupt can come in, also in a loop that makes no access at all.
// Where the compiler has them, its basic-block hooks
// (-fsanitize-coverage=trace-pc) count the blocks, so that a loop without
// a call, as `while (!mousekey) {}`, also waits (Machine::blocks_passed).
// Entries and exits also keep the call stack (calls.h): the function is
// on it before an interrupt at its entry comes in.
#include "machine.h"
#include "calls.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace sim {
CallStack program_calls;

thread_local std::function<void(std::exception_ptr)> stranded;
std::atomic<const void *> program_innermost{nullptr};
std::atomic<bool> program_halted{false};

void halt_program_thread() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

void strand(std::exception_ptr e) {
    if (stranded)
        stranded(e);
    std::fputs("modex: the program was ended in a loop without calls, where nothing can take the end\n", stderr);
    std::abort();
}

namespace {
uint32_t blocks_left = idle_blocks;  // before the next blocks_passed()
}
} // namespace sim

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void *fn, void *) {
    if (sim::program_halted.load(std::memory_order_acquire))
        sim::halt_program_thread();
    sim::CallStack &s = sim::program_calls;
    if (s.depth < sim::CallStack::capacity)
        s.fn[s.depth] = fn;
    s.depth++;
    s.changes++;
    // What an interrupt coming in here throws (a fault, an end of the run)
    // cannot unwind through the function being entered: the compiler takes
    // the hook to throw nothing, and a function whose body throws nothing
    // otherwise is called without a way out for an exception; it ends in
    // std::terminate wherever a caller has handlers of its own. On a
    // program's thread it goes where a basic block's does (strand); the
    // try costs nothing until something is thrown.
    try {
        sim::function_entry(fn);
    } catch (...) {
        if (!sim::stranded)
            throw;
        sim::strand(std::current_exception());
    }
    sim::program_innermost.store(fn, std::memory_order_release);
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void *, void *) {
    if (sim::program_halted.load(std::memory_order_acquire))
        sim::halt_program_thread();
    sim::CallStack &s = sim::program_calls;
    if (s.depth > 0)
        s.depth--;
    s.changes++;
    sim::program_innermost.store(s.at(0), std::memory_order_release);
}

__attribute__((no_instrument_function)) void __sanitizer_cov_trace_pc() {
    if (--sim::blocks_left == 0) {
        if (sim::program_halted.load(std::memory_order_acquire))
            sim::halt_program_thread();
        sim::blocks_left = sim::idle_blocks;
        sim::blocks_passed();
    }
}

} // extern "C"
