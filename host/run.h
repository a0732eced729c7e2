// What the runner's two ways of running share.
#ifndef HOST_RUN_H
#define HOST_RUN_H

#include "host/runner.h"
#include "host/script.h"

#include <stdint.h>
#include <string>

namespace host {

struct Options {
    std::string name;         // the program's name, for messages
    bool window = false;
    int scale = 3;
    std::string mouse_file;   // empty: the built-in script
    std::string out = "modex-out";
    double timeout = 120;     // virtual seconds
    bool no_mouse = false;
    std::string font;
};

// Ends a run from outside the program, unwinding through it.
struct RunStop {
    int status;
    std::string message;
};

// Powers the virtual PC on for the run: font, mouse driver or none,
// standard output, no trace kept. False, with a message printed, if the
// font cannot be used.
bool start_machine(const Options &o);

// Runs entry to its end or to a RunStop; messages go to standard error.
int run_entry(const Options &o, ProgramEntry entry);

int run_headless(const Options &o, const Script &script, ProgramEntry entry);
int run_window(const Options &o, ProgramEntry entry);

// A count that changes whenever the displayed picture may have: writes
// to memory and ports, and software interrupts (a mode set).
uint64_t picture_changes();

// One refresh of a 60 Hz monitor, in nanoseconds.
constexpr uint64_t refresh_ns = 1000000000 / 60;

} // namespace host

#endif
