// The cursor against the mouse interrupt: an event at every access and at
// every function entry of every cursor operation, and a flood of events
// while the program shows, moves, hides and reshapes the cursor. Whatever
// the interleaving, the screen is the picture plus at most one cursor,
// hiding restores the picture exactly, and mousekey holds the press of an
// event only when no direct call of the handler came after it.
#include "cursor_screen.h"
#include "tests/support/machine.h"
#include "mouse/mouse.h"
#include "platform/sim/mouse_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace test {
namespace {

class Interleaving : public MouseScreen {
  protected:
    void SetUp() override {
        MouseScreen::SetUp();
        adapter = std::make_unique<sim::Vga>(vga());
    }
    // Back to the picture with the mouse set up afresh, every button up
    // (a reset of the driver keeps them as they are), the pointer at (x, y)
    // and the cursor shown or not.
    void restart(int16_t x, int16_t y, bool shown) {
        bus().clear_interrupts();
        bus().interrupts_enabled = true;
        sim::mouse_event(bus(), 0, 0, 0);
        std::memcpy(&vga(), adapter.get(), sizeof(sim::Vga));
        ASSERT_NE(minitialize(50, 150, CURSOR_COLOR), 0);
        setmpos(x, y);
        if (shown)
            mshowcursor();
    }
    std::unique_ptr<sim::Vga> adapter;  // the adapter with the picture, before any cursor
};

struct Operation {
    const char *name;
    bool shown_before, shown_after;
    uint16_t shape_after;
    int direct_calls;  // calls of the handler the operation makes itself, each clearing mousekey
    std::function<void()> run;
};

struct Event {
    const char *name;
    int16_t dx, dy;
    uint16_t buttons;
    uint16_t mousekey;  // what the event leaves in mousekey
};

// An interrupt can come in at every access and at every function entry of
// the program; each of them costs the same quantum of virtual time, so the
// k-th point from t0 is reached at t0 + k quanta, whatever kind it is.
TEST_F(Interleaving, AnEventAtEveryAccessAndFunctionEntryOfEveryOperation) {
    const Operation operations[] = {
        {"mshowcursor", false, true, 0, 1, [] { mshowcursor(); }},
        {"mhidecursor", true, false, 0, 0, [] { mhidecursor(); }},
        {"setcursshape(3)", true, true, 3, 2, [] { setcursshape(3); }},
        {"setcursshape(6) while hidden", false, true, 6, 2, [] { setcursshape(6); }},
        {"a handler call", true, true, 0, 1,
         [] { MCursorDisplay(0x01, static_cast<int16_t>(mousex + 3), mousey); }},
    };
    const Event kinds[] = {{"a motion", 5, 4, 0, 0x00}, {"a left press", 0, 0, 1, 0x02}};
    const int16_t starts[][2] = {{100, 100}, {317, 237}, {2, 1}};
    const uint64_t quantum = bus().clock.access_ns;
    uint64_t at_accesses = 0, at_entries = 0;
    for (const Operation &op : operations)
        for (const Event &ev : kinds)
            for (const auto &start : starts) {
                SCOPED_TRACE(::testing::Message() << op.name << " with " << ev.name << " from (" << start[0] << ", "
                                                  << start[1] << ")");
                restart(start[0], start[1], op.shown_before);
                uint64_t before = bus().accesses, t0 = bus().clock.ns;
                op.run();
                uint64_t accesses = bus().accesses - before, points = (bus().clock.ns - t0) / quantum;
                ASSERT_GT(accesses, 0u);
                ASSERT_GT(points, accesses) << "function entries among the accesses";
                for (uint64_t k = 1; k <= points; k++) {
                    restart(start[0], start[1], op.shown_before);
                    mousekey = 0x28;  // a press no event here reports
                    clear_trace();
                    size_t delivered_at = SIZE_MAX;  // accesses of the operation before the event
                    ::testing::AssertionResult as_before = ::testing::AssertionSuccess();
                    bus().interrupt_at(bus().clock.ns + k * quantum, [&] {
                        delivered_at = events().size();
                        sim::mouse_event(sim::pc(), ev.dx, ev.dy, ev.buttons);
                        // Before its first access the operation has changed nothing the
                        // handler uses: the event moves the cursor as it was, shape 0.
                        if (delivered_at == 0)
                            as_before = screen_is(op.shown_before ? with_cursor(picture, cursshapes[0], 0, 0,
                                                                                mousex, mousey)
                                                                  : picture);
                    });
                    op.run();
                    SCOPED_TRACE(::testing::Message() << "event at point " << k << " of " << points << ", after "
                                                      << delivered_at << " accesses of the operation");
                    ASSERT_NE(delivered_at, SIZE_MAX) << "never delivered";
                    ASSERT_TRUE(as_before) << "the screen right after the event";
                    ASSERT_TRUE(bus().interrupts_enabled);
                    // the handler calls that began before the event, each with its CLI
                    int calls_before = static_cast<int>(std::count_if(
                        events().begin(), events().begin() + static_cast<std::ptrdiff_t>(delivered_at),
                        [](const sim::Access &a) { return a.op == sim::Op::Cli; }));
                    ASSERT_EQ(mousekey, calls_before >= op.direct_calls ? ev.mousekey : 0)
                        << calls_before << " of the operation's " << op.direct_calls
                        << " direct handler calls had begun before the event";
                    const CursShape &s = cursshapes[op.shape_after];
                    if (op.shown_after)
                        ASSERT_TRUE(screen_is(with_cursor(picture, s, s.hotx, s.hoty, mousex, mousey)));
                    else
                        ASSERT_TRUE(screen_is(picture));
                    mhidecursor();
                    ASSERT_TRUE(screen_is(picture));
                }
                at_accesses += accesses;
                at_entries += points - accesses;
            }
    std::printf("[          ] %llu interleavings tried: %llu at accesses, %llu at function entries\n",
                static_cast<unsigned long long>(at_accesses + at_entries),
                static_cast<unsigned long long>(at_accesses), static_cast<unsigned long long>(at_entries));
}

// 10,000 motion and button events at random accesses while the program
// shows, hides, reshapes and repositions the cursor at random.
TEST_F(Interleaving, AFloodOfEvents) {
    bus().trace.recording = false;
    std::mt19937 rng(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    UserDefCurs1 = {{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, 7, 7};
    UserDefCurs2 = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 4, 4};
    UserDefCurs4 = {{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, 6, 2};

    int events = 0;
    std::function<void()> event = [&] {
        events++;
        sim::mouse_event(sim::pc(), static_cast<int16_t>(pick(-60, 60)), static_cast<int16_t>(pick(-60, 60)),
                         static_cast<uint16_t>(pick(0, 7)));
        if (events < 10000)
            sim::pc().interrupt_after(static_cast<uint64_t>(pick(1, 120)), event);
    };
    bus().interrupt_after(1, event);

    bool shown = false;
    uint16_t shape = 0;
    int checks = 0;
    while (events < 10000) {
        switch (pick(0, 5)) {
        case 0: mshowcursor(); shown = true; break;
        case 1: mhidecursor(); shown = false; break;
        case 2: shape = static_cast<uint16_t>(pick(0, 11)); setcursshape(shape); shown = true; break;
        case 3: setmpos(static_cast<int16_t>(pick(-20, 340)), static_cast<int16_t>(pick(-20, 260))); break;
        case 4: setmlimits(static_cast<int16_t>(pick(-10, 319)), static_cast<int16_t>(pick(-10, 239)),
                           static_cast<int16_t>(pick(0, 330)), static_cast<int16_t>(pick(0, 250)));
                break;
        default: mleftpressed(); break;
        }
        const CursShape &s = cursshapes[shape];
        ASSERT_TRUE(shown ? screen_is(with_cursor(picture, s, s.hotx, s.hoty, mousex, mousey)) : screen_is(picture))
            << "after " << events << " events";
        checks++;
    }
    mhidecursor();
    EXPECT_TRUE(screen_is(picture));
    std::printf("[          ] %d events, %d checks of the screen\n", events, checks);
    UserDefCurs1 = UserDefCurs2 = UserDefCurs4 = {};
}

} // namespace
} // namespace test
