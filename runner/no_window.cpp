// The runner built without its window (MODEX_WINDOW=OFF): headless only.
#include "hostio/message.h"
#include "runner/session.h"

#include <cstdio>

namespace runner {

const bool window_built = false;

int run_live(const Options &o, inspect::TraceWriter *, ProgramEntry) {
    hostio::message(o.name, "no window: this runner was built without one (MODEX_WINDOW=OFF); run with --headless");
    return EXIT_RUNNER;
}

} // namespace runner
