#include "inspect/trace_writer.h"

#include "hostio/message.h"
#include "platform/sim/calls.h"
#include "platform/vga.h"
#include "platform/sim/io.h"


#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace host {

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

bool in_video_memory(const sim::Access &a) {
    uint32_t p = ((static_cast<uint32_t>(a.seg) << 4) + a.addr) & 0xFFFFF;
    return p >= 0xA0000 && p < 0xC0000;
}

bool vga_port(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

const char *op_name(sim::Op op) {
    switch (op) {
    case sim::Op::Out8: return "out8";
    case sim::Op::Out16: return "out16";
    case sim::Op::In8: return "in8";
    case sim::Op::Read8: return "read8";
    case sim::Op::Read16: return "read16";
    case sim::Op::Write8: return "write8";
    case sim::Op::Write16: return "write16";
    case sim::Op::Int: return "int";
    case sim::Op::Cli: return "cli";
    case sim::Op::Sti: return "sti";
    case sim::Op::Wait: return "wait";
    }
    return "?";
}

// "SEQ[02] Map Mask" as the trace writes it, "SEQ 02 Map Mask".
std::string indexed(uint16_t index_port, int index) {
    std::string s = sim::register_name(index_port, static_cast<uint8_t>(index));
    size_t open = s.find('['), close = s.find(']');
    if (open != std::string::npos && close != std::string::npos) {
        s[open] = ' ';
        s.erase(close, 1);
    }
    return s;
}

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
                    "), not '" + list + "'";
            return false;
        }
        any = true;
    }
    if (!any || list.back() == ',') {
        error = "--trace-only takes kinds of access joined by commas (" + std::string(trace_kind_names) +
                "), not '" + list + "'";
        return false;
    }
    return true;
}

bool TraceFilter::wants(const sim::Access &a) const {
    if (a.time < from_ns || a.time >= until_ns)
        return false;
    if (is_memory(a.op))
        return (kinds & TRACE_MEMORY) || ((kinds & TRACE_VIDEO) && in_video_memory(a));
    if (is_port(a.op))
        return (kinds & TRACE_PORTS) || ((kinds & TRACE_VGA) && vga_port(a.addr));
    if (a.op == sim::Op::Int)
        return kinds & TRACE_INT;
    if (a.op == sim::Op::Wait)
        return kinds & TRACE_WAIT;
    return kinds & TRACE_FLAG;
}

std::string register_label(const sim::Access &a) {
    if (!is_port(a.op))
        return "-";
    bool in = a.op == sim::Op::In8;
    uint16_t port = a.addr;
    // the monochrome addresses of the CRT Controller
    uint16_t named = port == CRTC_INDEX_MONO       ? CRTC_INDEX
                     : port == CRTC_DATA_MONO      ? CRTC_DATA
                     : port == INPUT_STATUS_1_MONO ? INPUT_STATUS_1
                                                   : port;
    // a 16-bit write to an index port reaches the register its low byte selects
    if (a.op == sim::Op::Out16 && !sim::register_name(named, 0).empty())
        return indexed(named, a.value & 0xFF);
    // a data port: the register its index port has selected
    if (a.reg >= 0 && !sim::register_name(static_cast<uint16_t>(named - 1), 0).empty())
        return indexed(static_cast<uint16_t>(named - 1), a.reg);
    // ports whose meaning depends on the direction, and those the devices leave unnamed
    switch (named) {
    case MISC_OUTPUT: return in ? "Input Status 0" : "Misc Output";
    case DAC_READ_INDEX: return in ? "DAC state" : "DAC read index";
    case INPUT_STATUS_1: return in ? "Input Status 1" : "Feature Control";
    case AC_INDEX: return "AC index/data";
    case AC_DATA_READ: return "AC data";
    case DAC_MASK: return "DAC mask";
    case MISC_OUTPUT_READ: return "Misc Output";
    default: break;
    }
    std::string name = sim::port_name(named);
    return name.empty() ? "-" : name;
}

std::string trace_line(const sim::Access &a, const std::string &function) {
    char buf[96];
    int n = print_us(buf, sizeof buf, a.time);
    std::string s(buf, static_cast<size_t>(n));
    s += '\t';
    s += op_name(a.op);
    s += '\t';
    switch (a.op) {
    case sim::Op::Read8:
    case sim::Op::Write8: std::snprintf(buf, sizeof buf, "%04X:%04X\t%02X", a.seg, a.addr, a.value & 0xFF); break;
    case sim::Op::Read16:
    case sim::Op::Write16: std::snprintf(buf, sizeof buf, "%04X:%04X\t%04X", a.seg, a.addr, a.value); break;
    case sim::Op::In8:
    case sim::Op::Out8: std::snprintf(buf, sizeof buf, "%X\t%02X", a.addr, a.value & 0xFF); break;
    case sim::Op::Out16: std::snprintf(buf, sizeof buf, "%X\t%04X", a.addr, a.value); break;
    case sim::Op::Int: std::snprintf(buf, sizeof buf, "%02X\t%04X", a.value, a.ax); break;
    case sim::Op::Wait:
        std::snprintf(buf, sizeof buf, "-\t%llX", static_cast<unsigned long long>(a.duration / 1000));
        break;
    case sim::Op::Cli:
    case sim::Op::Sti: std::snprintf(buf, sizeof buf, "-\t-"); break;
    }
    s += buf;
    s += '\t';
    s += register_label(a);
    s += '\t';
    s += function;
    s += '\n';
    return s;
}

bool TraceWriter::open(const std::string &path, std::string &error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = printable(path) + ": cannot write the trace: it is a folder";
        return false;
    }
    if (!file_.open(path, "the trace", error))
        return false;
    std::setvbuf(file_.stream(), nullptr, _IOFBF, 1 << 20);
    return true;
}

void TraceWriter::observe(const sim::Access &a) {
    if (!file_.is_open() || !filter_.wants(a))
        return;
    std::string line = trace_line(a, symbols_.name(sim::program_calls.at(0)));
    file_.write(line.data(), line.size());
    lines_++;
}

bool TraceWriter::finish(std::string &error) { return file_.is_open() && file_.commit(error); }

void TraceWriter::discard() { file_.discard(); }

} // namespace host
