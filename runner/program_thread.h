// How this build calls the program's entry, bounded in host time as the
// options say:
// - natively (program_thread.cpp) on a thread of its own, the program's
//   thread, so that a run can end while the program spins in a loop
//   without calls: the end comes up in a basic block's hook, which cannot
//   unwind the program (see sim::stranded). That thread is then left
//   waiting for good, and what ended the program is thrown here, on the
//   caller's thread, as if the entry had thrown it. Meanwhile the
//   watchdog (watchdog.h) keeps the bound in host time.
// - in the page (web/program_call.cpp) on the browser's one thread, where
//   the run is: the browser's event loop is the host, the program gives
//   it its turn at every refresh, and the bound in host time is the
//   browser's own (it offers to stop a page that does not answer). The
//   page build has no watchdog, as it has no thread to watch from.
// Everything else comes back as from entry() itself.
#ifndef RUNNER_PROGRAM_THREAD_H
#define RUNNER_PROGRAM_THREAD_H

#include "runner/session.h"

namespace runner {

int call_program(const Options &o, ProgramEntry entry);

} // namespace runner

#endif
