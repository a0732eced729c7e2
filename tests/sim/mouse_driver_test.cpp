// The virtual PC's mouse driver: its INT 0x33 functions, the events of the
// mouse and the registers its handler calls carry, and a PC without one.
#include "tests/support/machine.h"
#include "platform/sim/mouse_driver.h"

#include <functional>
#include <string>
#include <vector>

namespace test {
namespace {

// INT 0x33; the registers the function does not take hold values that
// show a change.
REGS mouse(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    REGS r = {ax, 0xB1B1, cx, dx, 0x5151, 0xD1D1, 0x2345, 0, 0};
    int86(0x33, &r);
    return r;
}

struct Pos {
    int x, y;
    bool operator==(const Pos &) const = default;
};
void PrintTo(const Pos &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ")"; }

Pos position() {
    REGS r = mouse(0x03);
    return {static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx)};
}

// The handler's calls, with the interrupt flag each saw.
struct Call {
    REGS regs;
    bool flag;
};
std::vector<Call> calls;
void record(const REGS *r) { calls.push_back({*r, sim::pc().interrupts_enabled}); }

void install_handler(uint16_t mask) {
    FARADDR h = farhandler(record);
    REGS r = {0x0C, 0, mask, h.off, 0, 0, h.seg, 0, 0};
    int86(0x33, &r);
}

class Driver : public TestPc {
  protected:
    void SetUp() override {
        TestPc::SetUp();
        calls.clear();
    }
};

// Reset answers "driver, three buttons", leaves the other registers, and
// puts back the defaults: position at the centre of 0..639 by 0..199, the
// ratio 8 and 16 mickeys per 8 pixels, no handler, no fractions; the
// buttons stay as they are.
TEST_F(Driver, ResetAnswersAndPutsBackTheDefaults) {
    install_handler(0x7F);
    mouse(0x07, 10, 20);
    mouse(0x08, 10, 20);
    mouse(0x0F, 1, 64);
    sim::mouse_event(bus(), 0, 1, sim::MOUSE_LEFT);  // a fraction of a row left over
    ASSERT_EQ(calls.size(), 1u);

    REGS r = mouse(0x00);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 3);
    EXPECT_EQ(r.cx, 0) << "unchanged";
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(r.si, 0x5151);
    EXPECT_EQ(r.di, 0xD1D1);
    EXPECT_EQ(r.es, 0x2345);
    EXPECT_EQ(position(), (Pos{320, 100}));
    EXPECT_EQ(mouse(0x03).bx, sim::MOUSE_LEFT) << "buttons kept";

    sim::mouse_event(bus(), 8, 1, 0);
    EXPECT_EQ(calls.size(), 1u) << "no handler after the reset";
    EXPECT_EQ(position(), (Pos{328, 100})) << "8 mickeys 8 columns; one mickey half a row, nothing left over before";
    sim::mouse_event(bus(), 0, 1, 0);
    EXPECT_EQ(position(), (Pos{328, 101}));
    mouse(0x04, 700, 300);
    EXPECT_EQ(position(), (Pos{639, 199}));
    mouse(0x04, 0xFFFF, 0xFFFF);
    EXPECT_EQ(position(), (Pos{0, 0}));
}

// Position (0x04) and ranges (0x07, 0x08) as 0x03 reads them back: signed
// values clamped into the ranges, a minimum above the maximum swapped, the
// position moved into a new range.
TEST_F(Driver, PositionsAndRanges) {
    struct Step {
        uint16_t ax, cx, dx;
        Pos after;
    } steps[] = {
        {0x04, 321, 101, {321, 101}},
        {0x04, 700, 300, {639, 199}},
        {0x04, 0xFFFF, 0xFFFF, {0, 0}},
        {0x04, 0x8000, 0x7FFF, {0, 199}},
        {0x04, 20, 180, {20, 180}},
        {0x07, 300, 100, {100, 180}},  // swapped: 100..300
        {0x08, 150, 50, {100, 150}},   // swapped: 50..150
        {0x04, 0, 0, {100, 50}},
        {0x04, 639, 199, {300, 150}},
        {0x07, 200, 200, {200, 150}},
        {0x08, 0xFFE2, 40, {200, 40}},  // -30..40
        {0x07, 0xFFCE, 20, {20, 40}},   // -50..20
        {0x04, 0xFF9C, 0xFF9C, {-50, -30}},
        {0x0F, 1, 1, {-50, -30}},
        {0xF0, 5, 5, {-50, -30}},  // not a function of the driver
    };
    for (const Step &s : steps) {
        REGS r = mouse(s.ax, s.cx, s.dx);
        EXPECT_EQ(r.ax, s.ax) << "function " << s.ax << " leaves AX";
        EXPECT_EQ(r.bx, 0xB1B1);
        EXPECT_EQ(position(), s.after) << "after function " << s.ax << " with " << s.cx << ", " << s.dx;
    }
}

// In mode 0x13 the driver reports columns with bit 0 clear, to 0x03 and
// to the handler, and keeps the column whole.
TEST_F(Driver, ColumnsInStepsOfTwoInMode13) {
    install_handler(0x01);
    mouse(0x04, 51, 51);
    bios_mode(0x13);
    EXPECT_EQ(position(), (Pos{50, 51}));
    mouse(0x07, 0xFFFD, 100);
    mouse(0x04, 0xFFFD, 0);
    EXPECT_EQ(position(), (Pos{-4, 0}));
    sim::mouse_event(bus(), 8, 0, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].regs.cx, 4) << "column 5";
    bios_mode(0x03);
    EXPECT_EQ(position(), (Pos{5, 0}));
}

// Mickeys become pixels at the ratio (0x0F: mickeys per 8 pixels), the
// fractions carried from event to event in both directions.
TEST_F(Driver, RatioKeepsTheFractions) {
    struct Case {
        const char *name;
        uint16_t ratio_x, ratio_y;
        std::vector<std::pair<int16_t, int16_t>> mickeys;
        std::vector<Pos> after;  // from (100, 100)
    } cases[] = {
        {"one mickey a pixel", 8, 8, {{3, -2}, {-1, 1}}, {{103, 98}, {102, 99}}},
        {"two mickeys a pixel", 16, 16, {{1, 1}, {1, 1}, {1, -1}, {1, -1}, {-1, -1}},
         {{100, 100}, {101, 101}, {101, 101}, {102, 100}, {102, 100}}},
        {"two or three pixels a mickey", 3, 3, {{1, 0}, {1, 0}, {1, 0}, {-1, 0}},
         {{102, 100}, {105, 100}, {108, 100}, {106, 100}}},
        {"five mickeys a pixel", 40, 40, {{2, -2}, {2, -2}, {2, -2}, {-6, 6}}, {{100, 100}, {100, 100}, {101, 99}, {100, 100}}},
    };
    for (const Case &c : cases) {
        sim::power_on();
        mouse(0x00);
        mouse(0x0F, c.ratio_x, c.ratio_y);
        mouse(0x04, 100, 100);
        for (size_t i = 0; i < c.mickeys.size(); i++) {
            sim::mouse_event(bus(), c.mickeys[i].first, c.mickeys[i].second, 0);
            EXPECT_EQ(position(), c.after[i]) << c.name << ", event " << i;
        }
    }
}

// The handler's registers: AX the event's conditions that are in the mask,
// BX the buttons, CX and DX the position, SI and DI the mickeys counted
// since the reset; it runs with the interrupt flag clear.
TEST_F(Driver, HandlerRegisters) {
    struct Event {
        int16_t mx, my;
        uint16_t buttons;
    };
    struct Case {
        const char *name;
        uint16_t mask;
        std::vector<Event> events;  // the last one is looked at
        bool called;
        uint16_t ax, bx, cx, dx, si, di;
    } cases[] = {
        {"motion", 0x7F, {{5, -3, 0}}, true, 0x01, 0, 105, 99, 5, 0xFFFD},
        {"motion too small to move", 0x7F, {{0, 1, 0}}, true, 0x01, 0, 100, 100, 0, 1},
        {"left press", 0x7F, {{0, 0, 1}}, true, 0x02, 1, 100, 100, 0, 0},
        {"left release", 0x7F, {{0, 0, 1}, {0, 0, 0}}, true, 0x04, 0, 100, 100, 0, 0},
        {"left release, not in the mask", 0x2B, {{0, 0, 1}, {0, 0, 0}}, false, 0, 0, 0, 0, 0, 0},
        {"right press with motion", 0x7F, {{4, 0, 0}, {2, 16, 2}}, true, 0x09, 2, 106, 108, 6, 16},
        {"right press with motion, only presses in the mask", 0x2A, {{2, 16, 2}}, true, 0x08, 2, 102, 108, 2, 16},
        {"every button", 0x7F, {{0, 0, 7}}, true, 0x2A, 7, 100, 100, 0, 0},
        {"middle and right released, left pressed", 0x7F, {{0, 0, 6}, {0, 0, 1}}, true, 0x52, 1, 100, 100, 0, 0},
        {"middle press, mask motion only", 0x01, {{0, 0, 4}}, false, 0, 0, 0, 0, 0, 0},
        {"mickey counts wrap", 0x01, {{-32768, 0, 0}, {-32768, 0, 0}, {-1, 0, 0}}, true, 0x01, 0, 0, 100, 0xFFFF, 0},
    };
    for (const Case &c : cases) {
        sim::power_on();
        calls.clear();
        mouse(0x00);
        mouse(0x04, 100, 100);
        install_handler(c.mask);
        for (const Event &e : c.events)
            sim::mouse_event(bus(), e.mx, e.my, e.buttons);
        if (!c.called) {
            EXPECT_EQ(calls.size(), c.events.size() - 1) << c.name << ": the last event calls nothing";
            continue;
        }
        ASSERT_FALSE(calls.empty()) << c.name;
        const Call &got = calls.back();
        EXPECT_EQ(got.regs.ax, c.ax) << c.name;
        EXPECT_EQ(got.regs.bx, c.bx) << c.name;
        EXPECT_EQ(got.regs.cx, c.cx) << c.name;
        EXPECT_EQ(got.regs.dx, c.dx) << c.name;
        EXPECT_EQ(got.regs.si, c.si) << c.name;
        EXPECT_EQ(got.regs.di, c.di) << c.name;
        EXPECT_FALSE(got.flag) << c.name << ": interrupts disabled in the handler";
        EXPECT_TRUE(bus().interrupts_enabled) << c.name;
    }
}

// Function 0x0C with mask 0 removes the handler.
TEST_F(Driver, MaskZeroRemovesTheHandler) {
    install_handler(0x01);
    sim::mouse_event(bus(), 1, 0, 0);
    EXPECT_EQ(calls.size(), 1u);
    install_handler(0x00);
    sim::mouse_event(bus(), 1, 0, 1);
    EXPECT_EQ(calls.size(), 1u);
}

// mouse_move_to: the mickeys that take the position there, or as near as
// the ratio and the ranges let it.
TEST_F(Driver, MoveToAPosition) {
    struct Case {
        uint16_t ratio_x, ratio_y;
        Pos to, reached;
    } cases[] = {
        {8, 16, {250, 33}, {250, 33}},
        {8, 16, {700, -5}, {639, 0}},
        {40, 24, {90, 110}, {90, 110}},
        {3, 5, {101, 99}, {102, 99}},  // a mickey is 2 or 3 columns: one too far
    };
    for (const Case &c : cases) {
        sim::power_on();
        mouse(0x00);
        mouse(0x0F, c.ratio_x, c.ratio_y);
        mouse(0x04, 100, 100);
        sim::mouse_event(bus(), 0, 1, 0);  // a fraction to start from
        sim::mouse_move_to(bus(), static_cast<int16_t>(c.to.x), static_cast<int16_t>(c.to.y), 0);
        EXPECT_EQ(position(), c.reached) << "to (" << c.to.x << ", " << c.to.y << ") at " << c.ratio_x << ", "
                                         << c.ratio_y;
    }
}

// A PC without a driver: vector 0x33 null, where an INT would jump to
// 0000:0000, or at an IRET, where a reset leaves AX 0. A vector into
// memory without code faults too.
TEST_F(Driver, WithoutADriver) {
    struct Case {
        const char *name;
        std::function<void()> install;
        const char *fault;  // nullptr: the reset returns
        uint16_t ax;
    } cases[] = {
        {"driver", [] { sim::install_mouse_driver(bus(), sim::MouseDriverKind::Present); }, nullptr, 0xFFFF},
        {"IRET", [] { sim::install_mouse_driver(bus(), sim::MouseDriverKind::IretVector); }, nullptr, 0x0000},
        {"null vector", [] { sim::install_mouse_driver(bus(), sim::MouseDriverKind::NullVector); },
         "INT 33h through a null interrupt vector: the program would jump to 0000:0000", 0},
        {"vector into RAM", [] { bus().set_vector(0x33, {0x1234, 0x0010}); },
         "INT 33h through vector 1234:0010, where the virtual PC has no code", 0},
    };
    for (const Case &c : cases) {
        sim::power_on();
        c.install();
        REGS r = {0x0000, 0xB1B1, 3, 4, 5, 6, 7, 0, 0};
        std::string fault;
        try {
            int86(0x33, &r);
        } catch (const sim::MachineFault &e) {
            fault = e.what();
        }
        EXPECT_EQ(fault, c.fault ? c.fault : "") << c.name;
        if (!c.fault) {
            EXPECT_EQ(r.ax, c.ax) << c.name;
            EXPECT_EQ(r.bx, c.ax ? 3 : 0xB1B1) << c.name;
        }
        bios_mode(0x13);  // the video BIOS still reached through its own vector
        EXPECT_EQ(bus().memory[0x449], 0x13) << c.name;
    }
}

} // namespace
} // namespace test
