// The mouse library's driver set-up, ranges and button queries, on the
// virtual PC's mouse driver.
#include "cursor_screen.h"
#include "tests/support/machine.h"
#include "mouse/mouse.h"
#include "platform/sim/mouse_driver.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace test {
namespace {

uint16_t driver_calls() {
    uint16_t n = 0;
    for (const sim::Access &a : sim::pc().trace.events)
        n += a.op == sim::Op::Int && a.value == 0x33;
    return n;
}

struct Presence {
    const char *name;
    sim::MouseDriverKind kind;
    uint16_t result;
    uint16_t calls;  // INT 0x33 calls minitialize makes
};

// With a driver minitialize sets it up and returns the driver's AX after
// function 0x0C; without one it returns 0 after the reset at most, and a
// null vector is not even called through. Nothing is written then.
TEST_F(Planar, MinitializeWithAndWithoutADriver) {
    const Presence cases[] = {
        {"driver", sim::MouseDriverKind::Present, 0x0C, 6},
        {"vector 0x33 null", sim::MouseDriverKind::NullVector, 0, 0},
        {"vector 0x33 at an IRET", sim::MouseDriverKind::IretVector, 0, 1},
    };
    for (const Presence &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        setmodex();
        sim::install_mouse_driver(bus(), c.kind);
        for (int p = 0; p < 4; p++)
            vga().planes[p][CURSCOLOR] = 0x55;
        clear_trace();
        EXPECT_EQ(minitialize(50, 150, 0x107), c.result);
        EXPECT_EQ(mpresent, c.result ? 1 : 0);
        EXPECT_EQ(driver_calls(), c.calls);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(plane(p, CURSCOLOR), c.result ? 0x07 : 0x55) << "plane " << p;
        if (!c.result) {
            EXPECT_EQ(bus().trace.count(sim::Op::Write8), 0u);
            EXPECT_EQ(bus().trace.count(sim::Op::Out16), 0u);
        }
        clear_trace();
        muninitialize();
        muninitialize();
        EXPECT_EQ(driver_calls(), c.result ? 2 : 0) << "muninitialize calls the driver only after a set-up";
    }
}

// Whatever a driver leaves in AX after installing the handler, a driver
// that answered the reset is reported: 0 would tell the program there is
// no mouse while its handler stays installed.
TEST_F(Planar, MinitializeReportsADriverWhatever0x0CLeaves) {
    struct Case {
        uint16_t left;    // AX after function 0x0C
        uint16_t result;  // what minitialize returns
    } cases[] = {{0x0C, 0x0C}, {0x0000, 0xFFFF}, {0x1234, 0x1234}, {0x0001, 0x0001}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left);
        sim::power_on();
        setmodex();
        sim::install_mouse_driver(bus(), sim::MouseDriverKind::Present);
        std::function<void(REGS &)> driver = bus().services[0x33];
        bus().services[0x33] = [&](REGS &regs) {
            bool install = regs.ax == 0x0C;
            driver(regs);
            if (install)
                regs.ax = c.left;
        };
        EXPECT_EQ(minitialize(50, 150, 7), c.result);
        EXPECT_EQ(mpresent, 1);
        muninitialize();
        bus().services[0x33] = driver;
    }
}

// The demo's call: the driver set up in this order with these values, the
// handler installed last, the pointer at (50, 150), shape 0.
TEST_F(Planar, MinitializeSetsTheDriverUp) {
    DriverCalls driver;
    ASSERT_EQ(minitialize(50, 150, 7), 0x0C);
    struct Call {
        uint16_t ax, cx, dx;
    };
    const Call want[] = {{0x00, 0, 0}, {0x0F, 8, 8}, {0x07, 0, 319}, {0x08, 0, 239}, {0x04, 50, 150}, {0x0C, 0x2B, 0}};
    ASSERT_EQ(driver.calls.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        EXPECT_EQ(driver.calls[i].ax, want[i].ax) << "call " << i;
        EXPECT_EQ(driver.calls[i].cx, want[i].cx) << "call " << i;
        if (want[i].ax != 0x0C) {
            EXPECT_EQ(driver.calls[i].dx, want[i].dx) << "call " << i;
        }
    }
    FARADDR handler = {driver.calls[5].es, driver.calls[5].dx};
    EXPECT_NE(handler.seg | handler.off, 0) << "a handler address";
    EXPECT_EQ(mousex, 50);
    EXPECT_EQ(mousey, 150);
    REGS pos = {};
    pos.ax = 0x03;
    int86(0x33, &pos);
    EXPECT_EQ(pos.cx, 50);
    EXPECT_EQ(pos.dx, 150);
    // the cursor stays hidden: an event records its press bits only
    clear_trace();
    bus().interrupt_after(1, [] { sim::mouse_event(sim::pc(), 5, 5, 1); });
    peekb(0x0000, 0x0500);
    EXPECT_EQ(mousekey, 0x02);
    EXPECT_EQ(mousex, 50) << "no position stored while hidden";
    EXPECT_EQ(bus().trace.count(sim::Op::Write8) + bus().trace.count(sim::Op::Out16) +
                  bus().trace.count(sim::Op::Out8),
              0u);
}

struct Limits {
    int16_t xmin, ymin, xmax, ymax;
    uint16_t cx7, dx7, cx8, dx8;  // what the driver is given
};

// Each edge clamped to the screen, nothing else: a minimum is never
// lowered, a maximum never raised, and they are not compared.
TEST_F(Planar, SetmlimitsClampsToTheScreenOnly) {
    const Limits cases[] = {
        {-5, -5, 400, 300, 0, 319, 0, 239},
        {100, 50, 20, 10, 100, 20, 50, 10},
        {400, 0, 500, 239, 400, 319, 0, 239},
        {0, 0, 319, 239, 0, 319, 0, 239},
        {-1, 0, 320, 239, 0, 319, 0, 239},
        {0, -1, 319, 240, 0, 319, 0, 239},
        {-1, -1, 320, 240, 0, 319, 0, 239},
        {-32768, 240, 32767, -1, 0, 319, 240, 0xFFFF},
    };
    ASSERT_NE(minitialize(50, 150, 7), 0);
    for (const Limits &c : cases) {
        DriverCalls driver;
        setmlimits(c.xmin, c.ymin, c.xmax, c.ymax);
        ASSERT_EQ(driver.calls.size(), 2u);
        EXPECT_EQ(driver.calls[0].ax, 0x07);
        EXPECT_EQ(driver.calls[0].cx, c.cx7) << c.xmin;
        EXPECT_EQ(driver.calls[0].dx, c.dx7) << c.xmax;
        EXPECT_EQ(driver.calls[1].ax, 0x08);
        EXPECT_EQ(driver.calls[1].cx, c.cx8) << c.ymin;
        EXPECT_EQ(driver.calls[1].dx, c.dx8) << c.ymax;
    }
}

// setmpos moves only the driver's pointer: the cursor and mousex/mousey
// catch up at the next event.
TEST_F(MouseScreen, SetmposWaitsForTheNextEvent) {
    mshowcursor();
    Planes shown = with_cursor(picture, cursshapes[0], 0, 0, 50, 150);
    ASSERT_TRUE(screen_is(shown));
    setmpos(200, 30);
    EXPECT_EQ(mousex, 50);
    EXPECT_EQ(mousey, 150);
    EXPECT_TRUE(screen_is(shown));
    bus().interrupt_after(1, [] { sim::mouse_event(sim::pc(), 0, 0, 2); });
    peekb(0x0000, 0x0500);
    EXPECT_EQ(mousex, 200);
    EXPECT_EQ(mousey, 30);
    EXPECT_EQ(mousekey, 0x08);
    EXPECT_TRUE(screen_is(with_cursor(picture, cursshapes[0], 0, 0, 200, 30)));
}

struct Presses {
    const char *name;
    std::vector<uint16_t> buttons;  // button state after each event (bit 0 left, 1 right, 2 middle)
    uint16_t mousekey;
};

uint16_t (*const queries[8])() = {mnonepressed,   mleftpressed,       mrightpressed,       mbothpressed,
                                  mcenterpressed, mcenterleftpressed, mcenterrightpressed, mallpressed};
const uint16_t query_keys[8] = {0x00, 0x02, 0x08, 0x0A, 0x20, 0x22, 0x28, 0x2A};

// mousekey holds the press bits of the last event only, and exactly the
// query for that value answers yes.
TEST_F(MouseScreen, QueriesAnswerForTheLastEventOnly) {
    const Presses cases[] = {
        {"no event yet", {}, 0x00},
        {"left", {1}, 0x02},
        {"left, released (not reported)", {1, 0}, 0x02},
        {"left then right while left is held", {1, 3}, 0x08},
        {"left and right in one event", {3}, 0x0A},
        {"middle", {4}, 0x20},
        {"middle and left", {5}, 0x22},
        {"middle and right", {6}, 0x28},
        {"all three", {7}, 0x2A},
        {"all three, all released", {7, 0}, 0x2A},
    };
    for (const Presses &c : cases) {
        SCOPED_TRACE(c.name);
        mousekey = 0;
        sim::mouse_event(bus(), 0, 0, 0);  // every button up, no report
        mousekey = 0;
        for (uint16_t b : c.buttons)
            sim::mouse_event(bus(), 0, 0, b);
        EXPECT_EQ(mousekey, c.mousekey);
        for (int q = 0; q < 8; q++) {
            uint16_t t0 = peek(0x0040, 0x006C);
            EXPECT_EQ(queries[q](), query_keys[q] == c.mousekey ? 1 : 0) << "query for " << query_keys[q];
            if (q > 0 && query_keys[q - 1] == c.mousekey) {
                EXPECT_EQ(static_cast<uint16_t>(peek(0x0040, 0x006C) - t0), 4) << "waits after a yes";
            }
        }
    }
}

// A press with movement in the same event counts as the press; a movement
// alone clears it.
TEST_F(MouseScreen, PressWithMovementCountsAsThePress) {
    sim::mouse_event(bus(), 3, -2, 1);
    EXPECT_EQ(mousekey, 0x02);
    EXPECT_EQ(mleftpressed(), 1);
    sim::mouse_event(bus(), 1, 0, 1);
    EXPECT_EQ(mousekey, 0);
    EXPECT_EQ(mleftpressed(), 0);
}

// The demo's polling over one left press without movement: yes, then a
// right query that waits four ticks and says no, then yes again at once;
// around the wrap of the tick word from 0xFFFF to 0.
TEST_F(MouseScreen, DebounceWaitsFourTicksAcrossTheWrap) {
    sim::Clock &clock = bus().clock;
    bus().memory.set_dword(sim::bda_tick_count, 0xFFFE);
    ASSERT_EQ(peek(0x0040, 0x006C), 0xFFFE);
    uint64_t give_up = clock.ns + 2'000'000'000;
    bus().interrupt_at(give_up, [] { throw std::runtime_error("still waiting after 2 s of virtual time"); });

    sim::mouse_event(bus(), 0, 0, 1);
    EXPECT_EQ(mleftpressed(), 1);
    EXPECT_EQ(peek(0x0040, 0x006C), 0xFFFE) << "a first query does not wait";
    EXPECT_EQ(mrightpressed(), 0);
    EXPECT_EQ(peek(0x0040, 0x006C), 0x0002) << "right after the fourth tick";
    uint16_t t = peek(0x0040, 0x006C);
    EXPECT_EQ(mleftpressed(), 1) << "after a no, no wait";
    EXPECT_EQ(peek(0x0040, 0x006C), t);
    EXPECT_EQ(mleftpressed(), 1) << "the same press again, four ticks later";
    EXPECT_EQ(static_cast<uint16_t>(peek(0x0040, 0x006C) - t), 4);

    // An event during the wait is what the answer is about.
    bus().interrupt_after(1000, [] { sim::mouse_event(sim::pc(), 1, 0, 1); });
    EXPECT_EQ(mleftpressed(), 0);
    EXPECT_EQ(mnonepressed(), 1) << "the movement's event";
    bus().clear_interrupts();
}

// The BIOS counts the ticks since midnight in the doubleword at 0040:006C
// and starts again from 0 when the count reaches 0x1800B0.
uint32_t tick_count() { return peek(0x0040, 0x006C) | static_cast<uint32_t>(peek(0x0040, 0x006E)) << 16; }

struct Turn {
    const char *name;
    uint32_t count;  // when the yes is answered
    uint32_t after;  // the count when the next query has answered
};

// A yes, then a query that waits: four ticks whatever the low word does,
// its wrap from 0xFFFF to 0 included, except at midnight, where the count
// going back to 0 ends the wait at once instead of letting it run until
// the low word has climbed past where it began, some ten seconds later.
TEST_F(Planar, DebounceWaitAtTheCountsTurns) {
    const Turn cases[] = {
        {"an ordinary count", 0x00012345, 0x00012349},
        {"the low word about to wrap", 0x0000FFFE, 0x00010002},
        {"the wrap's last tick", 0x0000FFFF, 0x00010003},
        {"four ticks to the low word's wrap", 0x0001FFFC, 0x00020000},
        {"the last hour's wrap", 0x0017FFFE, 0x00180002},
        {"four ticks before midnight", 0x001800AC, 0},
        {"three ticks before midnight", 0x001800AD, 0},
        {"two ticks before midnight", 0x001800AE, 0},
        {"one tick before midnight", 0x001800AF, 0},
    };
    for (const Turn &c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        sim::power_on();
        setmodex();
        ASSERT_NE(minitialize(50, 150, CURSOR_COLOR), 0);
        bus().memory.set_dword(sim::bda_tick_count, c.count);
        ASSERT_EQ(tick_count(), c.count);
        bus().interrupt_at(bus().clock.ns + 2'000'000'000,
                           [] { throw std::runtime_error("still waiting after 2 s of virtual time"); });
        sim::mouse_event(bus(), 0, 0, 1);
        EXPECT_EQ(mleftpressed(), 1);
        EXPECT_EQ(tick_count(), c.count) << "a first query does not wait";
        uint16_t answer = 1;
        EXPECT_NO_THROW(answer = mrightpressed());
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(tick_count(), c.after) << "the count when the wait has ended";
        bus().clear_interrupts();
    }
}

} // namespace
} // namespace test
