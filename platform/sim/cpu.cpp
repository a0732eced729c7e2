// The program's own code as the virtual PC's processor runs it. The
// libraries and programs are compiled with -finstrument-functions
// (MODEX_SIM_PROGRAM_FLAGS): every function entry calls the hook below,
// and is a point between two instructions where time passes and an
// interrupt can come in, also in a loop that makes no access at all.
// Entries and exits also keep the call stack (calls.h): the function is
// on it before an interrupt at its entry comes in.
#include "machine.h"
#include "calls.h"

namespace sim {
CallStack program_calls;
}

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void *fn, void *) {
    sim::CallStack &s = sim::program_calls;
    if (s.depth < sim::CallStack::capacity)
        s.fn[s.depth] = fn;
    s.depth++;
    s.changes++;
    sim::function_entry();
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void *, void *) {
    sim::CallStack &s = sim::program_calls;
    if (s.depth > 0)
        s.depth--;
    s.changes++;
}

} // extern "C"
