// The access trace: every port and memory access the program makes,
// recorded in order and counted, each with the virtual time it was made
// at, and the program's waits among them.
#ifndef SIM_TRACE_H
#define SIM_TRACE_H

#include "io.h"

#include <stdint.h>
#include <string>
#include <vector>

namespace sim {

enum class Op : uint8_t {
    Out8,    // byte write to a port
    Out16,   // 16-bit write to a port (low byte to port, high to port + 1)
    In8,     // byte read from a port
    Read8,   // byte read from memory
    Read16,  // word read from memory
    Write8,  // byte write to memory
    Write16, // word write to memory
    Int,     // software interrupt (value: the number, ax: AX on entry)
    Cli,
    Sti,
    Wait,    // delay(): no access; duration: how long
};
constexpr int op_count = 11;

struct Access {
    Op op;
    bool block;      // part of a block store (fillb/fillw)
    int16_t reg;     // the register a port's device had selected (its index), or -1
    uint16_t seg;    // memory: segment; ports: 0
    uint16_t addr;   // memory: offset; ports: port number
    uint16_t value;  // the value written or read
    uint16_t ax;     // Int: AX on entry
    uint64_t duration = 0;  // Wait: ns
    uint64_t time = 0;      // virtual time, ns since power-on: of the access, of a wait's start
};

// Sees every access as it is recorded, whether or not the trace keeps it
// (the runner's trace file and contract checker). It only looks.
struct AccessObserver {
    virtual void observe(const Access &a) = 0;
    // n accesses like first at consecutive offsets (a byte or a word
    // further each) and times (a block store made at once); by default
    // each on its own.
    virtual void observe_run(Access first, uint64_t n, uint64_t step_ns) {
        uint16_t width = first.op == Op::Write16 || first.op == Op::Read16 ? 2 : 1;
        for (uint64_t k = 0; k < n; k++, first.addr = static_cast<uint16_t>(first.addr + width), first.time += step_ns)
            observe(first);
    }
    // n accesses like first, at the same address and consecutive times (a
    // polling loop's reads made at once); by default each on its own.
    // n pairs of a read and the write of its byte (a block copy made at
    // once): read k at read.addr + k (- k when down) and time read.time +
    // 2k step_ns, its write likewise from write, values[k] their byte; by
    // default each on its own.
    virtual void observe_copy(Access read, Access write, uint64_t n, uint64_t step_ns, bool down,
                              const uint8_t *values) {
        uint16_t by = down ? 0xFFFF : 1;
        for (uint64_t k = 0; k < n; k++) {
            read.value = write.value = values[k];
            observe(read);
            observe(write);
            read.addr = static_cast<uint16_t>(read.addr + by);
            write.addr = static_cast<uint16_t>(write.addr + by);
            read.time += 2 * step_ns;
            write.time += 2 * step_ns;
        }
    }
    virtual void observe_repeated(Access first, uint64_t n, uint64_t step_ns) {
        for (uint64_t k = 0; k < n; k++, first.time += step_ns)
            observe(first);
    }
  protected:
    ~AccessObserver() = default;
};

struct Trace {
    bool recording = true;
    std::vector<Access> events;
    uint64_t counts[op_count] = {};
    std::vector<AccessObserver *> observers;

    void record(const Access &a) {
        counts[static_cast<int>(a.op)]++;
        if (recording)
            events.push_back(a);
        for (AccessObserver *o : observers)
            o->observe(a);
    }
    // n accesses like a, at consecutive memory offsets (a.addr, a.addr + 1,
    // ... modulo 65536; + 2 for words) and times (a.time, a.time + step_ns, ...).
    void record_run(Access a, uint64_t n, uint64_t step_ns);
    // n pairs of a read and the write of its byte, as observe_copy gives
    // them; values null only when nothing looks (recording off, no observer).
    void record_copy(Access read, Access write, uint64_t n, uint64_t step_ns, bool down, const uint8_t *values);
    // n accesses like a, at its address, at times a.time, a.time + step_ns, ...
    void record_repeated(Access a, uint64_t n, uint64_t step_ns);
    void clear();
    uint64_t count(Op op) const { return counts[static_cast<int>(op)]; }
    uint64_t total() const;  // accesses, waits not counted
};

// Whether a memory access lies in the video memory window (A000:0000 to
// B000:FFFF), and its offset from A000:0000; whether a port is one of the
// VGA's (3B0 to 3DF). For the trace's filters and the contract checker.
inline uint32_t video_offset(const Access &a, bool &video) {
    uint32_t p = ((static_cast<uint32_t>(a.seg) << 4) + a.addr) & 0xFFFFF;
    video = p >= 0xA0000 && p < 0xC0000;
    return p - 0xA0000;
}
inline bool in_video_memory(const Access &a) {
    bool video;
    video_offset(a, video);
    return video;
}
constexpr bool is_vga_port(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

// The kinds of access by the names the trace file gives them: "out8",
// "out16", "in8", "read8", "read16", "write8", "write16", "int", "cli",
// "sti", "wait".
const char *op_name(Op op);

// One access as text for a test's messages, in the trace's words and with
// the register names of the devices (io.h): "out16 3C4 <- 0F02  SEQ 02 Map
// Mask <- 0F", "write8 A000:0051 <- 07", a wait "wait 60 ms". Names come
// from the machine that is on.
std::string format(const Access &a);

} // namespace sim

#endif
