// The program's own code as the virtual PC's processor runs it. The
// libraries and programs are compiled with -finstrument-functions
// (MODEX_SIM_PROGRAM_FLAGS): every function entry calls the hook below,
// and is a point between two instructions where time passes and an
// interrupt can come in, also in a loop that makes no access at all.
#include "machine.h"

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void *, void *) { sim::function_entry(); }

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void *, void *) {}

} // extern "C"
