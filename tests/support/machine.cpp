/*
 * Sets up the one simulated PC behind sim::pc() for tests and judges what a run left in its access
 * trace or its VGA planes. Recorded and expected accesses both go through sim::format, so a
 * mismatch prints the two alike. The plane check needs a copy from TestPc::planes() taken before
 * the drawing, and reads the machine as it stands when called.
 */
#include "tests/support/machine.h"

#include "graphics/modexplus.h"

#include "graphics/library_state.h"
#include "mouse/library_state.h"
#include "mouse/mouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace test {

sim::Machine &planar_with_interrupt_before(uint64_t k, bool by_time, uint64_t kth_ns) {
    sim::power_on();
    setmodex();
    sim::Machine &m = sim::pc();
    // Cleared after setmodex, so the trace starts at the accesses under test; the interrupt is
    // posted later still, so k and kth_ns count from here too.
    m.trace.clear();
    // This write must stay equal to interrupt_mark(), which the expected tables hold in its place.
    auto service = [] { pokeb(0x0000, 0x0700, 0xEE); };
    if (by_time)
        m.interrupt_at(m.clock.ns + kth_ns - m.clock.access_ns / 2, service);
    else
        m.interrupt_after(k, service);
    return m;
}

void reset_program_state() {
    reset_graphics_library();
    reset_mouse_library();
}

std::string describe(const Expect &e) {
    sim::Access a{e.op, e.block, -1, e.seg, e.addr, e.value, e.ax};
    std::string s = sim::format(a);
    if (e.care != 0xFFFF) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " (bits %02X)", e.care);
        s += buf;
    }
    return s;
}

namespace {

bool matches(const sim::Access &a, const Expect &e) {
    // Segment and block flag count only for memory operations, AX only for Int. With care 0x0F an
    // expected 0x02 also accepts a recorded 0xF2.
    bool memory = e.op == sim::Op::Read8 || e.op == sim::Op::Read16 || e.op == sim::Op::Write8 ||
                  e.op == sim::Op::Write16;
    return a.op == e.op && a.addr == e.addr && (a.value & e.care) == (e.value & e.care) &&
           (!memory || (a.seg == e.seg && a.block == e.block)) && (e.op != sim::Op::Int || a.ax == e.ax);
}

} // namespace

::testing::AssertionResult accesses_are(const std::vector<sim::Access> &got, const std::vector<Expect> &want) {
    // The common part is compared first, so a stray access is reported where it occurs and not
    // merely as a difference in length.
    size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; i++) {
        if (!matches(got[i], want[i])) {
            auto r = ::testing::AssertionFailure();
            r << "access " << i << ": expected " << describe(want[i]) << "\n           got " << sim::format(got[i])
              << "\n  accesses before it:";
            // The test on i keeps the unsigned subtraction from wrapping: i = 2 starts at 0, i =
            // 10 shows 6 to 9.
            for (size_t k = i >= 4 ? i - 4 : 0; k < i; k++)
                r << "\n    " << sim::format(got[k]);
            return r;
        }
    }
    if (got.size() != want.size()) {
        auto r = ::testing::AssertionFailure();
        r << got.size() << " accesses, expected " << want.size();
        // n is the shorter length, so got[n] or want[n] exists only in the longer list.
        if (got.size() > n)
            r << "; first extra: " << sim::format(got[n]);
        else
            r << "; first missing: " << describe(want[n]);
        return r;
    }
    return ::testing::AssertionSuccess();
}

// GoogleTest finds this through Pt's namespace, so it must stay in test.
void PrintTo(const Pt &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ")"; }

std::vector<Pt> plotted_pixels(const std::vector<sim::Access> &events) {
    std::vector<Pt> pixels;
    for (size_t i = 0; i < events.size(); i += 2) {
        const sim::Access &mask = events[i];
        bool plane_select = mask.op == sim::Op::Out16 && mask.addr == SEQ_INDEX && (mask.value & 0xFF) == SEQ_MAP_MASK;
        // The added bit 0x100 keeps __builtin_ctz defined for an empty mask, which gives 8 and is
        // refused below. A high byte of 0x04 gives plane 2; 0x05 gives 0 but fails the comparison
        // with 1 << 0.
        int p = plane_select ? __builtin_ctz(mask.value >> 8 | 0x100) : 8;
        if (p > 3 || (mask.value >> 8) != 1u << p || i + 1 >= events.size()) {
            ADD_FAILURE() << "access " << i << " is not a one-plane Map Mask write of a pixel: "
                          << sim::format(mask);
            break;
        }
        const sim::Access &store = events[i + 1];
        if (store.op != sim::Op::Write8 || store.seg != VIDEO_SEG) {
            ADD_FAILURE() << "access " << i + 1 << " is not a pixel's byte write: " << sim::format(store);
            break;
        }
        // A row is 80 bytes of four pixels: offset 165 in plane 2 is x = 5 * 4 + 2 = 22, y = 2.
        pixels.push_back({store.addr % 80 * 4 + p, store.addr / 80});
    }
    return pixels;
}

namespace {

// Whether byte offset of plane p holds a pixel of r on the page at page:
// a row y of r whose byte column there, (offset - page - 80y) modulo
// 65536, is that of a column x of r in plane p.
bool holds_pixel_of(int p, uint16_t offset, const Rect &r, uint16_t page) {
    for (int y = r.y1; y < r.y2; y++) {
        // One offset can belong to several rows, so each is tried: on page 0, offset 85 is column
        // 85 of row 0 and column 5 of row 1.
        uint16_t col = static_cast<uint16_t>(offset - page - static_cast<uint16_t>(y) * 80u);
        if (col >= 0x4000)
            continue;  // no 16-bit column has it
        // The signed cast brings back negative x: column 0x3FFF in plane 0 gives 0xFFFC, which is
        // -4.
        int16_t x = static_cast<int16_t>(static_cast<uint16_t>(4 * col + p));
        if (r.has(x, y))
            return true;
    }
    return false;
}

} // namespace

::testing::AssertionResult changed_only_inside(const std::vector<uint8_t> &before, const Rect &r, uint16_t page) {
    if (before.size() != 4 * 65536u)
        return ::testing::AssertionFailure() << "the picture before holds " << before.size() << " bytes, not 4 x 65536";
    const sim::Vga &v = sim::pc().vga;
    constexpr uint32_t chunk = 256;
    int wrong = 0;
    std::string first;  // the first few of them
    for (int p = 0; p < 4; p++)
        for (uint32_t o0 = 0; o0 < 65536; o0 += chunk) {
            const uint8_t *now = &v.planes[p][o0], *was = &before[static_cast<size_t>(p) * 65536 + o0];
            // Equal chunks are skipped whole, and the row search in holds_pixel_of runs only for
            // bytes that changed.
            if (std::memcmp(now, was, chunk) == 0)
                continue;
            for (uint32_t k = 0; k < chunk; k++) {
                uint16_t o = static_cast<uint16_t>(o0 + k);
                if (now[k] == was[k] || holds_pixel_of(p, o, r, page))
                    continue;
                // Counts every wrong byte but describes just the first four.
                if (wrong++ < 4)
                    first += "\n  plane " + std::to_string(p) + " offset " + std::to_string(o) + ": " +
                             std::to_string(was[k]) + " -> " + std::to_string(now[k]);
            }
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " bytes outside (" << r.x1 << ", " << r.y1 << ")-(" << r.x2
                                         << ", " << r.y2 << ") of the page at " << page << " changed:" << first;
}

std::vector<uint8_t> TestPc::planes() {
    const sim::Vga &v = vga();
    // Planes follow one another, so plane p starts at p * 65536, as changed_only_inside indexes
    // it.
    return std::vector<uint8_t>(&v.planes[0][0], &v.planes[0][0] + sizeof v.planes);
}

void TestPc::scribble_planes() {
    for (int p = 0; p < 4; p++)
        for (uint32_t o = 0; o < 65536; o++)
            vga().planes[p][o] = static_cast<uint8_t>((o * 7 + (o >> 8) + p * 0x40) | 1);  // never 0
    vga().mark_all_written();  // written behind the adapter's back: a scan must fetch it all
}

void TestPc::bios_mode(uint8_t al) {
    REGS r = {};
    r.ax = al;
    int86(0x10, &r);
}

} // namespace test
