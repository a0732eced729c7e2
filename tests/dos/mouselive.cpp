// MOUSELIV.COM: the mouse library under a real driver's events. Draws the
// picture of livepicture.h, sets the mouse up and shows the cursor, then
// lets the pointer be moved and clicked from outside, noting every change
// of mousekey, until the right button has been pressed (at most a minute
// of timer ticks). Then, back in text mode, it reports
//
//   keys K0 K1 ...     the values mousekey took, in order, from the first
//   position X Y       mousex and mousey at the end, in decimal
//
// Exit status 0, or 2 without a mouse driver.
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"
#include "tests/dos/livepicture.h"
#include "tests/dos/print.h"

namespace {

constexpr uint16_t POLL_TICKS = 1092;  // a minute
constexpr uint16_t RIGHT_PRESSED = 0x08;
constexpr int MAX_KEYS = 32;

uint16_t ticks() { return peek(0x0040, 0x006C); }

} // namespace

int main() {
    setmodex();
    live::picture();
    if (minitialize(live::START_X, live::START_Y, live::CURSOR_COLOR) == 0) {
        settext();
        print::put("no mouse driver\r\n");
        return 2;
    }
    mshowcursor();

    uint16_t keys[MAX_KEYS];
    int seen = 0;
    keys[seen++] = mousekey;
    uint16_t start = ticks();
    while (static_cast<uint16_t>(ticks() - start) < POLL_TICKS) {
        uint16_t k = mousekey;
        if (k != keys[seen - 1] && seen < MAX_KEYS)
            keys[seen++] = k;
        if (k & RIGHT_PRESSED)
            break;
    }
    disable();  // both from the same event
    int16_t x = mousex, y = mousey;
    enable();

    mhidecursor();
    muninitialize();
    settext();
    print::put("keys");
    for (int i = 0; i < seen; i++) {
        print::put(" ");
        print::puthex(keys[i], 2);
    }
    print::put("\r\nposition ");
    print::putnum(static_cast<uint16_t>(x));
    print::put(" ");
    print::putnum(static_cast<uint16_t>(y));
    print::put("\r\n");
    return 0;
}
