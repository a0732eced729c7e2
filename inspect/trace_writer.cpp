#include "inspect/trace_writer.h"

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
    if (!any || list.back() == ',') {
        error = "--trace-only takes kinds of access joined by commas (" + std::string(trace_kind_names) +
                "), not '" + excerpt(list) + "'";
        return false;
    }
    return true;
}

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
    case sim::Op::Int:
        std::snprintf(where, sizeof where, "%02X", a.value);
        std::snprintf(value, sizeof value, "%04X", a.ax);
        break;
    case sim::Op::Wait: std::snprintf(value, sizeof value, "%llX", static_cast<unsigned long long>(a.duration / 1000)); break;
    case sim::Op::Cli:
    case sim::Op::Sti: break;
    }
    f.where = where;
    f.value = value;
    f.reg = register_label(io, a);
    return f;
}

std::string trace_line(const sim::IoTable &io, const sim::Access &a, const std::string &function,
                       const std::string &calls) {
    TraceFields f = trace_fields(io, a);
    return f.time + '\t' + f.op + '\t' + f.where + '\t' + f.value + '\t' + f.reg + '\t' + function + '\t' + calls +
           '\n';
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
        if (in_interrupt && i == calls.interrupted_depth)
            names.push_back("interrupt");
        if (symbols.internal(calls.fn[i]) && !entered(calls.fn[i]))
            continue;
        const std::string &name = symbols.name(calls.fn[i]);
        if (names.empty() || names.back() != name)  // a recursion once
            names.push_back(name);
    }
    if (in_interrupt && calls.interrupted_depth >= n)
        names.push_back("interrupt");
    if (names.empty())
        return "-";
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
        for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(target, ec)); links++) {
            fs::path to = fs::read_symlink(target, ec);
            if (ec)
                break;
            target = to.is_absolute() ? to : target.parent_path() / to;
        }
        if (!file_.open(target.string(), "the trace", error))
            return false;
    }
    std::setvbuf(stream(), nullptr, _IOFBF, 1 << 20);
    return true;
}

void TraceWriter::observe(const sim::Access &a) {
    if (!stream() || !filter_.wants(a))
        return;
    const sim::CallStack &stack = sim::program_calls;
    bool in_interrupt = sim::pc().in_interrupt;
    if (stack.changes != calls_at_ || in_interrupt != calls_in_interrupt_) {
        calls_ = call_chain(stack, in_interrupt, symbols_, sim::pc().int_handlers);
        calls_at_ = stack.changes;
        calls_in_interrupt_ = in_interrupt;
    }
    std::string line = trace_line(sim::pc().io, a, symbols_.name(stack.at(0)), calls_);
    if (in_place_)
        std::fwrite(line.data(), 1, line.size(), in_place_);
    else
        file_.write(line.data(), line.size());
    lines_++;
}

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
    errno = 0;
    bool ok = std::fflush(in_place_) == 0 && !std::ferror(in_place_);
    int e = errno ? errno : EIO;
    if (std::fclose(in_place_) != 0 && ok) {
        ok = false;
        e = errno;
    }
    in_place_ = nullptr;
    if (!ok)
        error = shown_path(path_) + ": cannot write the trace: " + reason(e);
    return ok;
}

void TraceWriter::discard() {
    if (in_place_) {
        std::fclose(in_place_);
        in_place_ = nullptr;
    }
    file_.discard();
}

} // namespace inspect
