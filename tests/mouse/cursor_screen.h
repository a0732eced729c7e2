// What the mouse tests share: the planar mode with a picture in every
// byte of video memory, the mouse set up over it, and the screen the
// cursor should leave, computed from the picture and the shape.
#ifndef TESTS_MOUSE_CURSOR_SCREEN_H
#define TESTS_MOUSE_CURSOR_SCREEN_H

#include "tests/support/machine.h"
#include "mouse/mouse.h"

#include <stdint.h>
#include <functional>
#include <vector>

namespace test {

constexpr uint8_t CURSOR_COLOR = 7;

// All four planes, plane 0 first, 65536 bytes each.
using Planes = std::vector<uint8_t>;

// The picture with the cell of shape (hot spot hotx, hoty) drawn at
// (x, y): its set pixels that lie on the 320x240 page, in colour.
Planes with_cursor(const Planes &picture, const CursShape &shape, int hotx, int hoty, int x, int y,
                   uint8_t color = CURSOR_COLOR);

// Every byte of the four planes below CURSCOLOR equals want's.
::testing::AssertionResult screen_is(const Planes &want);

// The calls to INT 0x33 the program makes from now on, with the registers
// it passed, while the driver goes on answering.
struct DriverCalls {
    std::vector<REGS> calls;
    DriverCalls();
    ~DriverCalls();  // the driver answers alone again
    DriverCalls(const DriverCalls &) = delete;
    DriverCalls &operator=(const DriverCalls &) = delete;

  private:
    std::function<void(REGS &)> driver;
};

// The planar mode, every plane byte scribbled, then minitialize(50, 150,
// CURSOR_COLOR) with the virtual driver; picture is video memory then,
// trace empty.
class MouseScreen : public Planar {
  protected:
    void SetUp() override;
    Planes picture;
};

} // namespace test

#endif
