/*
 * Counts accesses, hands them to the observers, stores them as events while recording is on, and
 * words a single access as text. The three bulk recorders take many accesses in one call: they add
 * to the counts, give each observer the whole batch, and unroll it into single events only when
 * recording. format() asks the machine that is on for port names, so port accesses need one.
 */
#include "trace.h"

#include "machine.h"

#include <cstdio>

namespace sim {

void Trace::record_run(Access a, uint64_t n, uint64_t step_ns) {
    counts[static_cast<int>(a.op)] += n;
    for (AccessObserver *o : observers)
        o->observe_run(a, n, step_ns);
    // The counts and the observers are served by now, so turning recording off loses only the
    // stored events.
    if (!recording)
        return;
    uint16_t width = a.op == Op::Write16 || a.op == Op::Read16 ? 2 : 1;
    // a is this call's own copy and steps along; the cast wraps the offset, so a run of words goes
    // from FFFE on to 0000.
    for (uint64_t k = 0; k < n; k++, a.addr = static_cast<uint16_t>(a.addr + width), a.time += step_ns)
        events.push_back(a);
}

void Trace::record_repeated(Access a, uint64_t n, uint64_t step_ns) {
    counts[static_cast<int>(a.op)] += n;
    for (AccessObserver *o : observers)
        o->observe_repeated(a, n, step_ns);
    if (!recording)
        return;
    for (uint64_t k = 0; k < n; k++, a.time += step_ns)
        events.push_back(a);
}

void Trace::record_copy(Access read, Access write, uint64_t n, uint64_t step_ns, bool down, const uint8_t *values) {
    counts[static_cast<int>(read.op)] += n;
    counts[static_cast<int>(write.op)] += n;
    for (AccessObserver *o : observers)
        o->observe_copy(read, write, n, step_ns, down, values);
    if (!recording)
        return;
    // Adding FFFF in 16 bits is a step of -1: 0005 becomes 0004, and 0000 becomes FFFF.
    uint16_t by = down ? 0xFFFF : 1;
    for (uint64_t k = 0; k < n; k++) {
        read.value = write.value = values[k];
        events.push_back(read);
        events.push_back(write);
        read.addr = static_cast<uint16_t>(read.addr + by);
        write.addr = static_cast<uint16_t>(write.addr + by);
        // A pair takes two steps of time, one for its read and one for its write, so both times
        // move on by two.
        read.time += 2 * step_ns;
        write.time += 2 * step_ns;
    }
}

void Trace::clear() {
    // The recording switch and the list of observers stay as they are.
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

const char *op_name(Op op) {
    switch (op) {
    case Op::Out8: return "out8";
    case Op::Out16: return "out16";
    case Op::In8: return "in8";
    case Op::Read8: return "read8";
    case Op::Read16: return "read16";
    case Op::Write8: return "write8";
    case Op::Write16: return "write16";
    case Op::Int: return "int";
    case Op::Cli: return "cli";
    case Op::Sti: return "sti";
    case Op::Wait: return "wait";
    }
    return "?";
}

std::string format(const Access &a) {
    char buf[160];
    switch (a.op) {
    case Op::Out8:
    case Op::Out16:
    case Op::In8: {
        const char *dir = a.op == Op::In8 ? "->" : "<-";
        int n = a.op == Op::Out16 ? std::snprintf(buf, sizeof buf, "%s %03X %s %04X", op_name(a.op), a.addr, dir, a.value)
                                  : std::snprintf(buf, sizeof buf, "%s %03X %s %02X", op_name(a.op), a.addr, dir, a.value);
        std::string s(buf, static_cast<size_t>(n));
        RegisterName r = pc().io.name({a.addr, a.op == Op::In8, a.op == Op::Out16, a.value, a.reg});
        // A 16-bit write to an index port carries the register number in its low byte and the data
        // in its high byte, so only the high byte is shown as data: FF08 means register 08 and
        // data FF.
        if (r.block) {
            std::snprintf(buf, sizeof buf, "  %s %s %02X", to_string(r).c_str(), dir,
                          a.op == Op::Out16 ? a.value >> 8 : a.value);
            s += buf;
        } else if (r.name) {
            s += std::string("  ") + r.name;
        }
        return s;
    }
    case Op::Read8:
    case Op::Read16:
    case Op::Write8:
    case Op::Write16: {
        bool wide = a.op == Op::Read16 || a.op == Op::Write16;
        bool write = a.op == Op::Write8 || a.op == Op::Write16;
        std::snprintf(buf, sizeof buf, wide ? "%s %04X:%04X %s %04X%s" : "%s %04X:%04X %s %02X%s", op_name(a.op),
                      a.seg, a.addr, write ? "<-" : "->", a.value, a.block ? "  (block)" : "");
        return buf;
    }
    case Op::Int: std::snprintf(buf, sizeof buf, "int %02X AX=%04X", a.value, a.ax); return buf;
    case Op::Cli:
    case Op::Sti: return op_name(a.op);
    case Op::Wait:
        // Whole milliseconds are printed as such: 60000000 gives 60 ms, while 1500000 stays in ns.
        if (a.duration % 1000000 == 0)
            std::snprintf(buf, sizeof buf, "wait %llu ms", static_cast<unsigned long long>(a.duration / 1000000));
        else
            std::snprintf(buf, sizeof buf, "wait %llu ns", static_cast<unsigned long long>(a.duration));
        return buf;
    }
    return "?";
}

} // namespace sim
