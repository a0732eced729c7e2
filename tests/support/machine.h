// What every host test shares: a freshly powered-on virtual PC, direct
// looks at its VGA, and the access trace compared against tables of
// expected accesses.
#ifndef TESTS_SUPPORT_MACHINE_H
#define TESTS_SUPPORT_MACHINE_H

#include "graphics/modex.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "platform/sim/timer_bios.h"
#include "platform/sim/trace.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace test {

// One expected access: the operation, the port or segment:offset, the
// value. Only the bits of value in care are compared; for Int the AX on
// entry is compared too.
struct Expect {
    sim::Op op;
    uint16_t seg;
    uint16_t addr;
    uint16_t value;
    uint16_t care = 0xFFFF;
    bool block = false;
    uint16_t ax = 0;
};

inline Expect out8(uint16_t port, uint8_t v) { return {sim::Op::Out8, 0, port, v}; }
inline Expect out16(uint16_t port, uint16_t v) { return {sim::Op::Out16, 0, port, v}; }
inline Expect in8(uint16_t port, uint8_t v) { return {sim::Op::In8, 0, port, v}; }
// A Map Mask value by a byte write to the Sequencer data port: only the
// four plane bits count.
inline Expect mapmask(uint8_t planes) { return {sim::Op::Out8, 0, SEQ_DATA, planes, ALL_PLANES}; }
inline Expect mov8(uint16_t off, uint8_t v) { return {sim::Op::Write8, VIDEO_SEG, off, v}; }
inline Expect fill8(uint16_t off, uint8_t v) { return {sim::Op::Write8, VIDEO_SEG, off, v, 0xFFFF, true}; }
inline Expect fill16(uint16_t off, uint16_t v) { return {sim::Op::Write16, VIDEO_SEG, off, v, 0xFFFF, true}; }
inline Expect rd8(uint16_t seg, uint16_t off, uint8_t v) { return {sim::Op::Read8, seg, off, v}; }
inline Expect rd16(uint16_t seg, uint16_t off, uint16_t v) { return {sim::Op::Read16, seg, off, v}; }
inline Expect intr(uint8_t n, uint16_t ax) { return {sim::Op::Int, 0, 0, n, 0xFFFF, false, ax}; }

// The expected access as the trace would print it.
std::string describe(const Expect &e);

// The recorded accesses equal the table, one for one.
::testing::AssertionResult accesses_are(const std::vector<sim::Access> &got, const std::vector<Expect> &want);

// Pixel coordinates on page 0.
struct Pt {
    int x, y;
    bool operator==(const Pt &) const = default;
};
void PrintTo(const Pt &p, std::ostream *os);

// The pixels xputpix plotted, in order, read back from the trace: each is a
// 16-bit Map Mask write of one plane followed by one byte write. Any other
// access in between fails the test.
std::vector<Pt> plotted_pixels(const std::vector<sim::Access> &events);

// A rectangle of pixels: x1 <= x < x2, y1 <= y < y2.
struct Rect {
    int16_t x1, y1, x2, y2;
    bool has(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

// Every byte of the four planes, the whole 64 KB of each, that differs from
// before (a picture from TestPc::planes()) is a pixel of r on the page at
// page, where the layout puts it: nothing outside the rectangle changed.
::testing::AssertionResult changed_only_inside(const std::vector<uint8_t> &before, const Rect &r,
                                               uint16_t page = 0);

// What the graphics and mouse libraries keep between calls, back as it is
// when a program starts, so that no test sees what another left.
void reset_program_state();

// A machine just powered on (mode 0x03, trace empty), the libraries' state
// as at a program's start.
class TestPc : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_state();
        sim::power_on();
    }

  public:
    static sim::Machine &bus() { return sim::pc(); }
    static sim::Vga &vga() { return sim::pc().vga; }
    static uint8_t plane(int p, uint16_t off) { return sim::pc().vga.planes[p][off]; }
    // Pixel (x, y) of the page at page, straight from the planes.
    static uint8_t pixel(int16_t x, int16_t y, uint16_t page = 0) {
        return plane(x & 3, pixoffset(x, y, page));
    }
    static const std::vector<sim::Access> &events() { return sim::pc().trace.events; }
    static void clear_trace() { sim::pc().trace.clear(); }
    // All four planes, plane 0 first.
    static std::vector<uint8_t> planes();
    // Every plane byte set to a pattern that differs from plane to plane and
    // from offset to offset.
    static void scribble_planes();
    // INT 0x10 function 0x00 with al.
    static void bios_mode(uint8_t al);
};

// For the suites that check an operation takes an interrupt at each of its
// accesses: a machine powered on anew in the planar mode, trace empty, and
// an interrupt posted for just before the k-th access from now: by access
// count, or (when by_time) by time, half an access before that access's
// moment, kth_ns from now. Its service makes one write, interrupt_mark(),
// which the expected accesses put before the k-th. Returns the machine.
sim::Machine &planar_with_interrupt_before(uint64_t k, bool by_time, uint64_t kth_ns);
inline Expect interrupt_mark() { return {sim::Op::Write8, 0x0000, 0x0700, 0xEE}; }

// The planar mode set by setmodex, trace empty.
class Planar : public TestPc {
  protected:
    void SetUp() override {
        TestPc::SetUp();
        setmodex();
        clear_trace();
    }
};

} // namespace test

#endif
