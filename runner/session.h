// The run session that the runner's two ways of running, headless and in a
// window, share with its command line (command_line.cpp): the options, the
// machine started for the run, the program run to its end with the trace
// and the checker watching, and the checks of standard output. The
// runner's public interface is runner.h.
#ifndef RUNNER_SESSION_H
#define RUNNER_SESSION_H

#include "runner/runner.h"
#include "runner/script.h"
#include "inspect/trace_writer.h"
#include "platform/sim/machine.h"
#include "platform/sim/scanout.h"

#include <stdint.h>
#include <functional>
#include <string>

namespace runner {

struct Options {
    std::string name;         // the program's name, for messages
    std::string invoked;      // the command as given (argv[0]), for "see ... --help"
    std::string animation;    // the GIF's name in out, without .gif
    bool window = false;
    int scale = 3;
    bool scale_given = false;
    std::string mouse_file;   // empty: the program's own script, if it has one
    const char *default_script = nullptr;
    std::string out = "modex-out";
    uint64_t timeout_ns = 120'000'000'000;  // after the script's last event
    bool no_mouse = false;
    bool no_fm = false;  // no FM synthesis card at ports 0x388-0x389
    std::string font;
    std::string trace;                     // --trace FILE; empty: none
    inspect::TraceFilter trace_filter;     // --trace-only, --trace-from, --trace-to
    bool check = true;                     // the mouse library's contract checked
    bool strict = false;                   // its first fault ends the run
    bool mute = false;                     // no sound: no WAV, no audio in the window
    std::string dir;                       // --dir DIR, the program's DOS files; empty: the default
    bool date_given = false;               // --date
    int64_t date = 0;                      // its date and time (platform/sim/calendar.h)
};

// Ends a run from outside the program, unwinding through it.
struct RunStop {
    int status;
    std::string message;
    bool halted = false;  // by the watchdog: the program's thread was left where it was
};

// Parses the command line into o (name, animation and font set before);
// -1 to run, else the status to end with, its one-line message printed.
int parse_options(Options &o, int argc, char **argv);

// Checks that the font can be read, with the system's reason when not.
bool check_font(const Options &o);

// Powers the virtual PC on for the run: font, mouse driver or none,
// standard output, no trace kept. False, with a message printed, if the
// font cannot be used.
bool start_machine(const Options &o);

// Runs entry to its end or to a RunStop, with the trace (if trace, opened
// before the run) and the contract checker the options ask for; messages
// go to standard error.
int run_entry(const Options &o, inspect::TraceWriter *trace, ProgramEntry entry);

// This build's hosts of the two runs, each starting the machine and
// running entry to its end: the live run (--window, live_run.h) in the
// SDL window (window.cpp; no_window.cpp refuses it when the runner is
// built without, MODEX_WINDOW=OFF) or the page (web/page.cpp); the
// scripted run (--headless, scripted_run.h) with its files (headless.cpp)
// or in the page.
int run_live(const Options &o, inspect::TraceWriter *trace, ProgramEntry entry);
int run_scripted(const Options &o, const Script &script, inspect::TraceWriter *trace, ProgramEntry entry);
// Whether this build has a host for live runs: the window (MODEX_WINDOW),
// or the page.
extern const bool window_built;

// A count that changes whenever the displayed picture may have: writes
// to memory and ports, and software interrupts (a mode set).
uint64_t picture_changes();

// The step of every refresh: whether the picture may have changed since
// the last look, so that it is scanned out again only then.
class PictureChanges {
  public:
    bool since_last_look() {
        uint64_t n = picture_changes();
        if (n == seen_)
            return false;
        seen_ = n;
        return true;
    }

  private:
    uint64_t seen_ = ~0ull;
};

// The monitor's refresh, at every frame the adapter completes (the beam
// reaching the vertical retrace, at the rate the CRT Controller's timing
// gives: 59.71 Hz in the planar mode, 70.09 Hz in mode 0x13), that headless
// and window both run: before_look, then the completed frame handed to
// show if it differs from the one shown before, then after_look, and the
// next refresh scheduled. A timing no monitor would run at (slower than
// 10 or faster than 200 frames a second) is refreshed every refresh_ns.
class MonitorRefresh {
  public:
    using Show = std::function<void(const sim::Frame &)>;  // the frame valid during the call
    MonitorRefresh(sim::Machine &machine, Show show) : machine_(machine), show_(std::move(show)) {}
    MonitorRefresh(const MonitorRefresh &) = delete;
    MonitorRefresh &operator=(const MonitorRefresh &) = delete;

    std::function<void()> before_look, after_look;  // each may be empty

    // The first refresh now, and the others from it on.
    void start_now() { refresh(); }
    // The first refresh at virtual time ns.
    void start_at(uint64_t ns);

    // The last completed frame, now, if it differs from the one shown
    // before (at a refresh or another of these).
    void look();
    // What made the frames shown: the beam, which says which rows each
    // change of the picture reached (changes(), first_changed()).
    const sim::Beam &beam() const { return machine_.beam; }

  private:
    void refresh();

    sim::Machine &machine_;
    Show show_;
    uint64_t seen_ = ~0ull;  // the beam's changes() at the last frame shown
};

// Standard output complete: what could not be written, the program's
// bytes or the runner's own text, is named and fails the run (status 125)
// unless it failed already.
int finish_stdout(const Options &o, int status);

// One refresh of a 60 Hz monitor, in nanoseconds: the refresh of a timing
// no monitor runs at.
constexpr uint64_t refresh_ns = 1000000000 / 60;

} // namespace runner

#endif
