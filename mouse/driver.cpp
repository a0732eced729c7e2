// The driver's own state on request: position and buttons (function 0x03),
// presses and releases since the last call (functions 0x05 and 0x06).
#include "mouse/mouse.h"

#include "mouse/state.h"
#include "platform/pc.h"

namespace {

uint16_t counted(uint16_t function, uint16_t button, int16_t *x, int16_t *y) {
    REGS regs = {};
    regs.ax = function;
    regs.bx = button;
    int86(0x33, &regs);
    if (x)
        *x = static_cast<int16_t>(regs.cx);
    if (y)
        *y = static_cast<int16_t>(regs.dx);
    return regs.bx;
}

} // namespace

uint16_t mreadpos(int16_t *x, int16_t *y) {
    REGS regs = mousedriver(0x03);
    if (x)
        *x = static_cast<int16_t>(regs.cx);
    if (y)
        *y = static_cast<int16_t>(regs.dx);
    return regs.bx;
}

uint16_t mpresses(uint16_t button, int16_t *x, int16_t *y) { return counted(0x05, button, x, y); }
uint16_t mreleases(uint16_t button, int16_t *x, int16_t *y) { return counted(0x06, button, x, y); }
