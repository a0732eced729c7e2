/*
 * Turns a program's command line into a run on the virtual PC and hands back the exit status. The
 * public entry fills an options record with the program's defaults, and a single pass over the
 * arguments overrides them. Checks that need more than one option wait until that pass is over and
 * the window or headless mode is settled. The script is loaded next, because the last check on the
 * trace's name needs the snapshot names in it. Only then is the trace prepared and control given
 * to the live or the scripted runner. Bad usage met on the way ends in one line of message and a
 * status, before the program has started.
 */
#include "runner/runner.h"

#include "hostio/message.h"
#include "runner/session.h"
#include "hostio/signals.h"
#include "inspect/trace_writer.h"
#include "platform/sim/calendar.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

namespace runner {
using hostio::excerpt;
using hostio::message;
using hostio::shown_path;
using hostio::stop_on_signals;
using inspect::TraceWriter;
using inspect::parse_trace_kinds;
using inspect::program_symbols;
using inspect::trace_kind_names;

namespace {

// Prints the help as one format string, so the arguments after it must stay in the order of the
// conversions in the text. Each %*s takes two of them, a width and an empty string, and so pads a
// continuation line of the synopsis by the length of the program's name: a name of 5 letters gives
// 5 spaces. EXIT_STRICT is passed twice because the text gives that status under --strict and
// again in the list at the end.
void usage(const Options &o, FILE *to) {
    std::fprintf(to,
                 "Usage: %s [--window [--scale N] | --headless [--script FILE] [--out DIR] [--timeout S]]\n"
                 "       %*s [--no-mouse] [--mute] [--font FILE] [--trace FILE [--trace-only KINDS]\n"
                 "       %*s [--trace-from S] [--trace-to S]] [--strict | --no-check]\n"
                 "       %*s [--dir DIR] [--date DATE] [--no-fm]\n"
                 "Runs the program on the virtual PC (VGA, BIOS, timer, mouse driver).\n"
                 "\n"
                 "  --window      a window in real time; the host mouse over it drives the virtual\n"
                 "                mouse (the default when there is a display, $DISPLAY or\n"
                 "                $WAYLAND_DISPLAY)\n"
                 "  --scale N     window pixels per VGA pixel, 1 to 16 (default 3), made smaller\n"
                 "                with a message when the window would not fit on the screen\n"
                 "  --headless    no window: virtual time, mouse and keys from a script, pictures:\n"
                 "                DIR/final.png, the last frame shown in the planar mode;\n"
                 "                DIR/NAME.png for each snapshot line of the script;\n"
                 "                DIR/%s.gif, every change of the picture with its duration\n"
                 "                (the default without a display)\n"
                 "  --script FILE the script of mouse and keys (default: %s):\n"
                 "                lines 'TIME move X Y', 'TIME press B', 'TIME release B',\n"
                 "                'TIME key NAME' (down and up), 'TIME keydown NAME', 'TIME keyup\n"
                 "                NAME', 'TIME snapshot NAME'; TIME in virtual seconds up to %llu (a\n"
                 "                day), B left, right, middle or a '+'-joined set, a key's NAME as\n"
                 "                xdotool names it (a, 1, Return, Escape, space, Left, F1, Shift_L),\n"
                 "                '#' starts a comment; --mouse FILE is the same\n"
                 "  --out DIR     where the pictures go (default: modex-out); created when the\n"
                 "                run starts\n"
                 "  --timeout S   end a program still running S virtual seconds after the script's\n"
                 "                last event, or after its start without one (default 120, at\n"
                 "                most %llu)\n"
                 "  --no-mouse    a PC without a mouse driver\n"
                 "  --no-fm       a PC without the FM synthesis card: ports 388h-389h read FFh\n"
                 "  --mute        no sound: the window plays none, a headless run writes no\n"
                 "                DIR/NAME.wav (written beside the GIF when the PC speaker sounded)\n"
                 "  --font FILE   the video BIOS's 8x8 font: a VGA BIOS image or an 8x8 PSF\n"
                 "                console font (default: $MODEX_FONT, else %s)\n"
                 "  --trace FILE  every access of the program to FILE, one line each, tab-separated:\n"
                 "                virtual time in microseconds, operation, address (SSSS:OOOO,\n"
                 "                port or interrupt number), value (AX for int, microseconds for\n"
                 "                wait), register, the function that made it, the calls that led\n"
                 "                to it ('main > xcopyrect > interrupt > MCursorDisplay': the\n"
                 "                functions of external linkage, static ones left out, and DOS's\n"
                 "                file routines, dosopen() and the like); all in hex but time,\n"
                 "                which has three decimals (ns) when not a whole microsecond; not\n"
                 "                the script, the output folder or one of the run's own outputs;\n"
                 "                a block store or a polling loop's reads as one line, with 'run N\n"
                 "                STEP' or 'repeat N STEP' after the calls (modex-trace-expand\n"
                 "                writes them a line an access)\n"
                 "  --trace-only KINDS  only these kinds of access, joined by commas:\n"
                 "                %s\n"
                 "  --trace-from S, --trace-to S  only accesses from, and before, S virtual seconds\n"
                 "  --strict      exit status %d for any fault the checker finds (below): the\n"
                 "                run ends at the first fault while it runs, and at its end with\n"
                 "                the handler or a vector still installed\n"
                 "  --no-check    do not check the program (checked and warned about by default:\n"
                 "                the mouse library's contract: drawing or VGA registers while the\n"
                 "                cursor is shown, writes into CURSCOLOR or SAVEAREA, the handler\n"
                 "                coming in with the Map Mask at less than all four planes, the\n"
                 "                mouse handler left installed; and an interrupt vector left at a\n"
                 "                handler of the program's)\n"
                 "  --dir DIR     the folder of the program's DOS files (INT 21h, dosopen() and the\n"
                 "                like), which must exist: its names resolve there and nowhere\n"
                 "                else (default: the current directory in a window, the --out\n"
                 "                folder headless); only regular files are DOS files (a FIFO, a\n"
                 "                device or a socket is refused), and a file with other hard\n"
                 "                links is read-only\n"
                 "  --date DATE   the PC's date and time at the start, 'YYYY-MM-DD[ HH:MM[:SS]]',\n"
                 "                1980 to 2099 (default: the host's local time in a window,\n"
                 "                2000-01-01 00:00:00 headless, so that runs repeat)\n"
                 "  -h, --help    this text\n"
                 "  --version     the runner's version\n"
                 "\n"
                 "Standard output carries what the program writes; the runner's messages go to\n"
                 "standard error. A run in which the program makes no progress that the virtual\n"
                 "PC can see (no access, no call, no time passing) for --timeout in host time\n"
                 "(120 s in a window) is stopped as --timeout stops it, naming the function;\n"
                 "that host time is the processor time of the program's own code: the runner's\n"
                 "work and waits (a reader of the trace that does not read, a loaded host) do\n"
                 "not count.\n"
                 "Exit status: the program's own, or\n"
                 "  %d  --timeout ended the program\n"
                 "  %d  the runner's own error: bad option or script, font, display, pictures,\n"
                 "       trace\n"
                 "  %d  the window was closed before the program ended\n"
                 "  %d  a fault the checker found, under --strict\n"
                 "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), unfinished files removed;\n"
                 "       SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ and the others that end a process\n"
                 "       remove them too and end it by the signal; one ignored at the start\n"
                 "       stays ignored\n",
                 o.name.c_str(), static_cast<int>(o.name.size()), "", static_cast<int>(o.name.size()), "",
                 static_cast<int>(o.name.size()), "", o.animation.c_str(),
                 o.default_script ? "the program's own script" : "none, no mouse or key events",
                 static_cast<unsigned long long>(max_run_seconds), static_cast<unsigned long long>(max_run_seconds),
                 sim::default_font_path, trace_kind_names, EXIT_STRICT, EXIT_TIMEOUT, EXIT_RUNNER, EXIT_CLOSED,
                 EXIT_STRICT);
}

// A variable that is set but empty counts as no display, so both the pointer and its first
// character are tested.
bool have_display() {
    const char *x = std::getenv("DISPLAY"), *w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// One line: what is wrong, the bad value quoted in part, where help is.
int bad_usage(const Options &o, const std::string &what, const char *arg = nullptr) {
    // Without arg nothing is quoted, which suits callers whose message is already complete; an
    // empty arg still shows as '' so that the user sees what was passed.
    std::string quoted = arg ? " '" + excerpt(arg) + "'" : "";
    // The message is passed as an argument to a fixed format and not as the format itself, since
    // it can hold user text with a % in it.
    message(o.name, "%s%s (see %s --help)", what.c_str(), quoted.c_str(), excerpt(o.invoked, 200).c_str());
    return EXIT_USAGE;
}

// Whether a and b name one file: the same file where it exists, else the
// same path once written plainly.
bool same_file(const std::string &a, const std::string &b) {
    // An empty name stands for an option not given and matches nothing, so callers may pass an
    // unset script file without testing it first.
    if (a.empty() || b.empty())
        return false;
    struct stat sa, sb;
    // Device and inode together identify a file, so two hard links, or a symbolic link and its
    // target, count as the same. Both calls must succeed for that; when either file does not exist
    // yet, the comparison falls through to the paths.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Resolves links in the part of the path that exists and tidies the rest by its text, so it
    // also works for outputs still to be created: "out/../t" and "t" come out equal when out is an
    // ordinary folder here. An error gives an empty path.
    auto plain = [](const std::string &p) {
        std::error_code ec;
        std::filesystem::path c = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
        if (ec)
            return std::filesystem::path();
        return c.has_filename() ? c : c.parent_path();  // "x/" is x
    };
    std::filesystem::path pa = plain(a), pb = plain(b);
    // Two paths that both failed to resolve are both empty and would compare equal, hence the test
    // for empty first.
    return !pa.empty() && pa == pb;
}

// The long options that arg ("--t", "--trace=x") abbreviates, when more
// than one: "--timeout, --trace, ..."; empty otherwise.
std::string abbreviated(const option *options, const char *arg) {
    // A bare "--" is turned away because its empty word would be a prefix of each option's name.
    if (std::strncmp(arg, "--", 2) != 0 || !arg[2])
        return "";
    std::string word(arg + 2);
    // Cuts off a value given with =, so "--trace=x" is looked up as "trace"; without an = find()
    // returns npos and the whole word stays.
    word = word.substr(0, word.find('='));
    std::string list;
    int n = 0;
    for (const option *p = options; p->name; p++)
        if (std::strncmp(p->name, word.c_str(), word.size()) == 0) {
            // The separator depends on how many names came before. "--s" collects scale, script
            // and strict in the table's order and gives "--scale, --script, --strict".
            list += std::string(n++ ? ", --" : "--") + p->name;
        }
    return n > 1 ? list : "";
}

// The file of the headless run's outputs (final.png, the GIF, the WAV, a
// snapshot's three files, or one of them while it is written, NAME.part)
// that path names, as the user would write it; empty if none.
std::string run_output(const Options &o, const Script &script, const std::string &path) {
    // Collects the names first and then compares path with each of them, both finished and with
    // .part. A script with one snapshot gives 3 + 3 names and so up to 12 comparisons. The script
    // must be loaded before this is called, or the snapshots' files go unnoticed.
    std::vector<std::string> names = {"final.png", o.animation + ".gif", o.animation + ".wav"};
    for (const ScriptEvent &e : script.events)
        if (e.action == Action::Snapshot)
            for (const char *suffix : {".png", ".state.txt", ".planes.png"})
                names.push_back(e.name + suffix);
    for (const std::string &name : names)
        for (const char *part : {"", ".part"}) {
            std::string output = o.out + "/" + name + part;
            // Compares as files and not as text, so another spelling of the path or a link to an
            // output left by an earlier run is caught too.
            if (same_file(path, output))
                return shown_path(output);
        }
    return "";
}

} // namespace

// Returns -1 when the run should go on, and otherwise the exit status to end with: 0 after the
// help or the version, EXIT_USAGE after a message. Options take effect in the order given and a
// repeated one overwrites the earlier value. Since o is filled as the scan goes, it is complete
// only when -1 comes back.
int parse_options(Options &o, int argc, char **argv) {
    int mode = 0;  // 'w' window, 'H' headless, 0 by the display
    // The name of the last option seen that only a headless run accepts. It is kept for the check
    // after the loop, because the mode may be given later on the line or not at all.
    const char *headless_only = nullptr;
    bool trace_filtered = false;
    static const option options[] = {
        {"window", no_argument, nullptr, 'w'},     {"headless", no_argument, nullptr, 'H'},
        {"scale", required_argument, nullptr, 's'}, {"script", required_argument, nullptr, 'm'},
        {"mouse", required_argument, nullptr, 'm'},
        {"out", required_argument, nullptr, 'o'},   {"timeout", required_argument, nullptr, 't'},
        {"no-mouse", no_argument, nullptr, 'n'},    {"font", required_argument, nullptr, 'f'},
        {"trace", required_argument, nullptr, 'T'}, {"trace-only", required_argument, nullptr, 'K'},
        {"trace-from", required_argument, nullptr, 'F'}, {"trace-to", required_argument, nullptr, 'U'},
        {"strict", no_argument, nullptr, 'S'},      {"no-check", no_argument, nullptr, 'C'},
        {"mute", no_argument, nullptr, 'M'},        {"no-fm", no_argument, nullptr, 'N'},
        {"dir", required_argument, nullptr, 'd'},   {"date", required_argument, nullptr, 'D'},
        {"help", no_argument, nullptr, 'h'},        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt prints nothing itself; the messages come from bad_usage() instead. The colon that
    // starts the short options below makes a missing value come back as ':' and so tells it from
    // an unknown option.
    opterr = 0;
    optind = 0;  // a full restart of getopt's scan, as for a new process
    int c, index = -1;
    std::string script_option = "--script";  // or --mouse, as the user gave it
    // getopt_long() sets index only for a long option, so it is put back to -1 before each call;
    // otherwise a short option would seem to have the index of the one before.
    while ((index = -1, c = getopt_long(argc, argv, ":h", options, &index)) != -1) {
        switch (c) {
        case 'w':
        case 'H':
            // Repeating the same mode is accepted; only the two together are refused, in either
            // order.
            if (mode && mode != c)
                return bad_usage(o, "--window and --headless exclude each other");
            mode = c;
            break;
        case 's': {
            char *end = nullptr;
            // strtol() sets errno on overflow but never clears it, so an old value would make a
            // good number look bad.
            errno = 0;
            long v = std::strtol(optarg, &end, 10);
            // The whole argument must be a number: "3x" stops with end at the x and is refused, as
            // is "17" by the range. The range is tested on the long, before the cast to int.
            if (!*optarg || *end || errno || v < 1 || v > 16)
                return bad_usage(o, "--scale takes a whole number from 1 to 16, not", optarg);
            o.scale = static_cast<int>(v);
            // Recorded apart from the value, because --scale 3 equals the default and must still
            // be refused in a headless run.
            o.scale_given = true;
            break;
        }
        case 'M':
            o.mute = true;
            break;
        case 'm':
            // --script and --mouse share the code 'm', so the table entry tells which one was
            // used, and later messages name that one.
            if (index >= 0)
                script_option = std::string("--") + options[index].name;
            if (!*optarg)
                return bad_usage(o, script_option + " needs a file name, not ''");
            o.mouse_file = optarg;
            // Points at literals and not into script_option, whose storage may change when the
            // option is given again.
            headless_only = script_option == "--mouse" ? "--mouse" : "--script";
            break;
        case 'o':
            if (!*optarg)
                return bad_usage(o, "--out needs a folder name, not ''");
            o.out = optarg;
            headless_only = "--out";
            break;
        case 't':
            // parse_seconds() accepts 0, which the trace options need, so the timeout excludes it
            // here.
            if (!parse_seconds(optarg, o.timeout_ns) || o.timeout_ns == 0)
                return bad_usage(o,
                                 "--timeout takes virtual seconds above 0 and at most " +
                                     std::to_string(max_run_seconds) + " (a day), not",
                                 optarg);
            headless_only = "--timeout";
            break;
        case 'n': o.no_mouse = true; break;
        case 'N': o.no_fm = true; break;
        case 'f':
            if (!*optarg)
                return bad_usage(o, "--font needs a file name, not ''");
            o.font = optarg;
            break;
        case 'T':
            if (!*optarg)
                return bad_usage(o, "--trace needs a file name, not ''");
            o.trace = optarg;
            break;
        case 'K': {
            std::string error;
            if (!parse_trace_kinds(optarg, o.trace_filter.kinds, error))
                return bad_usage(o, error);
            trace_filtered = true;
            break;
        }
        // Both ends of the time range are handled alike; c selects the field to fill and the name
        // in the message.
        case 'F':
        case 'U':
            if (!parse_seconds(optarg, c == 'F' ? o.trace_filter.from_ns : o.trace_filter.until_ns))
                return bad_usage(o,
                                 std::string(c == 'F' ? "--trace-from" : "--trace-to") +
                                     " takes virtual seconds from 0 to " + std::to_string(max_run_seconds) + ", not",
                                 optarg);
            trace_filtered = true;
            break;
        case 'd':
            if (!*optarg)
                return bad_usage(o, "--dir needs a folder name, not ''");
            o.dir = optarg;
            break;
        case 'D':
            if (!sim::parse_calendar(optarg, o.date))
                return bad_usage(o, "--date takes 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM' or 'YYYY-MM-DD HH:MM:SS' from "
                                    "1980 to 2099, not",
                                 optarg);
            o.date_given = true;
            break;
        case 'S': o.strict = true; break;
        case 'C': o.check = false; break;
        // Ends the scan at once, so what follows is not looked at: "--help --bogus" prints the
        // help and returns 0, while "--bogus --help" is an error.
        case 'h': usage(o, stdout); return 0;
        case 'V': std::printf("%s (modex %s)\n", o.name.c_str(), MODEX_VERSION); return 0;
        // A value can be missing only when the option is the last argument, and getopt has already
        // stepped past it, hence optind - 1.
        case ':': return bad_usage(o, "an option needs a value:", argv[optind - 1]);
        default: {
            // For a long option that is unknown or ambiguous getopt leaves optopt at 0, so those
            // go on to the lookup below.
            if (optopt) {  // a letter of a group such as -hx
                char letter[3] = {'-', static_cast<char>(optopt), 0};
                return bad_usage(o, "unknown option", letter);
            }
            // getopt reports an ambiguous abbreviation and an unknown name by the same code; a
            // list that is not empty tells them apart.
            std::string matches = abbreviated(options, argv[optind - 1]);
            if (!matches.empty())
                return bad_usage(o, "ambiguous option '" + excerpt(argv[optind - 1]) + "': it could be " + matches);
            return bad_usage(o, "unknown option", argv[optind - 1]);
        }
        }
    }
    // By default getopt_long() moves arguments that are not options to the end, so this finds a
    // stray word even when options came after it.
    if (optind < argc)
        return bad_usage(o, "unexpected argument", argv[optind]);
    // Without an explicit mode the window is taken only when the runner was built with one and a
    // display is named in the environment.
    if (!mode)
        mode = window_built && have_display() ? 'w' : 'H';
    o.window = mode == 'w';
    // Also applies when the mode was chosen by the display: --script alone is refused where the
    // default is a window, and accepted where there is no display.
    if (o.window && headless_only)
        return bad_usage(o, std::string(headless_only) + " is for --headless runs (--script, --out, --timeout)");
    if (!o.window && o.scale_given)
        return bad_usage(o, "--scale is for --window runs");
    if (trace_filtered && o.trace.empty())
        return bad_usage(o, "--trace-only, --trace-from and --trace-to need --trace FILE");
    // The range includes its start and not its end, so equal bounds, such as from 2 to 2, would
    // select nothing and are refused too.
    if (o.trace_filter.from_ns >= o.trace_filter.until_ns)
        return bad_usage(o, "--trace-from must come before --trace-to");
    if (o.strict && !o.check)
        return bad_usage(o, "--strict and --no-check exclude each other");
    if (!o.trace.empty() && !o.window && same_file(o.trace, o.mouse_file))
        return bad_usage(o, "--trace and " + script_option + " name the same file; the trace would overwrite the script");
    // The output folder need not exist yet; same_file() then compares the two paths. A window run
    // skips this, since o.out has a default that the user did not choose.
    if (!o.trace.empty() && !o.window && same_file(o.trace, o.out))
        return bad_usage(o, "--trace and --out name the same path; the trace cannot be the pictures' folder");
    return -1;
}


// The defaults must be set before parse_options(), which overwrites them with what the user gave
// and uses the name, the animation and the font's setting as they stand. A program without an
// animation name of its own gives its GIF and WAV its own name.
int run_program(const Program &program, int argc, char **argv) {
    Options o;
    o.name = program.name;
    o.animation = program.animation ? program.animation : program.name;
    o.default_script = program.default_script;
    o.font = sim::configured_font_path();
    // the help named as the command was given, so that it can be run as it is
    o.invoked = argc > 0 && argv[0] && *argv[0] ? argv[0] : o.name;
    int status = parse_options(o, argc, argv);
    // The help and the version were written to standard output, so this status also goes through
    // finish_stdout(), as the status of a completed run does.
    if (status >= 0)
        return finish_stdout(o, status);
    // Set up after the options are accepted but before a trace file can be opened, so that a stop
    // signal finds the handling in place by the time there is an unfinished file.
    stop_on_signals(o.name);
    Script script;
    std::string error;
    // The first case that fits wins: a window run takes no script, a file from the user replaces
    // the program's own script, and with neither the script stays empty, which is valid.
    bool ok = o.window || (!o.mouse_file.empty() ? load_script(o.mouse_file, script, error)
                           : o.default_script    ? parse_script(o.default_script, "the program's script", script,
                                                                error)
                                                 : true);
    if (!ok) {
        message(o.name, "%s", error.c_str());
        return EXIT_USAGE;
    }
    // This could not be done in parse_options(), because the names depend on the snapshot lines of
    // the script just loaded. A window run writes none of these files.
    if (!o.window && !o.trace.empty()) {
        std::string output = run_output(o, script, o.trace);
        if (!output.empty())
            return bad_usage(o, "--trace names " + output + ", which the run writes itself; give the trace another name");
    }
    // the trace file is there before the run (headless: once the output
    // folder is, since it may lie in it), removed unless the run finishes it
    std::optional<TraceWriter> trace;
    if (!o.trace.empty()) {
        // Creates the writer with its filter only; the file is opened separately, just below for a
        // window.
        trace.emplace(o.trace_filter, program_symbols());
        if (o.window && !trace->open(o.trace, error)) {
            message(o.name, "%s", error.c_str());
            return EXIT_RUNNER;
        }
    }
    // A null writer tells the runners that no trace was asked for. The object itself stays owned
    // here and outlives the run, since the optional is destroyed only when this function returns.
    TraceWriter *writer = trace ? &*trace : nullptr;
    status = o.window ? run_live(o, writer, program.entry) : run_scripted(o, script, writer, program.entry);
    return finish_stdout(o, status);
}

// A shorthand for a program with just a name and an entry; the other members of Program take their
// defaults.
int run_program(const char *name, ProgramEntry entry, int argc, char **argv) {
    return run_program(Program{name, entry}, argc, argv);
}

} // namespace runner
