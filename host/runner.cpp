#include "host/runner.h"

#include "host/run.h"
#include "platform/sim/bus.h"
#include "platform/sim/mouse.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace host {

namespace {

void usage(const Options &o, FILE *to) {
    std::fprintf(to,
                 "Usage: %s [--window [--scale N] | --headless [--mouse FILE] [--out DIR] [--timeout S]]\n"
                 "       %*s [--no-mouse] [--font FILE]\n"
                 "Runs the program on the virtual PC (VGA, BIOS, timer, mouse driver).\n"
                 "\n"
                 "  --window      a window in real time; the host mouse over it drives the virtual\n"
                 "                mouse (the default when there is a display, $DISPLAY or\n"
                 "                $WAYLAND_DISPLAY)\n"
                 "  --scale N     window pixels per VGA pixel, at least 2 (default 3)\n"
                 "  --headless    no window: virtual time, the mouse from a script, and pictures:\n"
                 "                DIR/final.png, the last frame shown in the planar mode;\n"
                 "                DIR/NAME.png for each snapshot line of the script;\n"
                 "                DIR/demo.gif, every change of the picture with its duration\n"
                 "                (the default without a display)\n"
                 "  --mouse FILE  the mouse script (default: the built-in one, host/default.mouse):\n"
                 "                lines 'TIME move X Y', 'TIME press B', 'TIME release B',\n"
                 "                'TIME snapshot NAME'; TIME in virtual seconds, B left, right,\n"
                 "                middle or a '+'-joined set, '#' starts a comment\n"
                 "  --out DIR     where the pictures go (default: modex-out); created if missing\n"
                 "  --timeout S   end a program still running at S virtual seconds, once the\n"
                 "                script is done (default 120)\n"
                 "  --no-mouse    a PC without a mouse driver\n"
                 "  --font FILE   the video BIOS's 8x8 font: a VGA BIOS image or an 8x8 PSF\n"
                 "                console font (default: $MODEX_FONT, else %s)\n"
                 "  --help        this text\n"
                 "\n"
                 "Standard output carries what the program writes; the runner's messages go to\n"
                 "standard error. Exit status: the program's; %d for a bad option or script,\n"
                 "%d when --timeout ended the program, %d when the window was closed before the\n"
                 "program ended, %d when the runner itself failed (font, pictures).\n",
                 o.name.c_str(), static_cast<int>(o.name.size()), "", sim::default_font_path, EXIT_USAGE,
                 EXIT_TIMEOUT, EXIT_CLOSED, EXIT_RUNNER);
}

bool have_display() {
    const char *x = std::getenv("DISPLAY"), *w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int bad_usage(const Options &o, const char *what, const char *arg) {
    std::fprintf(stderr, "%s: %s%s%s%s\n", o.name.c_str(), what, arg ? " '" : "", arg ? arg : "", arg ? "'" : "");
    std::fprintf(stderr, "Try '%s --help'.\n", o.name.c_str());
    return EXIT_USAGE;
}

// A program that ends must have taken its mouse handler out: on a PC the
// driver would go on calling into the memory it leaves.
int ended(const Options &o, int status) {
    if (sim::pc().mouse.mask != 0)
        std::fprintf(stderr,
                     "%s: warning: the program ended with its mouse event handler still installed; on a PC the "
                     "driver would go on calling into freed memory\n",
                     o.name.c_str());
    return status;
}

} // namespace

uint64_t picture_changes() {
    const sim::Trace &t = sim::pc().trace;
    return t.count(sim::Op::Write8) + t.count(sim::Op::Write16) + t.count(sim::Op::Out8) +
           t.count(sim::Op::Out16) + t.count(sim::Op::Int);
}

bool start_machine(const Options &o) {
    try {
        sim::power_on(o.font);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", o.name.c_str(), e.what());
        return false;
    }
    sim::Bus &bus = sim::pc();
    if (o.no_mouse)
        sim::install_mouse_driver(bus, sim::MouseDriverKind::IretVector);
    bus.trace.recording = false;
    return true;
}

int run_entry(const Options &o, ProgramEntry entry) {
    try {
        return ended(o, entry());
    } catch (const sim::ProgramExit &e) {
        return ended(o, e.status);
    } catch (const RunStop &stop) {
        std::fprintf(stderr, "%s: %s\n", o.name.c_str(), stop.message.c_str());
        return stop.status;
    } catch (const sim::MachineFault &fault) {
        std::fprintf(stderr, "%s: the program crashed the virtual PC: %s\n", o.name.c_str(), fault.what());
        return EXIT_RUNNER;
    }
}

int run_program(const char *name, ProgramEntry entry, int argc, char **argv) {
    Options o;
    o.name = name;
    o.font = sim::configured_font_path();
    int mode = 0;  // 'w' window, 'H' headless, 0 by the display
    bool scale_given = false, headless_only = false;
    static const option options[] = {
        {"window", no_argument, nullptr, 'w'},     {"headless", no_argument, nullptr, 'H'},
        {"scale", required_argument, nullptr, 's'}, {"mouse", required_argument, nullptr, 'm'},
        {"out", required_argument, nullptr, 'o'},   {"timeout", required_argument, nullptr, 't'},
        {"no-mouse", no_argument, nullptr, 'n'},    {"font", required_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    optind = 1;
    int c;
    while ((c = getopt_long(argc, argv, ":", options, nullptr)) != -1) {
        char *end = nullptr;
        switch (c) {
        case 'w':
        case 'H':
            if (mode && mode != c)
                return bad_usage(o, "--window and --headless exclude each other", nullptr);
            mode = c;
            break;
        case 's': {
            long v = std::strtol(optarg, &end, 10);
            if (!*optarg || *end || v < 2 || v > 16)
                return bad_usage(o, "--scale takes a whole number from 2 to 16, not", optarg);
            o.scale = static_cast<int>(v);
            scale_given = true;
            break;
        }
        case 'm': o.mouse_file = optarg; headless_only = true; break;
        case 'o': o.out = optarg; headless_only = true; break;
        case 't': {
            double v = std::strtod(optarg, &end);
            if (!*optarg || *end || !(v > 0) || v > 1e6)
                return bad_usage(o, "--timeout takes virtual seconds above 0, not", optarg);
            o.timeout = v;
            headless_only = true;
            break;
        }
        case 'n': o.no_mouse = true; break;
        case 'f': o.font = optarg; break;
        case 'h': usage(o, stdout); return 0;
        case ':': return bad_usage(o, "an option needs a value:", argv[optind - 1]);
        default: return bad_usage(o, "unknown option", argv[optind - 1]);
        }
    }
    if (optind < argc)
        return bad_usage(o, "unexpected argument", argv[optind]);
    if (!mode)
        mode = have_display() ? 'w' : 'H';
    o.window = mode == 'w';
    if (o.window && headless_only)
        return bad_usage(o, "--mouse, --out and --timeout are for --headless runs", nullptr);
    if (!o.window && scale_given)
        return bad_usage(o, "--scale is for --window runs", nullptr);

    if (o.window)
        return run_window(o, entry);
    Script script;
    std::string error;
    bool ok = o.mouse_file.empty() ? parse_script(default_script, "default mouse script", script, error)
                                   : load_script(o.mouse_file, script, error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return EXIT_USAGE;
    }
    return run_headless(o, script, entry);
}

} // namespace host
