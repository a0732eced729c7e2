#include "trace.h"

#include <cstdio>

namespace sim {

void Trace::record(const Access &a) {
    counts[static_cast<int>(a.op)]++;
    if (recording)
        events.push_back(a);
}

void Trace::clear() {
    events.clear();
    for (auto &c : counts)
        c = 0;
}

uint64_t Trace::total() const {
    uint64_t n = 0;
    for (int op = 0; op < op_count; op++)
        if (static_cast<Op>(op) != Op::Wait)
            n += counts[op];
    return n;
}

namespace {

const char *seq_names[] = {"Reset", "Clocking Mode", "Map Mask", "Character Map Select",
                           "Memory Mode"};
const char *gc_names[] = {"Set/Reset", "Enable Set/Reset", "Color Compare", "Data Rotate",
                          "Read Map Select", "Graphics Mode", "Miscellaneous",
                          "Color Don't Care", "Bit Mask"};
const char *crtc_names[] = {"Horizontal Total", "End Horizontal Display",
                            "Start Horizontal Blanking", "End Horizontal Blanking",
                            "Start Horizontal Retrace", "End Horizontal Retrace",
                            "Vertical Total", "Overflow", "Preset Row Scan",
                            "Maximum Scan Line", "Cursor Start", "Cursor End",
                            "Start Address High", "Start Address Low",
                            "Cursor Location High", "Cursor Location Low",
                            "Vertical Retrace Start", "Vertical Retrace End",
                            "Vertical Display End", "Offset", "Underline Location",
                            "Start Vertical Blanking", "End Vertical Blanking",
                            "Mode Control", "Line Compare"};

template <size_t N> const char *pick(const char *(&names)[N], uint8_t i) {
    return i < N ? names[i] : "?";
}

std::string port_name(uint16_t port) {
    switch (port) {
    case 0x3C2: return "Misc Output";
    case 0x3C4: return "SEQ index";
    case 0x3C5: return "SEQ data";
    case 0x3C7: return "DAC read index";
    case 0x3C8: return "DAC write index";
    case 0x3C9: return "DAC data";
    case 0x3CE: return "GC index";
    case 0x3CF: return "GC data";
    case 0x3D4: return "CRTC index";
    case 0x3D5: return "CRTC data";
    default: return "";
    }
}

} // namespace

std::string register_name(uint16_t index_port, uint8_t index) {
    char buf[64];
    switch (index_port) {
    case 0x3C4: std::snprintf(buf, sizeof buf, "SEQ[%02X] %s", index, pick(seq_names, index)); break;
    case 0x3CE: std::snprintf(buf, sizeof buf, "GC[%02X] %s", index, pick(gc_names, index)); break;
    case 0x3D4: std::snprintf(buf, sizeof buf, "CRTC[%02X] %s", index, pick(crtc_names, index)); break;
    default: return "";
    }
    return buf;
}

std::string format(const Access &a) {
    char buf[160];
    switch (a.op) {
    case Op::Out8:
    case Op::Out16:
    case Op::In8: {
        const char *what = a.op == Op::Out8 ? "out8 " : a.op == Op::Out16 ? "out16" : "in8  ";
        const char *dir = a.op == Op::In8 ? "->" : "<-";
        int n = a.op == Op::Out16 ? std::snprintf(buf, sizeof buf, "%s %03X %s %04X", what, a.addr, dir, a.value)
                                  : std::snprintf(buf, sizeof buf, "%s %03X %s %02X", what, a.addr, dir, a.value);
        std::string s(buf, static_cast<size_t>(n));
        uint16_t index_port = a.addr & 0xFFFE;
        if (index_port == 0x3C8)
            index_port = 0;
        if (a.op == Op::Out16 && (a.addr == 0x3C4 || a.addr == 0x3CE || a.addr == 0x3D4)) {
            std::snprintf(buf, sizeof buf, "  %s <- %02X",
                          register_name(a.addr, static_cast<uint8_t>(a.value)).c_str(), a.value >> 8);
            s += buf;
        } else if (a.reg >= 0 && index_port && (a.addr & 1)) {
            std::snprintf(buf, sizeof buf, "  %s %s %02X",
                          register_name(index_port, static_cast<uint8_t>(a.reg)).c_str(), dir, a.value);
            s += buf;
        } else if (!port_name(a.addr).empty()) {
            s += "  " + port_name(a.addr);
        }
        return s;
    }
    case Op::Read8:
    case Op::Read16:
    case Op::Write8:
    case Op::Write16: {
        bool wide = a.op == Op::Read16 || a.op == Op::Write16;
        bool write = a.op == Op::Write8 || a.op == Op::Write16;
        std::snprintf(buf, sizeof buf, wide ? "%s %04X:%04X %s %04X%s" : "%s %04X:%04X %s %02X%s",
                      write ? (wide ? "mov16" : "mov8 ") : (wide ? "rd16 " : "rd8  "), a.seg, a.addr,
                      write ? "<-" : "->", a.value, a.block ? "  (block)" : "");
        return buf;
    }
    case Op::Int: std::snprintf(buf, sizeof buf, "int   %02X AX=%04X", a.value, a.ax); return buf;
    case Op::Cli: return "cli";
    case Op::Sti: return "sti";
    case Op::Wait:
        if (a.duration % 1000000 == 0)
            std::snprintf(buf, sizeof buf, "wait  %llu ms", static_cast<unsigned long long>(a.duration / 1000000));
        else
            std::snprintf(buf, sizeof buf, "wait  %llu ns", static_cast<unsigned long long>(a.duration));
        return buf;
    }
    return "?";
}

} // namespace sim
