/*
 * Turns a command line into one run of a program on the virtual PC and its outcome into an exit
 * status. run_program fills Options with defaults, lets parse_options override them, installs the
 * signal handling and then goes to the window or the headless run. A mouse script is loaded for
 * headless runs only. start_machine and run_entry are the steps for powering the machine on and
 * for calling the program; run_entry turns the exceptions that end a program into statuses. The
 * machine itself is shared state, reached through sim::pc().
 */
#include "host/runner.h"

#include "host/message.h"
#include "host/run.h"
#include "host/signals.h"
#include "platform/sim/bus.h"
#include "platform/sim/mouse.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace host {

namespace {

void usage(const Options &o, FILE *to) {
    // The %*s prints an empty string padded to the length of the name, which puts the second
    // line's options under the first's: 10 spaces for modex-demo.
    std::fprintf(to,
                 "Usage: %s [--window [--scale N] | --headless [--mouse FILE] [--out DIR] [--timeout S]]\n"
                 "       %*s [--no-mouse] [--font FILE]\n"
                 "Runs the program on the virtual PC (VGA, BIOS, timer, mouse driver).\n"
                 "\n"
                 "  --window      a window in real time; the host mouse over it drives the virtual\n"
                 "                mouse (the default when there is a display, $DISPLAY or\n"
                 "                $WAYLAND_DISPLAY)\n"
                 "  --scale N     window pixels per VGA pixel, 2 to 16 (default 3), made smaller\n"
                 "                with a message when the window would not fit on the screen\n"
                 "  --headless    no window: virtual time, the mouse from a script, and pictures:\n"
                 "                DIR/final.png, the last frame shown in the planar mode;\n"
                 "                DIR/NAME.png for each snapshot line of the script;\n"
                 "                DIR/%s.gif, every change of the picture with its duration\n"
                 "                (the default without a display)\n"
                 "  --mouse FILE  the mouse script (default: %s):\n"
                 "                lines 'TIME move X Y', 'TIME press B', 'TIME release B',\n"
                 "                'TIME snapshot NAME'; TIME in virtual seconds up to %llu (a day),\n"
                 "                B left, right, middle or a '+'-joined set, '#' starts a comment\n"
                 "  --out DIR     where the pictures go (default: modex-out); created when the\n"
                 "                run starts\n"
                 "  --timeout S   end a program still running S virtual seconds after the script's\n"
                 "                last event, or after its start without one (default 120, at\n"
                 "                most %llu)\n"
                 "  --no-mouse    a PC without a mouse driver\n"
                 "  --font FILE   the video BIOS's 8x8 font: a VGA BIOS image or an 8x8 PSF\n"
                 "                console font (default: $MODEX_FONT, else %s)\n"
                 "  -h, --help    this text\n"
                 "\n"
                 "Standard output carries what the program writes; the runner's messages go to\n"
                 "standard error. Exit status: the program's own, or\n"
                 "  %d  --timeout ended the program\n"
                 "  %d  the runner's own error: bad option or script, font, display, pictures\n"
                 "  %d  the window was closed before the program ended\n"
                 "  %d  (reserved: a contract fault under --strict)\n"
                 "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), unfinished files removed\n",
                 o.name.c_str(), static_cast<int>(o.name.size()), "", o.animation.c_str(),
                 o.default_script ? "the program's own script" : "none, no mouse events",
                 static_cast<unsigned long long>(max_run_seconds), static_cast<unsigned long long>(max_run_seconds),
                 sim::default_font_path, EXIT_TIMEOUT, EXIT_RUNNER, EXIT_CLOSED, EXIT_STRICT);
}

bool have_display() {
    const char *x = std::getenv("DISPLAY"), *w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

// One line: what is wrong, the bad value quoted in part, where help is.
int bad_usage(const Options &o, const std::string &what, const char *arg = nullptr) {
    std::string quoted = arg ? " '" + excerpt(arg) + "'" : "";
    std::fprintf(stderr, "%s: %s%s (see %s --help)\n", o.name.c_str(), what.c_str(), quoted.c_str(),
                 o.name.c_str());
    return EXIT_USAGE;
}

// A program that ends must have taken its mouse handler out: on a PC the
// driver would go on calling into the memory it leaves.
int ended(const Options &o, int status) {
    // A nonzero event mask is taken as a handler still installed. This only warns: the program's
    // status passes through unchanged.
    if (sim::pc().mouse.mask != 0)
        std::fprintf(stderr,
                     "%s: warning: the program ended with its mouse event handler still installed; on a PC the "
                     "driver would go on calling into freed memory\n",
                     o.name.c_str());
    return status;
}

// Virtual seconds as nanoseconds, from 0 (excluded) to max_run_seconds.
bool parse_seconds(const char *s, uint64_t &ns) {
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    // Rejects an empty string, trailing text such as "5s", and values out of double's range, which
    // set errno. Written as !(v > 0), the test also refuses NaN, for which v <= 0 would be false.
    if (!*s || *end || errno || !(v > 0) || v > static_cast<double>(max_run_seconds))
        return false;
    // Rounds to the nearest nanosecond: 0.1 gives 100000000, while 1e-10 gives 0 and is refused by
    // the next line although it is above zero.
    ns = static_cast<uint64_t>(v * 1e9 + 0.5);
    return ns > 0;
}

// Parses the command line into o; -1 to run, else the status to end with.
int parse_options(Options &o, int argc, char **argv) {
    int mode = 0;  // 'w' window, 'H' headless, 0 by the display
    // The last option seen that needs a headless run. It can be judged only after the loop, since
    // --window may follow it or the mode may come from the display.
    const char *headless_only = nullptr;
    static const option options[] = {
        {"window", no_argument, nullptr, 'w'},     {"headless", no_argument, nullptr, 'H'},
        {"scale", required_argument, nullptr, 's'}, {"mouse", required_argument, nullptr, 'm'},
        {"out", required_argument, nullptr, 'o'},   {"timeout", required_argument, nullptr, 't'},
        {"no-mouse", no_argument, nullptr, 'n'},    {"font", required_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},        {nullptr, 0, nullptr, 0},
    };
    // getopt's own messages are turned off because bad_usage prints them in the runner's form.
    opterr = 0;
    optind = 1;
    int c;
    // The leading ':' makes getopt_long return ':' for a missing value, which keeps that case
    // apart from an unknown option.
    while ((c = getopt_long(argc, argv, ":h", options, nullptr)) != -1) {
        switch (c) {
        case 'w':
        case 'H':
            // Repeating the same mode is accepted; only a mix of the two is an error.
            if (mode && mode != c)
                return bad_usage(o, "--window and --headless exclude each other");
            mode = c;
            break;
        case 's': {
            char *end = nullptr;
            errno = 0;
            long v = std::strtol(optarg, &end, 10);
            // The range is checked while the value is still a long, so the cast to int below
            // cannot cut it short.
            if (!*optarg || *end || errno || v < 2 || v > 16)
                return bad_usage(o, "--scale takes a whole number from 2 to 16, not", optarg);
            o.scale = static_cast<int>(v);
            o.scale_given = true;
            break;
        }
        case 'm':
            // An empty mouse_file means that --mouse was not given, so an empty name here would
            // silently select the default script.
            if (!*optarg)
                return bad_usage(o, "--mouse needs a file name, not ''");
            o.mouse_file = optarg;
            headless_only = "--mouse";
            break;
        case 'o':
            if (!*optarg)
                return bad_usage(o, "--out needs a folder name, not ''");
            o.out = optarg;
            headless_only = "--out";
            break;
        case 't':
            if (!parse_seconds(optarg, o.timeout_ns))
                return bad_usage(o,
                                 "--timeout takes virtual seconds above 0 and at most " +
                                     std::to_string(max_run_seconds) + " (a day), not",
                                 optarg);
            headless_only = "--timeout";
            break;
        case 'n': o.no_mouse = true; break;
        case 'f':
            if (!*optarg)
                return bad_usage(o, "--font needs a file name, not ''");
            o.font = optarg;
            break;
        // Help ends the parsing at once: options after it are not looked at, and status 0 makes
        // run_program return without a run.
        case 'h': usage(o, stdout); return 0;
        case ':': return bad_usage(o, "an option needs a value:", argv[optind - 1]);
        default: return bad_usage(o, "unknown option", argv[optind - 1]);
        }
    }
    // Words that are not options remain from optind on, and the runner takes none.
    if (optind < argc)
        return bad_usage(o, "unexpected argument", argv[optind]);
    // Without an explicit mode, a window needs both a build with window support and a display;
    // otherwise the run is headless.
    if (!mode)
        mode = window_built && have_display() ? 'w' : 'H';
    o.window = mode == 'w';
    if (o.window && headless_only)
        return bad_usage(o, std::string(headless_only) + " is for --headless runs (--mouse, --out, --timeout)");
    if (!o.window && o.scale_given)
        return bad_usage(o, "--scale is for --window runs");
    return -1;
}

} // namespace

uint64_t picture_changes() {
    const sim::Trace &t = sim::pc().trace;
    return t.count(sim::Op::Write8) + t.count(sim::Op::Write16) + t.count(sim::Op::Out8) +
           t.count(sim::Op::Out16) + t.count(sim::Op::Int);
}

// Checks the font before the machine is powered on, so that a missing file or a folder gets a
// message naming the font.
bool check_font(const Options &o) {
    std::string shown = printable(o.font);
    // With O_NONBLOCK, opening a FIFO that has no writer returns instead of waiting; the file type
    // test below then refuses it.
    int fd = ::open(o.font.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "%s: font %s: cannot open: %s\n", o.name.c_str(), shown.c_str(), reason(errno).c_str());
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok)
        std::fprintf(stderr, "%s: font %s: cannot open: %s\n", o.name.c_str(), shown.c_str(),
                     S_ISDIR(st.st_mode) ? reason(EISDIR).c_str() : "not a regular file");
    return ok;
}

// The order matters: the font is checked first, power_on builds the machine with it, and only then
// is there a bus whose mouse driver and trace can be set.
bool start_machine(const Options &o) {
    if (!check_font(o))
        return false;
    try {
        sim::power_on(o.font);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", o.name.c_str(), printable(e.what()).c_str());
        return false;
    }
    sim::Bus &bus = sim::pc();
    // The PC without a mouse driver is made by installing a driver kind of its own after power-on.
    if (o.no_mouse)
        sim::install_mouse_driver(bus, sim::MouseDriverKind::IretVector);
    bus.trace.recording = false;
    return true;
}

// A program may return, leave through ProgramExit, be stopped by RunStop or crash the machine. The
// first two count as its own end and go through ended().
int run_entry(const Options &o, ProgramEntry entry) {
    try {
        return ended(o, entry());
    } catch (const sim::ProgramExit &e) {
        return ended(o, e.status);
    } catch (const RunStop &stop) {
        // The handler warning is left out here, because a program stopped from outside had no
        // chance to remove its handler.
        std::fprintf(stderr, "%s: %s\n", o.name.c_str(), stop.message.c_str());
        return stop.status;
    } catch (const sim::MachineFault &fault) {
        std::fprintf(stderr, "%s: the program crashed the virtual PC: %s\n", o.name.c_str(), fault.what());
        return EXIT_RUNNER;
    }
}

int run_program(const Program &program, int argc, char **argv) {
    Options o;
    o.name = program.name;
    o.animation = program.animation ? program.animation : program.name;
    o.default_script = program.default_script;
    // The configured font is set before the parsing, so that --font replaces it.
    o.font = sim::configured_font_path();
    int status = parse_options(o, argc, argv);
    // -1 means run; 0 from --help and EXIT_USAGE from a bad option both end here, before signal
    // handling is set up.
    if (status >= 0)
        return status;
    stop_on_signals(o.name);
    if (o.window)
        return run_window(o, program.entry);
    Script script;
    std::string error;
    // A script named by --mouse wins over the program's own; with neither, the script stays empty
    // and the run has no mouse events.
    bool ok = !o.mouse_file.empty() ? load_script(o.mouse_file, script, error)
              : o.default_script    ? parse_script(o.default_script, "the program's mouse script", script, error)
                                    : true;
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", o.name.c_str(), error.c_str());
        return EXIT_USAGE;
    }
    return run_headless(o, script, program.entry);
}

int run_program(const char *name, ProgramEntry entry, int argc, char **argv) {
    // Only the name and the entry are given. Where the other members are null, the animation is
    // called after the program and no script is played.
    return run_program(Program{name, entry}, argc, argv);
}

} // namespace host
