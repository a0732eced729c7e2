// The page's call of the program (runner/program_thread.h): on the
// browser's one thread, where the run is. The browser's event loop is the
// host; the bound in host time is its own (it offers to stop a page that
// does not answer), so the page build has no watchdog thread.
#include "runner/program_thread.h"

namespace runner {

int call_program(const Options &, ProgramEntry entry) { return entry(); }

} // namespace runner
