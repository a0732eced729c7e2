// MOUSECB.COM: a real mouse driver's calls through a farhandler() entry.
// Installs a handler for movement and button presses (INT 0x33 function
// 0x0C), waits while the pointer is moved and clicked from outside until it
// has seen a movement and a left press (at most a minute), removes it and reports "calls N", the registers of the last
// call and the events seen. Exit status 0 when the driver called at all.
#include "platform/pc.h"
#include "tests/dos/print.h"

// Written by the handler, which the compiler does not see called:
// volatile, since with link-time optimisation it would conclude that
// nothing changes them.
volatile uint16_t mousecalls, mouseevents;
volatile uint16_t lastax, lastbx, lastcx, lastdx;

void mousehandler(const REGS *regs) {
    mousecalls = static_cast<uint16_t>(mousecalls + 1);
    mouseevents = static_cast<uint16_t>(mouseevents | regs->ax);
    lastax = regs->ax;
    lastbx = regs->bx;
    lastcx = regs->cx;
    lastdx = regs->dx;
}

namespace {

using print::put;

void puthex(uint16_t value) { print::puthex(value, 4); }

}  // namespace

int main() {
    REGS r = {};
    int86(0x33, &r);  // reset
    if (r.ax != 0xFFFF) {
        put("no mouse driver\r\n");
        return 2;
    }
    FARADDR entry = farhandler(mousehandler);
    r = {};
    r.ax = 0x000C;
    r.cx = 0x002B;  // moved, left, right, middle pressed
    r.es = entry.seg;
    r.dx = entry.off;
    int86(0x33, &r);
    // until both a movement and a left press have come, at most a minute
    for (int k = 0; k < 600 && (mouseevents & 3) != 3; k++)
        delay(100);
    r = {};
    r.ax = 0x000C;  // no more calls
    int86(0x33, &r);
    r = {};
    int86(0x33, &r);

    put("calls ");
    puthex(mousecalls);
    put("\r\nevents ");
    puthex(mouseevents);
    put("\r\nlast ax ");
    puthex(lastax);
    put(" bx ");
    puthex(lastbx);
    put(" cx ");
    puthex(lastcx);
    put(" dx ");
    puthex(lastdx);
    put("\r\n");
    return mousecalls ? 0 : 1;
}
