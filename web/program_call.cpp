// The page's program runs on the browser's one thread, which its polling
// loops give back at each refresh: the program is called where the run
// is, and the bound in host time is the browser's own (it offers to stop
// a page that does not answer), not a thread that watches.
#include "runner/program_thread.h"
#include "runner/watchdog.h"

namespace runner {

int call_program(ProgramEntry entry) { return entry(); }

Watchdog::Watchdog(const std::string &name, sim::Machine &machine, uint64_t bound_ns, const std::string &what)
    : name_(name), what_(what), machine_(machine), bound_ns_(bound_ns) {}

Watchdog::~Watchdog() = default;

} // namespace runner
