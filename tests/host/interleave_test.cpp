// The cursor against the mouse interrupt: an event at every access of
// every cursor operation, and a flood of events while the program shows,
// moves, hides and reshapes the cursor. Whatever the interleaving, the
// screen is the picture plus at most one cursor, and hiding restores the
// picture exactly.
#include "cursor_screen.h"
#include "machine.h"
#include "mouse/mouse.h"
#include "platform/sim/mouse.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace host {
namespace {

// Drives cursor operations while simulated mouse events break in at chosen bus accesses, then
// compares the screen with a picture composed independently. One test replays an operation from a
// restored adapter, first undisturbed to count its accesses, then once for each access with an
// event due just before it. The other keeps a single adapter state and lets a chain of events run
// against randomly picked calls. In both, the expected cursor is placed from mousex and mousey as
// they stand after the call, so motion delivered during it counts.
class Interleaving : public MouseScreen {
  protected:
    void SetUp() override {
        MouseScreen::SetUp();
        adapter = std::make_unique<sim::Vga>(vga());
    }
    // Back to the picture with the mouse set up afresh, the pointer at
    // (x, y) and the cursor shown or not.
    void restart(int16_t x, int16_t y, bool shown) {
        // An event left pending would otherwise strike during the set-up below.
        bus().clear_interrupts();
        bus().interrupts_enabled = true;
        // Copying host memory directly makes no bus accesses, and brings back the whole adapter
        // object, not only its pixels.
        std::memcpy(&vga(), adapter.get(), sizeof(sim::Vga));
        ASSERT_NE(minitialize(50, 150, CURSOR_COLOR), 0);
        // The pointer moves before the cursor is shown, so the first drawing is at (x, y) and not
        // at 50, 150.
        setmpos(x, y);
        if (shown)
            mshowcursor();
    }
    std::unique_ptr<sim::Vga> adapter;  // the adapter with the picture, before any cursor
};

struct Operation {
    const char *name;
    bool shown_before, shown_after;
    // Index into cursshapes of the shape expected on the screen afterwards.
    uint16_t shape_after;
    std::function<void()> run;
};

struct Event {
    const char *name;
    int16_t dx, dy;
    uint16_t buttons;
};

TEST_F(Interleaving, AnEventAtEveryAccessOfEveryOperation) {
    const Operation operations[] = {
        {"mshowcursor", false, true, 0, [] { mshowcursor(); }},
        {"mhidecursor", true, false, 0, [] { mhidecursor(); }},
        {"setcursshape(3)", true, true, 3, [] { setcursshape(3); }},
        {"setcursshape(6) while hidden", false, true, 6, [] { setcursshape(6); }},
        {"a handler call", true, true, 0, [] { MCursorDisplay(0x01, static_cast<int16_t>(mousex + 3), mousey); }},
    };
    const Event kinds[] = {{"a motion", 5, 4, 0}, {"a left press", 0, 0, 1}};
    // (317, 237) is two pixels short of the last column and row of the 320x240 screen, so an 8x8
    // shape can reach over the edge.
    const int16_t starts[][2] = {{100, 100}, {317, 237}, {2, 1}};
    uint64_t tried = 0;
    for (const Operation &op : operations)
        for (const Event &ev : kinds)
            for (const auto &start : starts) {
                SCOPED_TRACE(::testing::Message() << op.name << " with " << ev.name << " from (" << start[0] << ", "
                                                  << start[1] << ")");
                restart(start[0], start[1], op.shown_before);
                // The undisturbed run gives n, the range of k below; 5 operations, 2 events and 3
                // starts make 30 such runs.
                uint64_t before = bus().accesses;
                op.run();
                uint64_t n = bus().accesses - before;
                ASSERT_GT(n, 0u);
                for (uint64_t k = 1; k <= n; k++) {
                    SCOPED_TRACE(::testing::Message() << "event before access " << k << " of " << n);
                    restart(start[0], start[1], op.shown_before);
                    bool delivered = false;
                    bus().interrupt_after(k, [&] {
                        delivered = true;
                        sim::mouse_event(sim::pc(), ev.dx, ev.dy, ev.buttons);
                    });
                    op.run();
                    // An event that falls due while interrupts are disabled waits for them, so
                    // even for k = n it must have come in before the operation returned.
                    ASSERT_TRUE(delivered);
                    ASSERT_TRUE(bus().interrupts_enabled);
                    const CursShape &s = cursshapes[op.shape_after];
                    if (op.shown_after)
                        ASSERT_TRUE(screen_is(with_cursor(picture, s, s.hotx, s.hoty, mousex, mousey)));
                    else
                        ASSERT_TRUE(screen_is(picture));
                    // After an operation that ended hidden this is a second hide, which must leave
                    // the picture alone too.
                    mhidecursor();
                    ASSERT_TRUE(screen_is(picture));
                    tried++;
                }
            }
    std::printf("[          ] %llu interleavings tried\n", static_cast<unsigned long long>(tried));
}

// 10,000 motion and button events at random accesses while the program
// shows, hides, reshapes and repositions the cursor at random.
TEST_F(Interleaving, AFloodOfEvents) {
    // The accesses of 10,000 events would otherwise pile up in the trace.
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
        // Each event schedules its successor, and the 10,000th schedules none, so nothing is
        // pending at the final hide.
        if (events < 10000)
            sim::pc().interrupt_after(static_cast<uint64_t>(pick(1, 120)), event);
    };
    bus().interrupt_after(1, event);

    // The test's own model of the cursor; setcursshape sets shown as well, because it also shows a
    // hidden cursor.
    bool shown = false;
    uint16_t shape = 0;
    int checks = 0;
    while (events < 10000) {
        switch (pick(0, 5)) {
        case 0: mshowcursor(); shown = true; break;
        case 1: mhidecursor(); shown = false; break;
        case 2: shape = static_cast<uint16_t>(pick(0, 11)); setcursshape(shape); shown = true; break;
        case 3: setmpos(static_cast<int16_t>(pick(-20, 340)), static_cast<int16_t>(pick(-20, 260))); break;
        // The ranges overlap, so a lower limit above the upper one, such as 300 and 10, can be
        // drawn too.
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
    // These shapes are globals and would outlast this test.
    UserDefCurs1 = UserDefCurs2 = UserDefCurs4 = {};
}

} // namespace
} // namespace host
