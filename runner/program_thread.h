// The program's entry called on a thread of its own, so that a run can
// end while the program spins in a loop without calls: the end comes up
// in a basic block's hook, which cannot unwind the program (see
// sim::stranded). That thread is then left waiting for good, and what
// ended the program is thrown here, on the caller's thread, as if the
// entry had thrown it. Everything else comes back as from entry() itself.
#ifndef RUNNER_PROGRAM_THREAD_H
#define RUNNER_PROGRAM_THREAD_H

#include "runner/runner.h"

namespace runner {

int call_program(ProgramEntry entry);

} // namespace runner

#endif
