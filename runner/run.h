// What the runner's two ways of running share.
#ifndef HOST_RUN_H
#define HOST_RUN_H

#include "runner/runner.h"
#include "runner/script.h"
#include "inspect/trace_writer.h"

#include <stdint.h>
#include <string>

namespace host {

struct Options {
    std::string name;         // the program's name, for messages
    std::string animation;    // the GIF's name in out, without .gif
    bool window = false;
    int scale = 3;
    bool scale_given = false;
    std::string mouse_file;   // empty: the program's own script, if it has one
    const char *default_script = nullptr;
    std::string out = "modex-out";
    uint64_t timeout_ns = 120'000'000'000;  // after the script's last event
    bool no_mouse = false;
    std::string font;
    std::string trace;                     // --trace FILE; empty: none
    TraceFilter trace_filter;              // --trace-only, --trace-from, --trace-to
    TraceWriter *trace_writer = nullptr;   // opened for trace before the run
    bool check = true;                     // the mouse library's contract checked
    bool strict = false;                   // its first fault ends the run
};

// Ends a run from outside the program, unwinding through it.
struct RunStop {
    int status;
    std::string message;
};

// Checks that the font can be read, with the system's reason when not.
bool check_font(const Options &o);

// Powers the virtual PC on for the run: font, mouse driver or none,
// standard output, no trace kept. False, with a message printed, if the
// font cannot be used.
bool start_machine(const Options &o);

// Runs entry to its end or to a RunStop, with the trace and the contract
// checker the options ask for; messages go to standard error.
int run_entry(const Options &o, ProgramEntry entry);

int run_headless(const Options &o, const Script &script, ProgramEntry entry);
int run_window(const Options &o, ProgramEntry entry);
// Whether this runner was built with its window (MODEX_WINDOW).
extern const bool window_built;

// A count that changes whenever the displayed picture may have: writes
// to memory and ports, and software interrupts (a mode set).
uint64_t picture_changes();

// One refresh of a 60 Hz monitor, in nanoseconds.
constexpr uint64_t refresh_ns = 1000000000 / 60;

} // namespace host

#endif
