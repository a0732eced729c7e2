#include "runner/session.h"

#include "hostio/message.h"
#include "inspect/checker.h"
#include "inspect/symbols.h"
#include "platform/sim/calendar.h"
#include "platform/sim/calls.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"
#include "runner/program_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>

namespace runner {
using hostio::message;
using hostio::printable;
using hostio::reason;
using hostio::shown_path;
using inspect::Checker;
using inspect::Fault;
using inspect::Symbols;
using inspect::TraceWriter;
using inspect::program_symbols;

namespace {

// The trace and the checker watch the accesses of one run of the program.
class Watch {
  public:
    Watch(const Options &o, TraceWriter *trace, ProgramEntry entry) : o_(o), trace_(trace), machine_(sim::pc()) {
        Symbols &symbols = program_symbols();
        symbols.alias(reinterpret_cast<const void *>(entry), "main");
        std::string name = o.name;
        // a warning may quote a name the user gave (--dir, --out): one line of bounded length
        machine_.warn = [name](const std::string &text) { message(name, "warning: %s", shown_path(text, 400).c_str()); };
        machine_.function_name = [&symbols](const void *fn) { return fn ? symbols.name(fn) : std::string("the program"); };
        if (trace) {
            if (symbols.size() == 0)
                message(o.name, "warning: %s", symbols.error().c_str());
            machine_.trace.observers.push_back(trace);
            machine_.beam.torn = [trace](uint64_t ns, int row) { trace->torn_frame(ns, row); };
        }
        machine_.unanswered = [this, &symbols](uint16_t port, bool write, const void *fn) {
            message(o_.name,
                    "warning: port %03Xh, which no device of the virtual PC answers, %s by %s at %.6f s; it reads "
                    "0xFF and takes no writes",
                    port, write ? "written" : "read", symbols.name(fn).c_str(),
                    static_cast<double>(machine_.clock.ns) / 1e9);
        };
        // after the trace, so that the access a fault stops at is in it
        if (o.check) {
            checker_.emplace(machine_, symbols, [&o](Fault kind, const std::string &line) {
                message(o.name, "warning: %s", line.c_str());
                if (o.strict && kind != Fault::HandlerInstalled && kind != Fault::VectorInstalled)
                    throw RunStop{EXIT_STRICT, "stopped at the first fault of the mouse library's contract (--strict)"};
            });
            machine_.trace.observers.push_back(&*checker_);
        }
    }
    ~Watch() {
        machine_.beam.torn = nullptr;
        machine_.trace.observers.clear();
        machine_.unanswered = nullptr;
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // The program ended by itself with status: the checks of its end (a
    // program must have taken its mouse handler out and put its interrupt
    // vectors back: on a PC the driver or the next interrupt would go on
    // calling into the memory it leaves).
    int ended(int status) { return checker_ && checker_->ended() && o_.strict ? EXIT_STRICT : status; }
    // The run over, however it ended: the trace complete.
    int close(int status) {
        machine_.trace.observers.clear();
        std::string error;
        if (trace_ && !trace_->finish(error)) {
            message(o_.name, "%s", error.c_str());
            return status ? status : EXIT_RUNNER;
        }
        return status;
    }

  private:
    const Options &o_;
    TraceWriter *trace_;
    sim::Machine &machine_;
    std::optional<Checker> checker_;
};

// The first error of standard output, which carries the program's bytes
// (and --help, --version): 0 while every write went through.
int stdout_errno = 0;

void note_stdout_error(int e) {
    if (!stdout_errno)
        stdout_errno = e ? e : EIO;
}

} // namespace

int finish_stdout(const Options &o, int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        note_stdout_error(errno);
    if (!stdout_errno)
        return status;
    message(o.name, "cannot write standard output: %s", reason(stdout_errno).c_str());
    return status ? status : EXIT_RUNNER;
}

uint64_t picture_changes() {
    const sim::Trace &t = sim::pc().trace;
    return t.count(sim::Op::Write8) + t.count(sim::Op::Write16) + t.count(sim::Op::Out8) +
           t.count(sim::Op::Out16) + t.count(sim::Op::Int);
}

void MonitorRefresh::start_at(uint64_t ns) {
    machine_.at_time(ns, [this] { refresh(); });
}

void MonitorRefresh::look() {
    sim::Beam &beam = machine_.beam;
    beam.catch_up(machine_.clock.ns);
    if (beam.changes() == seen_)
        return;
    seen_ = beam.changes();
    show_(beam.frame());
}

void MonitorRefresh::refresh() {
    if (before_look)
        before_look();
    look();
    if (after_look)
        after_look();
    const sim::Beam &beam = machine_.beam;
    uint64_t now = machine_.clock.ns, period = beam.frame_period_ns();
    uint64_t next = period >= 5'000'000 && period <= 100'000'000 ? beam.next_frame_ns(now) : now + refresh_ns;
    machine_.at_time(next, [this] { refresh(); });
}

bool check_font(const Options &o) {
    std::string shown = shown_path(o.font);
    int fd = ::open(o.font.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        message(o.name, "font %s: cannot open: %s", shown.c_str(), reason(errno).c_str());
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        message(o.name, "font %s: cannot open: %s", shown.c_str(), reason(e).c_str());
        return false;
    }
    ::close(fd);
    if (!S_ISREG(st.st_mode)) {
        message(o.name, "font %s: cannot open: %s", shown.c_str(),
                S_ISDIR(st.st_mode) ? reason(EISDIR).c_str() : "not a regular file");
        return false;
    }
    return true;
}

bool start_machine(const Options &o) {
    if (!check_font(o))
        return false;
    try {
        sim::power_on(o.font);
    } catch (const std::exception &e) {
        message(o.name, "%s", printable(e.what()).c_str());
        return false;
    }
    sim::Machine &machine = sim::pc();
    machine.output = [](const char *text, size_t n) {
        if (std::fwrite(text, 1, n, stdout) != n || std::fflush(stdout) != 0)
            note_stdout_error(errno);
    };
    if (o.no_mouse)
        sim::install_mouse_driver(machine, sim::MouseDriverKind::IretVector);
    if (o.no_fm)
        sim::remove_fm(machine);
    machine.files.set_folder(!o.dir.empty() ? o.dir : o.window ? "." : o.out, o.dir.empty() && !o.window);
    // a --dir that is missing or no folder is the user's mistake, told now,
    // not at each of the program's file calls (a save would be lost)
    std::string folder_error;
    if (!o.dir.empty() && !machine.files.open_folder(folder_error)) {
        message(o.name, "%s", shown_path(folder_error, 400).c_str());
        return false;
    }
    sim::set_calendar(machine, o.date_given ? o.date : o.window ? sim::host_local_now() : sim::default_calendar_start);
    machine.trace.recording = false;
    return true;
}

// The frames that showed the page being drawn, said once: not a fault of
// the program's contract, so --strict does not end the run on them.
static void report_tearing(const Options &o, sim::Machine &machine) {
    machine.beam.catch_up(machine.clock.ns);
    const sim::Beam &b = machine.beam;
    if (b.torn_frames() == 0)
        return;
    message(o.name, "tearing: %llu frames showed the page being drawn; the first at %.3f s, row %d",
            static_cast<unsigned long long>(b.torn_frames()), static_cast<double>(b.first_torn_ns()) / 1e9, b.first_torn_row());
}

int run_entry(const Options &o, TraceWriter *trace, ProgramEntry entry) {
    // the mouse library's button queries: a loop of them waits for an interrupt
    std::vector<const void *> polling;
    for (const char *name : {"mnonepressed", "mleftpressed", "mrightpressed", "mbothpressed", "mcenterpressed",
                             "mcenterleftpressed", "mcenterrightpressed", "mallpressed"})
        if (const void *f = program_symbols().address(name))
            polling.push_back(f);
    sim::set_polling_functions(polling);
    Watch watch(o, trace, entry);
    uint32_t depth = sim::program_calls.depth;
    int status;
    try {
        try {
            status = watch.ended(call_program(o, entry));
        } catch (const sim::ProgramExit &e) {
            status = watch.ended(e.status);
        }
    } catch (const RunStop &stop) {
        std::string where;
        if (!stop.halted && sim::pc().spinning())
            where = "; it was spinning in " + program_symbols().name(sim::program_calls.at(0)) +
                    ", without an access or a call";
        message(o.name, "%s%s", stop.message.c_str(), where.c_str());
        status = stop.status;
    } catch (const sim::MachineFault &fault) {
        message(o.name, "the program crashed the virtual PC: %s", fault.what());
        status = EXIT_RUNNER;
    }
    // a stop in a loop's basic block leaves that function's exit unrun
    sim::program_calls.depth = depth;
    report_tearing(o, sim::pc());
    return watch.close(status);
}

} // namespace runner
