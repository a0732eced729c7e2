/*
 * Filters the virtual PC's accesses by time and kind and writes them as tab-separated trace lines.
 * After open(), a single access goes through observe() to write_line(), and a compact run or
 * repeat through write_batch(), which clips it to the time window and writes one line that
 * expand_trace_line can spread out again. write_line() reads the global call stack as it stands,
 * so it has to run while the access is being made; names, labels and the chain are cached between
 * lines. finish() or discard() ends the trace. trace_fields and trace_line format one access
 * without a writer.
 */
#include "inspect/trace_writer.h"

#include "inspect/trace_text.h"

#include "hostio/message.h"
#include "platform/sim/calls.h"
#include "platform/vga.h"
#include "platform/sim/io.h"
#include "platform/sim/machine.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace inspect {
using hostio::excerpt;
using hostio::reason;
using hostio::shown_path;

// The words the error messages offer; a kind added to kind_names belongs here too.
const char *const trace_kind_names = "memory, video, ports, vga, int, wait, flag, all";

namespace {

struct KindName {
    const char *name;
    unsigned kinds;
};
constexpr KindName kind_names[] = {
    {"memory", TRACE_MEMORY}, {"video", TRACE_VIDEO}, {"ports", TRACE_PORTS}, {"vga", TRACE_VGA},
    {"int", TRACE_INT},       {"wait", TRACE_WAIT},   {"flag", TRACE_FLAG},   {"all", trace_everything},
};

bool is_memory(sim::Op op) {
    return op == sim::Op::Read8 || op == sim::Op::Read16 || op == sim::Op::Write8 || op == sim::Op::Write16;
}
bool is_port(sim::Op op) { return op == sim::Op::In8 || op == sim::Op::Out8 || op == sim::Op::Out16; }

// Virtual nanoseconds as microseconds: whole, or with three decimals.
int print_us(char *buf, size_t size, uint64_t ns) {
    unsigned long long us = ns / 1000, frac = ns % 1000;
    // Has to give the same text as put_us: 1005 ns is "1.005", 2000 ns is "2".
    return frac ? std::snprintf(buf, size, "%llu.%03llu", us, frac) : std::snprintf(buf, size, "%llu", us);
}

} // namespace

bool parse_trace_kinds(const std::string &list, unsigned &kinds, std::string &error) {
    kinds = 0;
    std::stringstream in(list);
    std::string word;
    bool any = false;
    while (std::getline(in, word, ',')) {
        bool found = false;
        for (const KindName &k : kind_names)
            if (word == k.name) {
                kinds |= k.kinds;
                found = true;
            }
        if (!found) {
            error = "--trace-only takes kinds of access joined by commas (" + std::string(trace_kind_names) +
                    "), not '" + excerpt(list) + "'";
            return false;
        }
        any = true;
    }
    // getline yields no empty word after a final comma, so "ports," is caught here. An empty list
    // leaves any false, and testing that first keeps back() off an empty string.
    if (!any || list.back() == ',') {
        error = "--trace-only takes kinds of access joined by commas (" + std::string(trace_kind_names) +
                "), not '" + excerpt(list) + "'";
        return false;
    }
    return true;
}

// The window takes in from_ns and leaves out until_ns. Memory and ports each have a wide kind and
// a narrow one: video covers accesses in video memory, vga those to VGA ports.
bool TraceFilter::wants(const sim::Access &a) const {
    if (a.time < from_ns || a.time >= until_ns)
        return false;
    if (is_memory(a.op))
        return (kinds & TRACE_MEMORY) || ((kinds & TRACE_VIDEO) && sim::in_video_memory(a));
    if (is_port(a.op))
        return (kinds & TRACE_PORTS) || ((kinds & TRACE_VGA) && sim::is_vga_port(a.addr));
    if (a.op == sim::Op::Int)
        return kinds & TRACE_INT;
    if (a.op == sim::Op::Wait)
        return kinds & TRACE_WAIT;
    return kinds & TRACE_FLAG;
}

std::string register_label(const sim::IoTable &io, const sim::Access &a) {
    if (!is_port(a.op))
        return "-";
    std::string name = sim::to_string(io.name({a.addr, a.op == sim::Op::In8, a.op == sim::Op::Out16, a.value, a.reg}));
    return name.empty() ? "-" : name;
}

// Gives the columns of put_fields as separate strings, so a change to the form of one has to be
// made in both.
TraceFields trace_fields(const sim::IoTable &io, const sim::Access &a) {
    TraceFields f;
    char buf[48];
    print_us(buf, sizeof buf, a.time);
    f.time = buf;
    f.op = sim::op_name(a.op);
    char where[24] = "-", value[24] = "-";
    switch (a.op) {
    case sim::Op::Read8:
    case sim::Op::Write8:
        std::snprintf(where, sizeof where, "%04X:%04X", a.seg, a.addr);
        std::snprintf(value, sizeof value, "%02X", a.value & 0xFF);
        break;
    case sim::Op::Read16:
    case sim::Op::Write16:
        std::snprintf(where, sizeof where, "%04X:%04X", a.seg, a.addr);
        std::snprintf(value, sizeof value, "%04X", a.value);
        break;
    case sim::Op::In8:
    case sim::Op::Out8:
        std::snprintf(where, sizeof where, "%X", a.addr);
        std::snprintf(value, sizeof value, "%02X", a.value & 0xFF);
        break;
    case sim::Op::Out16:
        std::snprintf(where, sizeof where, "%X", a.addr);
        std::snprintf(value, sizeof value, "%04X", a.value);
        break;
    // An interrupt's number travels in value, so WHERE shows that and VALUE shows ax.
    case sim::Op::Int:
        std::snprintf(where, sizeof where, "%02X", a.value);
        std::snprintf(value, sizeof value, "%04X", a.ax);
        break;
    // Waits are in whole microseconds, in hex: 2500000 ns is 9C4.
    case sim::Op::Wait: std::snprintf(value, sizeof value, "%llX", static_cast<unsigned long long>(a.duration / 1000)); break;
    case sim::Op::Cli:
    case sim::Op::Sti: break;
    }
    f.where = where;
    f.value = value;
    f.reg = register_label(io, a);
    return f;
}

namespace {

// TIME OP WHERE VALUE, each followed by a tab.
void put_fields(std::string &out, const sim::Access &a) {
    put_us(out, a.time);
    out += '\t';
    out += sim::op_name(a.op);
    out += '\t';
    switch (a.op) {
    case sim::Op::Read8:
    case sim::Op::Write8:
    case sim::Op::Read16:
    case sim::Op::Write16: {
        bool word = a.op == sim::Op::Read16 || a.op == sim::Op::Write16;
        put_hex(out, a.seg, 4);
        out += ':';
        put_hex(out, a.addr, 4);
        out += '\t';
        put_hex(out, word ? a.value : a.value & 0xFF, word ? 4 : 2);
        break;
    }
    case sim::Op::In8:
    case sim::Op::Out8:
    case sim::Op::Out16:
        put_hex(out, a.addr, 1);
        out += '\t';
        put_hex(out, a.op == sim::Op::Out16 ? a.value : a.value & 0xFF, a.op == sim::Op::Out16 ? 4 : 2);
        break;
    case sim::Op::Int:
        put_hex(out, a.value, 2);
        out += '\t';
        put_hex(out, a.ax, 4);
        break;
    case sim::Op::Wait:
        out += "-\t";
        put_hex(out, a.duration / 1000, 1);
        break;
    case sim::Op::Cli:
    case sim::Op::Sti: out += "-\t-"; break;
    }
    out += '\t';
}

} // namespace

// Builds seven columns, the count by which expand_trace_line knows a line to copy unchanged;
// function and calls must hold no tab.
std::string trace_line(const sim::IoTable &io, const sim::Access &a, const std::string &function,
                       const std::string &calls) {
    std::string line;
    put_fields(line, a);
    line += register_label(io, a);
    line += '\t';
    line += function;
    line += '\t';
    line += calls;
    line += '\n';
    return line;
}

std::string call_chain(const sim::CallStack &calls, bool in_interrupt, Symbols &symbols,
                       const std::vector<INTHANDLER> &handlers) {
    std::vector<std::string> names;
    uint32_t n = std::min(calls.depth, sim::CallStack::capacity);
    auto entered = [&](const void *fn) {  // through a vector: the program's own handler
        for (INTHANDLER h : handlers)
            if (reinterpret_cast<const void *>(h) == fn)
                return true;
        return false;
    };
    for (uint32_t i = 0; i < n; i++) {
        // The marker goes in ahead of the internal test, so that a left-out frame at the
        // interrupted depth does not take it along.
        if (in_interrupt && i == calls.interrupted_depth)
            names.push_back("interrupt");
        // Internal helpers are left out unless they are handlers. internal() has to come before
        // name(): name() leaves an entry in names_, and internal() takes such an entry for an
        // alias.
        if (symbols.internal(calls.fn[i]) && !entered(calls.fn[i]))
            continue;
        const std::string &name = symbols.name(calls.fn[i]);
        // Left-out frames do not separate names, so f calling an internal g that calls f again is
        // a single f.
        if (names.empty() || names.back() != name)  // a recursion once
            names.push_back(name);
    }
    // The interrupt has no stored frame above it yet, so the loop did not reach its marker.
    if (in_interrupt && calls.interrupted_depth >= n)
        names.push_back("interrupt");
    if (names.empty())
        return "-";
    // Keeps the head and the tail with "..." between, max_calls entries in all. Were max_calls 8,
    // ten names would keep the first 4 and the last 3.
    if (names.size() > static_cast<size_t>(max_calls)) {
        names.erase(names.begin() + max_calls / 2, names.end() - (max_calls - max_calls / 2 - 1));
        names.insert(names.begin() + max_calls / 2, "...");
    }
    std::string chain;
    for (const std::string &name : names)
        chain += (chain.empty() ? "" : " > ") + name;
    return chain;
}

bool TraceWriter::open(const std::string &path, std::string &error) {
    path_ = path;
    struct stat st;
    if (path == "-" || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        // standard output, a device, a FIFO: written in place as it goes
        int fd = path == "-" ? ::dup(STDOUT_FILENO) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && !(in_place_ = fdopen(fd, "w")))
            ::close(fd);
        if (!in_place_) {
            error = shown_path(path) + ": cannot write the trace: " + reason(errno);
            return false;
        }
    } else if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = shown_path(path) + ": cannot write the trace: it is a folder";
        return false;
    } else {
        // a regular file or a new name, beside the file a symbolic link leads to
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path target = path;
        // Follows the links one by one, also to a name that does not exist yet; the limit of 40
        // ends a loop. A relative link counts from its own folder: a/t pointing to ../b becomes
        // a/../b.
        for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(target, ec)); links++) {
            fs::path to = fs::read_symlink(target, ec);
            if (ec)
                break;
            target = to.is_absolute() ? to : target.parent_path() / to;
        }
        if (!file_.open(target.string(), "the trace", error))
            return false;
    }
    // Has to precede the first write to the stream; the 1 MiB buffer saves system calls.
    std::setvbuf(stream(), nullptr, _IOFBF, 1 << 20);
    return true;
}

// Remembers the last function asked for. name_ is tested too, because fn may be null and could
// match before a name was kept.
const std::string &TraceWriter::function_name(const void *fn) {
    if (!name_ || fn != name_fn_) {
        name_ = &symbols_.name(fn);
        name_fn_ = fn;
    }
    return *name_;
}

// A port's name hangs on its port, direction, width, selected register and,
// for a 16-bit write, the index byte it writes (io.h): kept by those.
const std::string &TraceWriter::register_name(const sim::Access &a) {
    static const std::string none = "-";
    if (a.op != sim::Op::In8 && a.op != sim::Op::Out8 && a.op != sim::Op::Out16)
        return none;
    uint16_t value = a.op == sim::Op::Out16 ? static_cast<uint16_t>(a.value & 0xFF) : 0;
    // The slot is a hash and the whole key is compared, so two registers sharing a slot replace
    // each other and never mix. Port 3C4 with reg 0 and index byte 2 gives 6750 % 64, slot 30.
    RegisterCached &c = registers_[(a.addr * 7u + static_cast<unsigned>(a.reg) * 3u + value) % 64];
    if (!c.known || c.op != a.op || c.addr != a.addr || c.reg != a.reg || c.value != value) {
        c = {true, a.op, a.addr, value, a.reg, register_label(sim::pc().io, a)};
    }
    return c.name;
}

void TraceWriter::write_line(const sim::Access &a, const char *kind, uint64_t n, uint64_t step_ns) {
    const sim::CallStack &stack = sim::program_calls;
    bool in_interrupt = sim::pc().in_interrupt;
    // The chain is kept until the stack's change counter or the interrupt flag moves, which saves
    // walking the stack for each line.
    if (stack.changes != calls_at_ || in_interrupt != calls_in_interrupt_) {
        calls_ = call_chain(stack, in_interrupt, symbols_, sim::pc().int_handlers);
        calls_at_ = stack.changes;
        calls_in_interrupt_ = in_interrupt;
    }
    line_.clear();
    put_fields(line_, a);
    line_ += register_name(a);
    line_ += '\t';
    line_ += function_name(stack.at(0));
    line_ += '\t';
    line_ += calls_;
    // A compact line adds two columns, such as "run 3" and "0.500", making the nine that
    // expand_trace_line looks for.
    if (kind) {
        line_ += '\t';
        line_ += kind;
        line_ += ' ';
        put_decimal(line_, n);
        line_ += '\t';
        put_us(line_, step_ns);
    }
    line_ += '\n';
    if (in_place_)
        std::fwrite(line_.data(), 1, line_.size(), in_place_);
    else
        file_.write(line_.data(), line_.size());
    // Counts lines, not accesses: a compact run of 1000 adds 1.
    lines_++;
}

void TraceWriter::observe(const sim::Access &a) {
    if (!stream() || !filter_.wants(a))
        return;
    write_line(a);
}

// Sets k to the index of the first access inside the window and kept to the number inside. With
// first at 1000, a step of 300, n 10 and a window from 1500 to 2200, lo is 2 and hi is 4: the
// accesses at 1600 and 1900 are kept.
void TraceWriter::window(const sim::Access &first, uint64_t n, uint64_t step_ns, uint64_t &k, uint64_t &kept) const {
    // accesses first.time + k * step_ns within [from_ns, until_ns)
    uint64_t lo = 0, hi = n;
    // All n share one time, so they are in or out together; the divisions below need a step above
    // 0.
    if (step_ns == 0) {
        bool in = first.time >= filter_.from_ns && first.time < filter_.until_ns;
        k = 0;
        kept = in ? n : 0;
        return;
    }
    if (filter_.from_ns > first.time)
        lo = std::min<uint64_t>(n, (filter_.from_ns - first.time + step_ns - 1) / step_ns);
    // Testing this first keeps the subtraction from going below zero. UINT64_MAX as the end means
    // no limit and leaves hi at n.
    if (filter_.until_ns <= first.time)
        hi = 0;
    else if (filter_.until_ns != UINT64_MAX)
        hi = std::min<uint64_t>(n, (filter_.until_ns - first.time + step_ns - 1) / step_ns);
    k = lo;
    kept = hi > lo ? hi - lo : 0;
}

// A run of n accesses step_ns apart, from first on (each at the next
// address where addresses advance), as one line of its kind: the part of
// it inside the time filter's window, one plain line when that is one.
void TraceWriter::write_batch(sim::Access first, uint64_t n, uint64_t step_ns, bool advancing, const char *kind) {
    if (!stream() || n == 0)
        return;
    uint64_t k, kept;
    window(first, n, step_ns, k, kept);
    uint16_t width = first.op == sim::Op::Write16 || first.op == sim::Op::Read16 ? 2 : 1;
    // Moves a run's address on to the first access kept; the 16-bit offset wraps, as
    // expand_trace_line's does.
    if (advancing)
        first.addr = static_cast<uint16_t>(first.addr + k * width);
    first.time += k * step_ns;
    // The first access kept decides by its kind and address for the whole batch.
    if (kept == 0 || !filter_.wants(first))
        return;
    if (kept == 1)
        write_line(first);
    else
        write_line(first, kind, kept, step_ns);
}

void TraceWriter::observe_run(sim::Access first, uint64_t n, uint64_t step_ns) {
    if (!compact_) {
        AccessObserver::observe_run(first, n, step_ns);
        return;
    }
    write_batch(first, n, step_ns, true, "run");
}

void TraceWriter::observe_repeated(sim::Access first, uint64_t n, uint64_t step_ns) {
    if (!compact_) {
        AccessObserver::observe_repeated(first, n, step_ns);
        return;
    }
    write_batch(first, n, step_ns, false, "repeat");
}

// Obeys the time window but no kind. The line has seven columns, so expand_trace_line copies it as
// it is.
void TraceWriter::torn_frame(uint64_t ns, int row) {
    if (!stream() || ns < filter_.from_ns || ns >= filter_.until_ns)
        return;
    char time[32], line[96];
    print_us(time, sizeof time, ns);
    int n = std::snprintf(line, sizeof line, "%s\tframe\t-\t-\ttorn: row %d\t-\t-\n", time, row);
    if (in_place_)
        std::fwrite(line, 1, static_cast<size_t>(n), in_place_);
    else
        file_.write(line, static_cast<size_t>(n));
    lines_++;
}

bool TraceWriter::finish(std::string &error) {
    if (!in_place_)
        return file_.is_open() && file_.commit(error);
    // Clearing errno keeps a stale one out of the message; EIO stands in when the failure left
    // none. ferror also catches writes that failed earlier, whose results write_line does not look
    // at.
    errno = 0;
    bool ok = std::fflush(in_place_) == 0 && !std::ferror(in_place_);
    int e = errno ? errno : EIO;
    if (std::fclose(in_place_) != 0 && ok) {
        ok = false;
        e = errno;
    }
    // The stream is closed on either outcome, and null keeps it from being used again.
    in_place_ = nullptr;
    if (!ok)
        error = shown_path(path_) + ": cannot write the trace: " + reason(e);
    return ok;
}

// What already went to a device or pipe cannot be taken back; closing also flushes the rest of the
// buffer.
void TraceWriter::discard() {
    if (in_place_) {
        std::fclose(in_place_);
        in_place_ = nullptr;
    }
    file_.discard();
}

} // namespace inspect
